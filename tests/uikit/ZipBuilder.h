/*
 * Each entry is written as a local header, its name and its packed bytes, in the order given,
 * while a matching central directory record is built in a separate string. Once every entry is
 * placed, the directory is appended and an end record pointing at it closes the archive. ZipLayout
 * keeps where each of these pieces starts, so a test can patch one field with ZipSet16 or ZipSet32
 * after BuildZip returns. Every multi-byte field is little-endian: the Put helpers append it, and
 * the Set helpers overwrite it in place.
 */
#pragma once
// Builds zip archives in memory for the tests (stored or deflate entries), with the
// offsets a test needs to damage one on purpose.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;
  std::string data;
  bool deflate = true;
};

// All offsets are byte positions in bytes. dataOffsets points past the local name, at the packed
// data.
struct ZipLayout {
  std::string bytes;
  std::vector<size_t> localOffsets;    // per entry
  std::vector<size_t> dataOffsets;     // per entry
  std::vector<size_t> centralOffsets;  // per entry
  size_t endOffset = 0;
};

inline void ZipPut16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

inline void ZipPut32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void ZipSet32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void ZipSet16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Passing -MAX_WBITS makes zlib write a raw deflate stream with no zlib header or trailer. The
// output is sized from deflateBound, so one Z_FINISH call has to finish the stream; otherwise this
// throws.
inline std::string RawDeflate(const std::string& data) {
  z_stream zs;
  std::memset(&zs, 0, sizeof(zs));
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
  // total_out is the real stream length, so this cuts off the spare room.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

inline ZipLayout BuildZip(const std::vector<ZipEntry>& files) {
  ZipLayout z;
  std::string central;
  for (const auto& file : files) {
    const std::string packed = file.deflate ? RawDeflate(file.data) : file.data;
    // The checksum covers the unpacked data, and both sizes are stored, so a reader can check each
    // one after inflating.
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(file.data.data()), static_cast<uInt>(file.data.size())));
    const uint16_t method = file.deflate ? 8 : 0;
    z.localOffsets.push_back(z.bytes.size());
    std::string& s = z.bytes;
    ZipPut32(s, 0x04034b50);
    ZipPut16(s, 20);
    ZipPut16(s, 0);
    ZipPut16(s, method);
    ZipPut16(s, 0);
    ZipPut16(s, 0x21);
    ZipPut32(s, crc);
    ZipPut32(s, static_cast<uint32_t>(packed.size()));
    ZipPut32(s, static_cast<uint32_t>(file.data.size()));
    ZipPut16(s, static_cast<uint16_t>(file.name.size()));
    ZipPut16(s, 0);
    s += file.name;
    // Example: a stored first entry "a.txt" holding "alpha" has a 30-byte header and a 5-byte
    // name, so its data starts at 35 and the next entry starts at 40.
    z.dataOffsets.push_back(s.size());
    s += packed;

    std::string c;
    ZipPut32(c, 0x02014b50);
    ZipPut16(c, 20);
    ZipPut16(c, 20);
    ZipPut16(c, 0);
    ZipPut16(c, method);
    ZipPut16(c, 0);
    ZipPut16(c, 0x21);
    ZipPut32(c, crc);
    ZipPut32(c, static_cast<uint32_t>(packed.size()));
    ZipPut32(c, static_cast<uint32_t>(file.data.size()));
    ZipPut16(c, static_cast<uint16_t>(file.name.size()));
    ZipPut16(c, 0);
    ZipPut16(c, 0);
    ZipPut16(c, 0);
    ZipPut16(c, 0);
    ZipPut32(c, 0);
    // This points the directory record back at the local header of the same entry.
    ZipPut32(c, static_cast<uint32_t>(z.localOffsets.back()));
    c += file.name;
    z.centralOffsets.push_back(central.size());
    central += c;
  }
  const size_t centralStart = z.bytes.size();
  // Directory offsets were counted from the start of the separate directory string, so each one is
  // shifted by where that string lands.
  for (auto& off : z.centralOffsets) off += centralStart;
  z.bytes += central;
  z.endOffset = z.bytes.size();
  ZipPut32(z.bytes, 0x06054b50);
  ZipPut16(z.bytes, 0);
  ZipPut16(z.bytes, 0);
  ZipPut16(z.bytes, static_cast<uint16_t>(files.size()));
  ZipPut16(z.bytes, static_cast<uint16_t>(files.size()));
  ZipPut32(z.bytes, static_cast<uint32_t>(central.size()));
  ZipPut32(z.bytes, static_cast<uint32_t>(centralStart));
  ZipPut16(z.bytes, 0);
  return z;
}
