/*
 * Each item is written twice in one pass: header, name and body go to the archive, and a matching
 * directory record goes to a second buffer. That buffer is appended after the last item, followed
 * by the end record that locates it. Overridden checksums, sizes and flags appear alike in both
 * headers while the body stays as it was, so a reader meets a consistent lie.
 */
#pragma once
// Builds ZIP archives in memory for the tests, with knobs to break them.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vv::testing_support {

struct ZipItem {
  std::string name;
  std::string data;
  bool deflate = false;
  std::uint8_t made_by = 0;          // host system byte (3 = Unix)
  // With a Unix host the file mode sits in the upper 16 bits: a symbolic link of mode 0120777 is
  // 0xA1FF0000.
  std::uint32_t external_attributes = 0;
  // Only recorded in the headers; setting a bit does not change how the body is written.
  std::uint16_t flags = 0;
  std::optional<std::uint32_t> crc;               // stored CRC instead of the real one
  std::optional<std::uint32_t> uncompressed_size;  // recorded size instead of the real one
};

inline void put16(std::string& s, std::uint32_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

inline std::string raw_deflate(const std::string& data) {
  z_stream z{};
  // Negative window bits make zlib leave out its own header and trailer, as ZIP entries require.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so the single Z_FINISH call below can complete.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

inline std::string build_zip(const std::vector<ZipItem>& items) {
  std::string out, central;
  for (const auto& it : items) {
    const std::string body = it.deflate ? raw_deflate(it.data) : it.data;
    const std::uint32_t crc = it.crc.value_or(
        static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()), static_cast<uInt>(it.data.size()))));
    const std::uint32_t usize = it.uncompressed_size.value_or(static_cast<std::uint32_t>(it.data.size()));
    // Must be taken before the header is appended. A stored item with a 1-byte name and 2 bytes of
    // data takes 30 + 1 + 2 bytes, so the next offset is 33.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::uint16_t method = it.deflate ? 8 : 0;
    // 0x21 is the DOS date 1 January 1980; a fixed date keeps the output the same on every run.
    put32(out, 0x04034b50); put16(out, 20); put16(out, it.flags); put16(out, method); put16(out, 0); put16(out, 0x21);
    put32(out, crc); put32(out, static_cast<std::uint32_t>(body.size())); put32(out, usize);
    put16(out, static_cast<std::uint32_t>(it.name.size())); put16(out, 0);
    out += it.name;
    out += body;
    // The host goes in the high byte above version 20, so Unix gives 0x0314.
    put32(central, 0x02014b50); put16(central, (std::uint32_t(it.made_by) << 8) | 20); put16(central, 20);
    put16(central, it.flags); put16(central, method); put16(central, 0); put16(central, 0x21);
    put32(central, crc); put32(central, static_cast<std::uint32_t>(body.size())); put32(central, usize);
    put16(central, static_cast<std::uint32_t>(it.name.size())); put16(central, 0); put16(central, 0);
    put16(central, 0); put16(central, 0); put32(central, it.external_attributes); put32(central, offset);
    central += it.name;
  }
  const std::uint32_t cd_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  // With no items this record alone is the archive, 22 bytes long.
  put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
  put16(out, static_cast<std::uint32_t>(items.size())); put16(out, static_cast<std::uint32_t>(items.size()));
  put32(out, static_cast<std::uint32_t>(central.size())); put32(out, cd_offset); put16(out, 0);
  return out;
}

}  // namespace vv::testing_support
