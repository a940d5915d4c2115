/*
 * Parses a zip archive from a private copy of a memory block. Open finds the end record, walks the
 * central directory and fills one Entry per record with its sizes, CRC, local header offset and
 * lookup key. Read finds an entry by key, reaches its data through the local header, and copies or
 * inflates it, accepting the result only when both size and CRC match. Each archive offset is
 * checked with Fits before use, and Close resets all state.
 */
#include "uikit/CZipArchive.h"

#include <windows.h>
#include <zlib.h>

#include <cstring>

namespace {

const uint32_t kEndSignature = 0x06054b50;
const uint32_t kCentralSignature = 0x02014b50;
const uint32_t kLocalSignature = 0x04034b50;
const size_t kEndSize = 22;
const size_t kCentralSize = 46;
const size_t kLocalSize = 30;

// Little-endian reads; every call here reads inside a range already checked.
uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// True when [offset, offset + length) lies inside a block of total bytes.
bool Fits(uint64_t offset, uint64_t length, uint64_t total) {
  // Subtracting after checking offset means offset + length is never computed, so offset 10 with a
  // huge length against total 20 fails instead of wrapping.
  return offset <= total && length <= total - offset;
}

}  // namespace

// Lowers ASCII letters only and turns backslashes into slashes, so "Skin\Main.XML" and
// "skin/main.xml" give the same key; UTF-8 bytes above 127 stay unchanged.
std::string CZipArchive::MakeKey(const std::string& name) {
  std::string key(name);
  for (auto& ch : key) {
    if (ch == '\\') ch = '/';
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  }
  return key;
}

void CZipArchive::Close() {
  m_data.clear();
  m_data.shrink_to_fit();
  m_entries.clear();
  m_open = false;
}

bool CZipArchive::Open(const void* data, size_t size) {
  // Clearing first means a failed Open keeps nothing from an earlier archive.
  Close();
  if (data == nullptr || size < kEndSize) return false;
  // The bytes are copied, so the caller's buffer need not outlive this object.
  m_data.assign(static_cast<const unsigned char*>(data), static_cast<const unsigned char*>(data) + size);
  const unsigned char* base = m_data.data();

  // The end record sits in the last 22 bytes plus at most a 65535-byte comment.
  size_t endPos = size - kEndSize;
  // With size 100 the scan runs from 78 down to 0; with a larger block it stops 65535 bytes below
  // the last start, the longest comment a 16-bit length allows.
  const size_t lowest = size - kEndSize > 0xFFFF ? size - kEndSize - 0xFFFF : 0;
  bool found = false;
  for (;;) {
    // Matching bytes inside a comment are rejected when their stated comment would run past the
    // block; the scan keeps the candidate nearest the end.
    if (Get32(base + endPos) == kEndSignature &&
        endPos + kEndSize + Get16(base + endPos + 20) <= size) {
      found = true;
      break;
    }
    if (endPos == lowest) break;
    --endPos;
  }
  if (!found) {
    Close();
    return false;
  }
  const unsigned char* end = base + endPos;
  const uint16_t count = Get16(end + 10);
  const uint32_t dirSize = Get32(end + 12);
  const uint32_t dirOffset = Get32(end + 16);
  // The directory must end at or before the end record, which bounds every later directory read.
  if (!Fits(dirOffset, dirSize, endPos)) {
    Close();
    return false;
  }

  uint64_t pos = dirOffset;
  const uint64_t dirEnd = static_cast<uint64_t>(dirOffset) + dirSize;
  // Records beyond the count are ignored; a count larger than the directory holds fails on Fits.
  for (uint16_t i = 0; i < count; ++i) {
    if (!Fits(pos, kCentralSize, dirEnd) || Get32(base + pos) != kCentralSignature) {
      Close();
      return false;
    }
    const unsigned char* h = base + pos;
    const uint16_t nameLen = Get16(h + 28);
    const uint16_t extraLen = Get16(h + 30);
    const uint16_t commentLen = Get16(h + 32);
    // Summed in 64 bits; name length 8, extra 4 and comment 0 give a 58-byte record.
    const uint64_t recordLen = kCentralSize + static_cast<uint64_t>(nameLen) + extraLen + commentLen;
    if (!Fits(pos, recordLen, dirEnd)) {
      Close();
      return false;
    }
    Entry e;
    e.flags = Get16(h + 8);
    e.method = Get16(h + 10);
    e.crc = Get32(h + 16);
    e.compressedSize = Get32(h + 20);
    e.size = Get32(h + 24);
    e.localOffset = Get32(h + 42);
    e.name.assign(reinterpret_cast<const char*>(h + kCentralSize), nameLen);
    e.key = MakeKey(e.name);
    m_entries.push_back(std::move(e));
    pos += recordLen;
  }
  m_open = true;
  return true;
}

std::string CZipArchive::GetEntryName(int index) const {
  if (index < 0 || index >= GetEntryCount()) return std::string();
  return m_entries[static_cast<size_t>(index)].name;
}

bool CZipArchive::Read(const std::wstring& name, std::vector<unsigned char>& out, size_t maxSize) const {
  out.clear();
  if (!m_open || name.empty()) return false;
  // Converted to UTF-8 so it compares byte for byte with the stored keys.
  const int len = WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0,
                                      nullptr, nullptr);
  if (len <= 0) return false;
  std::string utf8(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), &utf8[0], len, nullptr, nullptr);
  const std::string key = MakeKey(utf8);

  const Entry* entry = nullptr;
  // Duplicate keys are all kept; the first match wins.
  for (const auto& e : m_entries) {
    if (e.key == key) {
      entry = &e;
      break;
    }
  }
  if (entry == nullptr) return false;
  if ((entry->flags & 1) != 0) return false;  // encrypted
  // Checked before any allocation, so maxSize bounds the buffer.
  if (entry->size > maxSize) return false;

  const unsigned char* base = m_data.data();
  const uint64_t total = m_data.size();
  if (!Fits(entry->localOffset, kLocalSize, total) || Get32(base + entry->localOffset) != kLocalSignature)
    return false;
  const unsigned char* local = base + entry->localOffset;
  // The local header's own name and extra lengths place the data, since they may differ from the
  // central record's.
  const uint64_t dataPos =
      static_cast<uint64_t>(entry->localOffset) + kLocalSize + Get16(local + 26) + Get16(local + 28);
  if (!Fits(dataPos, entry->compressedSize, total)) return false;
  const unsigned char* src = base + dataPos;

  out.resize(entry->size);
  if (entry->method == 0) {
    if (entry->compressedSize != entry->size) {
      out.clear();
      return false;
    }
    if (entry->size != 0) std::memcpy(out.data(), src, entry->size);
  } else if (entry->method == 8) {
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    // Negative window bits select raw deflate, with no zlib header or checksum.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
      out.clear();
      return false;
    }
    // One spare byte tells an entry longer than its recorded size from an exact one.
    unsigned char spare = 0;
    zs.next_in = const_cast<Bytef*>(src);
    zs.avail_in = entry->compressedSize;
    // A zero-size entry has no buffer, so any produced byte lands in the spare and fails the size
    // check.
    zs.next_out = entry->size != 0 ? out.data() : &spare;
    zs.avail_out = entry->size != 0 ? entry->size : 1;
    int rc = inflate(&zs, Z_FINISH);
    // The buffer filled before the stream ended; a second call with the spare byte lets an exact
    // stream reach Z_STREAM_END, while a longer one writes the spare, e.g. size 100 gives
    // total_out 101 and is rejected.
    if (rc == Z_BUF_ERROR && zs.avail_out == 0 && entry->size != 0) {
      zs.next_out = &spare;
      zs.avail_out = 1;
      rc = inflate(&zs, Z_FINISH);
    }
    const uLong produced = zs.total_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || produced != entry->size) {
      out.clear();
      return false;
    }
  } else {
    out.clear();
    return false;
  }
  // CRC-32 of the whole output, started from zlib's initial value.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), out.data(), static_cast<uInt>(out.size()));
  if (static_cast<uint32_t>(crc) != entry->crc) {
    out.clear();
    return false;
  }
  return true;
}
