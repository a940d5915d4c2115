/*
 * Keeps a connection's undelivered bytes as a window of one malloc block. Append writes at the
 * window's end, or slides the window to the front, or moves it into a new block of exactly the
 * needed size. ConsumeReceived advances the window's start and frees the block once the window is
 * empty.
 */
#include "messaging/ReceiveBuffer.h"

#include <cstdlib>
#include <cstring>

bool ReceiveBuffer::Append(const char* bytes, unsigned int count) {
  if (m_pData == nullptr) {
    unsigned char* block = static_cast<unsigned char*>(std::malloc(count));
    if (block == nullptr) return false;
    std::memcpy(block, bytes, count);
    m_pData = block;
    m_nCapacity = count;
    m_nOffset = 0;
    m_nLength = count;
    return true;
  }
  // 64-bit sums: the sizes are unsigned int, their sums must not wrap.
  const unsigned long long needed = static_cast<unsigned long long>(m_nLength) + count;
  // The tail has room: with capacity 100, offset 30 and length 50, 20 more bytes end exactly at
  // 100.
  if (static_cast<unsigned long long>(m_nOffset) + needed <= m_nCapacity) {
    std::memcpy(m_pData + m_nOffset + m_nLength, bytes, count);
    m_nLength += count;
  } else if (needed <= m_nCapacity) {
    // memmove, because the window and the block's front may overlap.
    std::memmove(m_pData, m_pData + m_nOffset, m_nLength);
    std::memcpy(m_pData + m_nLength, bytes, count);
    m_nLength += count;
    m_nOffset = 0;
  } else {
    if (needed > 0xFFFFFFFFull) return false;
    unsigned char* block = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(needed)));
    if (block == nullptr) return false;
    // The old block is freed only after both copies, so a failed malloc leaves the buffer
    // untouched.
    std::memcpy(block, m_pData + m_nOffset, m_nLength);
    std::memcpy(block + m_nLength, bytes, count);
    if (m_nCapacity != 0) std::free(m_pData);
    m_pData = block;
    m_nCapacity = static_cast<unsigned int>(needed);
    m_nLength += count;
    m_nOffset = 0;
  }
  return true;
}

void ReceiveBuffer::ConsumeReceived(unsigned int count) {
  if (m_pData == nullptr) return;
  // A count of m_nLength or more empties the buffer.
  if (count < m_nLength) {
    m_nOffset += count;
    m_nLength -= count;
    return;
  }
  Release();
}

void ReceiveBuffer::Release() {
  if (m_nCapacity != 0) std::free(m_pData);
  m_pData = nullptr;
  m_nCapacity = 0;
  m_nOffset = 0;
  m_nLength = 0;
}
