#pragma once
// Read-only zip archive over a memory block: stored and deflate entries, names
// matched without regard to ASCII case, backslashes taken as slashes. Every offset
// and length read from the archive is checked against the block.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CZipArchive {
 public:
  // Copies the bytes and reads the central directory; false when it is not a
  // readable archive (the object then holds nothing).
  bool Open(const void* data, size_t size);
  void Close();
  bool IsOpen() const { return m_open; }

  int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
  std::string GetEntryName(int index) const;

  // Inflates the named entry whole. False when it is missing, encrypted, uses another
  // method, is larger than maxSize, or its data is damaged (bad stream, wrong size or CRC).
  bool Read(const std::wstring& name, std::vector<unsigned char>& out, size_t maxSize) const;

 private:
  struct Entry {
    std::string name;  // as stored, bytes
    std::string key;   // ASCII-lowered, slashes
    uint16_t flags = 0;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint32_t compressedSize = 0;
    uint32_t size = 0;
    uint32_t localOffset = 0;
  };

  static std::string MakeKey(const std::string& name);

  std::vector<unsigned char> m_data;
  std::vector<Entry> m_entries;
  bool m_open = false;
};
