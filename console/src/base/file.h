#pragma once
// An open file owned by value: closed when it goes away. Errors carry the
// system's text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/handle.h"
#include "base/result.h"

namespace vv::files {

class File {
 public:
  File() = default;

  // For reading; while it is open others may read the file but neither write,
  // rename nor delete it, so what was checked stays what is used.
  static Result<File> open_read(const std::wstring& path);
  // Created or truncated, for writing; others may read it meanwhile.
  static Result<File> create(const std::wstring& path);
  // Created new (failing when it exists), for reading and writing, shared with
  // nobody, and deleted by the system when it is closed.
  static Result<File> create_scratch(const std::wstring& path);

  bool is_open() const { return h_.valid(); }
  void close();

  // Up to n bytes from the current position; 0 at the end.
  Result<std::size_t> read(void* buf, std::size_t n);
  // Up to n bytes from the offset; moves the position as a side effect.
  Result<std::size_t> read_at(std::uint64_t offset, void* buf, std::size_t n);
  Status write_all(const void* data, std::size_t n);
  Result<std::uint64_t> size() const;
  Status seek(std::uint64_t offset);
  Status flush();

 private:
  OwnedHandle h_;
};

}  // namespace vv::files
