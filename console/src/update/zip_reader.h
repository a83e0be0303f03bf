#pragma once
// A small ZIP reader for update packages: the central directory, local headers,
// stored and DEFLATE entries, CRC-32 checked when an entry's end is read. Reads
// through a callback, so it works on a file or on bytes in memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vv::update::zip {

struct Source {
  std::uint64_t size = 0;
  // Up to n bytes from the offset; 0 only at the end.
  std::function<Result<std::size_t>(std::uint64_t offset, void* buf, std::size_t n)> read_at;
};

struct Entry {
  std::string raw_name;      // the bytes as stored
  std::string name;          // UTF-8 (code page 437 decoded when not valid UTF-8)
  std::uint8_t made_by = 0;  // host system: 0 MS-DOS, 3 Unix, ...
  std::uint32_t external_attributes = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

struct Archive {
  Source source;
  std::vector<Entry> entries;
  std::uint64_t directory_offset = 0;  // entry data must end before it
};

// Reads the central directory; a damaged, multi-disk or inconsistent archive fails.
Result<Archive> open(Source source);
// Exact, case-sensitive; fails with the reader's not-found text.
Result<std::size_t> find(const Archive& a, std::string_view name);
// Reads and checks the entry's local header; the offset of its data.
Result<std::uint64_t> data_offset(const Archive& a, std::size_t index);

bool is_symlink(const Entry& e);
// The name stays inside the folder it is extracted to: no NUL, root, drive or
// stream colon, no ".." above the top, no Windows device name.
bool is_enclosed_name(std::string_view name);

// A reader over one entry's data, decompressed; reading to its end checks the CRC-32.
class EntryReader {
 public:
  EntryReader(EntryReader&&) noexcept;
  EntryReader& operator=(EntryReader&&) noexcept;
  ~EntryReader();
  // Up to n bytes; 0 at the end of the entry (after a good CRC check).
  Result<std::size_t> read(void* buf, std::size_t n);
  // Reads until n bytes arrived or the entry ended.
  Result<std::size_t> read_full(void* buf, std::size_t n);

 private:
  friend Result<EntryReader> open_entry(const Archive& a, std::size_t index);
  struct Impl;
  explicit EntryReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Refuses encrypted entries and methods other than stored and DEFLATE.
Result<EntryReader> open_entry(const Archive& a, std::size_t index);

}  // namespace vv::update::zip
