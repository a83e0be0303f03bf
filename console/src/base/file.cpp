/*
 * Opens files in three modes and wraps the system's read, write, size, seek and flush calls. Each
 * opening call checks the raw handle before a File takes it over, so a failed open never yields a
 * File. Failures are turned into results with last_error directly after the failing call, before
 * another call can change the code. read and write_all continue from the handle's current
 * position, which seek sets.
 */
#include "base/file.h"

#include <windows.h>

#include <algorithm>

#include "base/files.h"

namespace vv::files {

void File::close() { h_.reset(); }

Result<File> File::open_read(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error("Datoteke ni mogoče odpreti");
  File f;
  f.h_.reset(h);
  return f;
}

Result<File> File::create(const std::wstring& path) {
  // A new file is made new rather than truncated: a truncated file is flushed
  // to the disk when it closes on some file systems, which costs seconds per GiB.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  // Only an existing file leads to the second, truncating attempt; any other error is reported as
  // it is.
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
    h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error("Datoteke ni mogoče ustvariti");
  File f;
  f.h_.reset(h);
  return f;
}

Result<File> File::create_scratch(const std::wstring& path) {
  // Deletion is tied to the handle, so the file goes even when the process ends without calling
  // close.
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last_error("Datoteke ni mogoče ustvariti");
  File f;
  f.h_.reset(h);
  return f;
}

Result<std::size_t> File::read(void* buf, std::size_t n) {
  DWORD got = 0;
  // The system call takes a 32-bit count. Without the cap, a request of exactly 4 GiB would become
  // 0 and look like the end of the file.
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (!ReadFile(h_.get(), buf, want, &got, nullptr)) return last_error("Datoteke ni mogoče prebrati");
  return static_cast<std::size_t>(got);
}

Result<std::size_t> File::read_at(std::uint64_t offset, void* buf, std::size_t n) {
  OVERLAPPED ov{};
  // The offset is passed in two halves: 4294967301 (2^32 + 5) gives Offset 5 and OffsetHigh 1.
  ov.Offset = static_cast<DWORD>(offset);
  ov.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (!ReadFile(h_.get(), buf, want, &got, &ov)) {
    // With an explicit offset, reading at or past the end fails with this code instead of
    // succeeding with 0 bytes; it is mapped to 0 so both read calls report the end alike.
    if (GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return last_error("Datoteke ni mogoče prebrati");
  }
  return static_cast<std::size_t>(got);
}

Status File::write_all(const void* data, std::size_t n) {
  auto p = static_cast<const char*>(data);
  while (n > 0) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!WriteFile(h_.get(), p, chunk, &wrote, nullptr)) return last_error("Datoteke ni mogoče zapisati");
    // A write that succeeds without progress would otherwise repeat this loop forever.
    if (wrote == 0) return make_error("Datoteke ni mogoče zapisati (zapisano ni bilo nič).");
    p += wrote;
    n -= wrote;
  }
  return {};
}

Result<std::uint64_t> File::size() const {
  LARGE_INTEGER li;
  if (!GetFileSizeEx(h_.get(), &li)) return last_error("Velikosti datoteke ni mogoče prebrati");
  return static_cast<std::uint64_t>(li.QuadPart);
}

Status File::seek(std::uint64_t offset) {
  LARGE_INTEGER li;
  li.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(h_.get(), li, nullptr, FILE_BEGIN)) return last_error("Položaja v datoteki ni mogoče premakniti");
  return {};
}

Status File::flush() {
  if (!FlushFileBuffers(h_.get())) return last_error("Datoteke ni mogoče zapisati na disk");
  return {};
}

}  // namespace vv::files
