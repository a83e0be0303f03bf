// ZIP reader
//  - little-endian field access and exact reads
//  - names: UTF-8 or code page 437, the enclosed-name rule
//  - central directory
//  - entry readers: stored and DEFLATE (zlib), CRC-32 at the end
#include "update/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "base/try.h"
#include "base/utf.h"

namespace vv::update::zip {
namespace {

constexpr std::uint32_t k_eocd_sig = 0x06054b50, k_central_sig = 0x02014b50, k_local_sig = 0x04034b50;
constexpr std::uint64_t k_max_directory = 16u << 20;  // far above 65,535 entries with short names

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would not fit a
  // signed int after moving 24 bits.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

Error damaged(std::string_view what) { return make_error("Arhiv ZIP je poškodovan: " + std::string(what) + "."); }

// The source may return fewer bytes than asked, so this repeats until the buffer is full. A length
// of 0 succeeds without a read, which an archive with an empty directory relies on.
Status read_exact(const Source& src, std::uint64_t offset, void* buf, std::size_t n) {
  auto p = static_cast<std::uint8_t*>(buf);
  while (n > 0) {
    VV_TRY_LET(got, src.read_at(offset, p, n));
    if (*got == 0) return make_error("Arhiv ZIP je prekratek.");
    p += *got; offset += *got; n -= *got;
  }
  return {};
}

constexpr std::uint16_t k_cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The bytes themselves decide the encoding; the entry's flags are not consulted. A lone 0x80 is
// not valid UTF-8, so it is looked up at index 0 of the table and becomes U+00C7.
std::string decode_name(const std::string& raw) {
  if (is_valid_utf8(raw)) return raw;
  std::wstring wide;
  for (unsigned char c : raw) wide.push_back(static_cast<wchar_t>(c < 0x80 ? c : k_cp437_high[c - 0x80]));
  return narrow(wide);
}

bool is_device_name(std::string_view part) {
  // Windows ignores an extension and trailing blanks and dots after a device name.
  std::string base = ascii_lower(part.substr(0, part.find('.')));
  while (!base.empty() && (base.back() == ' ' || base.back() == '.')) base.pop_back();
  static const char* const names[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* n : names)
    if (base == n) return true;
  // The length test limits this to one digit: "com1" is refused, while "com10" and "common" pass.
  if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '0' && base[3] <= '9')
    return true;
  return false;
}

}  // namespace

// Splits at both slashes, since Windows accepts either as a separator, and follows how deep the
// path is below the target folder.
bool is_enclosed_name(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;  // root, UNC or device prefix
  if (name.find(':') != std::string_view::npos) return false;     // drive letter or stream
  int depth = 0;
  std::size_t start = 0;
  // The bound includes the end itself, so a name ending in a separator gives one last empty part,
  // which is skipped.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") {
      // Tested at each step, not just at the end: "a/../b" goes 1, 0, 1 and passes, while "../a"
      // falls to -1 and fails although it would finish at 0.
      if (--depth < 0) return false;
    } else if (!part.empty() && part != ".") {
      if (is_device_name(part)) return false;
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

bool is_symlink(const Entry& e) {
  // For hosts other than 0 the upper 16 bits are read as a Unix mode. The mask drops the
  // permission bits, so 0120777 becomes 0120000, the symbolic link type.
  return e.made_by != 0 && ((e.external_attributes >> 16) & 0170000) == 0120000;
}

// Works from the back: finds the end record, takes the directory's place and size from it, then
// walks the directory entry by entry. Lengths are compared with the bytes left before they are
// used, because they come from the archive.
Result<Archive> open(Source source) {
  if (source.size < 22) return make_error("Datoteka ni arhiv ZIP.");
  // The end record has 22 fixed bytes and a comment whose 16-bit length allows at most 65,535, so
  // this tail covers the places where the record can start.
  const std::uint64_t tail_len = std::min<std::uint64_t>(source.size, 22 + 65535);
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(tail_len));
  const std::uint64_t tail_start = source.size - tail_len;
  VV_TRY(read_exact(source, tail_start, tail.data(), tail.size()));

  std::optional<std::size_t> eocd;
  // Runs backwards from the last position with room for 22 bytes, so the record nearest the end
  // wins. The decrement inside the test lets the unsigned index reach 0 and stop: a 22-byte tail
  // is tried once, at 0.
  for (std::size_t i = tail.size() - 22 + 1; i-- > 0;) {
    // The comment must also fit in the tail, which passes over signature bytes that occur by
    // chance with too large a length behind them.
    if (u32(&tail[i]) == k_eocd_sig && i + 22 + u16(&tail[i + 20]) <= tail.size()) {
      eocd = i;
      break;
    }
  }
  if (!eocd) return make_error("Datoteka ni arhiv ZIP.");
  const std::uint8_t* e = &tail[*eocd];
  const std::uint64_t eocd_pos = tail_start + *eocd;
  const std::uint16_t disk = u16(e + 4), cd_disk = u16(e + 6), on_disk = u16(e + 8), total = u16(e + 10);
  const std::uint32_t cd_size = u32(e + 12), cd_offset = u32(e + 16);
  if (disk != 0 || cd_disk != 0 || on_disk != total) return make_error("Arhivi ZIP na več diskih niso podprti.");
  // These all-ones values mean that the real number is in a ZIP64 record. They must be caught
  // before they are used as a count, size or offset.
  if (total == 0xFFFF || cd_size == 0xFFFFFFFF || cd_offset == 0xFFFFFFFF)
    return make_error("Arhivi ZIP64 niso podprti.");
  // Added in 64 bits, as two 32-bit values could wrap and appear to end before the record.
  if (std::uint64_t(cd_offset) + cd_size > eocd_pos) return damaged("centralni imenik sega čez konec");
  // Must stay ahead of the allocation, whose size is taken from the archive.
  if (cd_size > k_max_directory) return damaged("centralni imenik je prevelik");

  std::vector<std::uint8_t> cd(cd_size);
  VV_TRY(read_exact(source, cd_offset, cd.data(), cd.size()));

  Archive a;
  a.directory_offset = cd_offset;
  a.entries.reserve(total);
  std::size_t pos = 0;
  for (std::uint32_t i = 0; i < total; ++i) {
    // pos never passes cd.size(), so the subtraction cannot wrap, and the length is tested first
    // so that the signature is read only when 46 bytes are there.
    if (cd.size() - pos < 46 || u32(&cd[pos]) != k_central_sig) return damaged("centralni imenik je prekratek");
    const std::uint8_t* h = &cd[pos];
    const std::size_t name_len = u16(h + 28), extra_len = u16(h + 30), comment_len = u16(h + 32);
    if (cd.size() - pos - 46 < name_len + extra_len + comment_len) return damaged("centralni imenik je prekratek");
    Entry en;
    // The high byte of the "version made by" field holds the host system; the low byte is not
    // kept.
    en.made_by = h[5];
    en.flags = u16(h + 8);
    en.method = u16(h + 10);
    en.crc32 = u32(h + 16);
    en.compressed_size = u32(h + 20);
    en.uncompressed_size = u32(h + 24);
    en.external_attributes = u32(h + 38);
    en.local_header_offset = u32(h + 42);
    if (en.compressed_size == 0xFFFFFFFF || en.uncompressed_size == 0xFFFFFFFF || en.local_header_offset == 0xFFFFFFFF)
      return make_error("Arhivi ZIP64 niso podprti.");
    if (u16(h + 34) != 0) return make_error("Arhivi ZIP na več diskih niso podprti.");
    if (en.local_header_offset >= cd_offset) return damaged("zapis leži za centralnim imenikom");
    en.raw_name.assign(reinterpret_cast<const char*>(h + 46), name_len);
    en.name = decode_name(en.raw_name);
    a.entries.push_back(std::move(en));
    pos += 46 + name_len + extra_len + comment_len;
  }
  a.source = std::move(source);
  return a;
}

// With duplicate names the first in directory order is returned.
Result<std::size_t> find(const Archive& a, std::string_view name) {
  for (std::size_t i = 0; i < a.entries.size(); ++i)
    if (a.entries[i].name == name) return i;
  return make_error("Datoteke »" + std::string(name) + "« v arhivu ZIP ni.");
}

Result<std::uint64_t> data_offset(const Archive& a, std::size_t index) {
  // An index outside the entries throws std::out_of_range here; it does not come back as an error
  // result.
  const Entry& en = a.entries.at(index);
  std::uint8_t h[30];
  VV_TRY(read_exact(a.source, en.local_header_offset, h, sizeof h));
  if (u32(h) != k_local_sig) return damaged("lokalna glava zapisa ni veljavna");
  // The name and extra lengths must come from the local header, since its extra field may differ
  // in length from the directory's copy. The sizes and CRC stay those of the directory.
  const std::uint64_t data = en.local_header_offset + 30 + u16(h + 26) + u16(h + 28);
  // The first test protects the subtraction from wrapping. With the directory at 1000 and data at
  // 900, 100 compressed bytes fit and 101 are refused.
  if (data > a.directory_offset || a.directory_offset - data < en.compressed_size)
    return damaged("podatki zapisa segajo čez centralni imenik");
  return data;
}

// The state of one entry being read: in_pos to in_end is the compressed range not yet fetched, and
// crc runs over the bytes handed out, after decompression. z is released only if z_ready says that
// its setup succeeded.
struct EntryReader::Impl {
  Source source;
  std::uint64_t in_pos = 0, in_end = 0;
  bool deflate = false;
  z_stream z{};
  bool z_ready = false;
  bool stream_end = false;
  bool done = false;
  std::uint32_t expected_crc = 0;
  uLong crc = 0;
  std::vector<std::uint8_t> in;

  ~Impl() {
    if (z_ready) inflateEnd(&z);
  }

  // Bytes already handed out are confirmed only here, so a caller must read until 0 to rely on
  // them. On a mismatch done stays false and the next read reports the error again.
  Result<std::size_t> finish() {
    if (crc != expected_crc) return make_error("Kontrolna vsota CRC-32 zapisa v arhivu ZIP se ne ujema.");
    done = true;
    return std::size_t{0};
  }

  Result<std::size_t> read_stored(std::uint8_t* buf, std::size_t n) {
    if (in_pos == in_end) return finish();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(n, in_end - in_pos));
    auto got = source.read_at(in_pos, buf, want);
    if (!got) return got;
    if (*got == 0) return make_error("Arhiv ZIP je prekratek.");
    in_pos += *got;
    crc = crc32(crc, buf, static_cast<uInt>(*got));
    return got;
  }

  // Loops because inflate may consume input without producing output, and a return of 0 would tell
  // the caller that the entry has ended.
  Result<std::size_t> read_deflate(std::uint8_t* buf, std::size_t n) {
    for (;;) {
      if (stream_end) return finish();
      // Refilled only once zlib has used everything up, because next_in points into this same
      // buffer.
      if (z.avail_in == 0 && in_pos < in_end) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(in.size(), in_end - in_pos));
        auto got = source.read_at(in_pos, in.data(), want);
        if (!got) return got;
        if (*got == 0) return make_error("Arhiv ZIP je prekratek.");
        in_pos += *got;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(*got);
      }
      z.next_out = buf;
      // Capped so that a large size_t fits zlib's uInt; the caller gets a shorter read and asks
      // again.
      z.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
      const uInt before = z.avail_out;
      const int ret = inflate(&z, Z_NO_FLUSH);
      const std::size_t produced = before - z.avail_out;
      // The last inflate call may also yield bytes. Those are returned first, and the CRC is
      // checked on the following read.
      if (ret == Z_STREAM_END) stream_end = true;
      else if (ret == Z_BUF_ERROR && z.avail_in == 0 && in_pos == in_end)
        return make_error("Stisnjeni podatki zapisa v arhivu ZIP so prekratki.");
      else if (ret != Z_OK && ret != Z_BUF_ERROR)
        return make_error("Stisnjeni podatki zapisa v arhivu ZIP so poškodovani.");
      if (produced > 0) {
        crc = crc32(crc, buf, static_cast<uInt>(produced));
        return produced;
      }
    }
  }
};

EntryReader::EntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EntryReader::EntryReader(EntryReader&&) noexcept = default;
EntryReader& EntryReader::operator=(EntryReader&&) noexcept = default;
EntryReader::~EntryReader() = default;

Result<std::size_t> EntryReader::read(void* buf, std::size_t n) {
  // Asking for 0 bytes has to return here: without output room inflate makes no progress and
  // read_deflate would not leave its loop.
  if (impl_->done || n == 0) return std::size_t{0};
  auto p = static_cast<std::uint8_t*>(buf);
  return impl_->deflate ? impl_->read_deflate(p, n) : impl_->read_stored(p, n);
}

// Stops as soon as n bytes are in, which may be before the CRC check. For a 100-byte entry, n =
// 100 leaves the check undone, while n = 101 makes one more read that performs it.
Result<std::size_t> EntryReader::read_full(void* buf, std::size_t n) {
  auto p = static_cast<std::uint8_t*>(buf);
  std::size_t total = 0;
  while (total < n) {
    auto got = read(p + total, n - total);
    if (!got) return got;
    if (*got == 0) break;
    total += *got;
  }
  return total;
}

Result<EntryReader> open_entry(const Archive& a, std::size_t index) {
  const Entry& en = a.entries.at(index);
  if (en.flags & 1) return make_error("Šifrirani zapisi v arhivu ZIP niso podprti.");
  if (en.method != 0 && en.method != 8) return make_error("Način stiskanja zapisa v arhivu ZIP ni podprt.");
  VV_TRY_LET(offset, data_offset(a, index));
  auto impl = std::make_unique<EntryReader::Impl>();
  impl->source = a.source;
  impl->in_pos = *offset;
  impl->in_end = *offset + en.compressed_size;
  impl->expected_crc = en.crc32;
  impl->crc = crc32(0, nullptr, 0);
  if (en.method == 8) {
    impl->deflate = true;
    impl->in.resize(8192);
    // Negative window bits select raw DEFLATE, as ZIP entries carry no zlib header or trailer.
    if (inflateInit2(&impl->z, -MAX_WBITS) != Z_OK) return make_error("Razširjanja podatkov ni mogoče začeti.");
    impl->z_ready = true;
  }
  return EntryReader(std::move(impl));
}

}  // namespace vv::update::zip
