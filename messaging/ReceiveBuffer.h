#pragma once
// The bytes of a connection that have been read but not yet delivered.
// Invariant: m_nOffset + m_nLength <= m_nCapacity; empty means all fields 0, no block.

struct ReceiveBuffer {
  unsigned char* m_pData;   // malloc block or NULL
  unsigned int m_nCapacity; // block size; non-zero means the buffer owns the block
  unsigned int m_nOffset;   // first byte not yet delivered
  unsigned int m_nLength;   // bytes not yet delivered

  // Appends `count` bytes; false (and nothing changed) when no block can be had.
  bool Append(const char* bytes, unsigned int count);
  // Drops `count` bytes from the front; all of them empties the buffer.
  void ConsumeReceived(unsigned int count);
  // Frees the block and empties the buffer.
  void Release();
};
