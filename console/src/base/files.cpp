/*
 * Path building, whole-file reading and writing, folder creation and removal, error texts and
 * environment lookups, as free functions without shared state of their own. write_replace chains
 * write_all and rename_replace, so the target is touched only once the new content is complete and
 * flushed. Failures pass through last_error, which reads the thread's last error code and
 * therefore has to be called directly after the failing system call.
 */
#include "base/files.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "base/handle.h"
#include "base/utf.h"

namespace vv::files {
namespace {

}  // namespace

std::wstring join(std::wstring_view dir, std::wstring_view name) {
  std::wstring out(dir);
  if (!out.empty() && out.back() != L'\\' && out.back() != L'/') out.push_back(L'\\');
  out.append(name);
  return out;
}

std::wstring parent(std::wstring_view path) {
  const auto pos = path.find_last_of(L"\\/");
  // The separator itself is dropped: "C:\a" gives "C:", and a bare name gives an empty text.
  if (pos == std::wstring_view::npos) return L"";
  return std::wstring(path.substr(0, pos));
}

bool exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::optional<std::uint64_t> size_of(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // The size comes in two 32-bit halves; the high one is widened before the shift, which would
  // otherwise overflow its type.
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool create_dirs(const std::wstring& path) {
  if (path.empty()) return false;
  const DWORD attr = GetFileAttributesW(path.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES) {
    if (attr & FILE_ATTRIBUTE_DIRECTORY) return true;
    // A file in the way: the caller's error text names that, not a stale code.
    SetLastError(ERROR_ALREADY_EXISTS);
    return false;
  }
  const std::wstring up = parent(path);
  // The recursion ends at an empty parent or a bare drive such as "C:", which cannot be created.
  // The parent's result is ignored because a missing parent makes the next call fail anyway.
  if (!up.empty() && up != path && !(up.size() == 2 && up[1] == L':')) create_dirs(up);
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  // Something else may have created the path since the check above; that counts as success.
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

Result<std::string> read_all(const std::wstring& path) {
  // Sharing everything, deletion included, keeps this reader from blocking a writer or a rename
  // over the file.
  OwnedHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return last_error("Datoteke ni mogoče odpreti");
  std::string out;
  char buf[65536];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.get(), buf, sizeof buf, &got, nullptr)) return last_error("Datoteke ni mogoče prebrati");
    if (got == 0) break;
    out.append(buf, got);
  }
  return out;
}

Status write_all(const std::wstring& path, std::string_view data) {
  OwnedHandle f(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f.valid()) return last_error("Datoteke ni mogoče ustvariti");
  std::size_t done = 0;
  while (done < data.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
    DWORD wrote = 0;
    if (!WriteFile(f.get(), data.data() + done, chunk, &wrote, nullptr)) return last_error("Datoteke ni mogoče zapisati");
    done += wrote;
  }
  // Closing alone does not force the data to the disk. write_replace relies on this flush, so that
  // the rename cannot get there before the content.
  if (!FlushFileBuffers(f.get())) return last_error("Datoteke ni mogoče zapisati");
  return {};
}

Status write_replace(const std::wstring& target, const std::wstring& tmp, std::string_view data) {
  // When the write fails, the target keeps its old content; tmp is not removed on either failure.
  if (auto st = write_all(tmp, data); !st) return st;
  return rename_replace(tmp, target);
}

Status rename_replace(const std::wstring& from, const std::wstring& to) {
  // No copying is allowed here, so both paths must be on the same volume. Write-through makes the
  // call return only after the move has reached the disk.
  if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return last_error("Datoteke ni mogoče preimenovati");
  return {};
}

Status remove(const std::wstring& path) {
  if (!DeleteFileW(path.c_str())) return last_error("Datoteke ni mogoče izbrisati");
  return {};
}

std::string hex_code(std::uint32_t code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(code));
  return buf;
}

std::string system_message(std::uint32_t code) {
  wchar_t* buf = nullptr;
  // The system allocates the text and stores its address in buf, hence the cast and LocalFree.
  // Inserts such as %1 are left as they are, because no arguments are passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring text = n && buf ? std::wstring(buf, n) : std::wstring();
  if (buf) LocalFree(buf);
  // System messages usually end in a full stop and a line break, which would look wrong inside the
  // brackets of code_error.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  return narrow(text);
}

Error code_error(std::uint32_t code, std::string_view what) {
  std::string msg(what);
  const std::string sys = system_message(code);
  // Code 5 gives "what (0x00000005: text)", or "what (0x00000005)" when the system has no text for
  // it.
  msg += " (" + hex_code(code) + (sys.empty() ? "" : ": " + sys) + ")";
  return make_sys_error(code, std::move(msg));
}

Error last_error(std::string_view what) {
  Error e = code_error(GetLastError(), what);
  e.message += ".";
  return e;
}

std::wstring temp_dir() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buf);
  // The system's path ends in a backslash. Stopping at three characters keeps the one in "C:\",
  // since "C:" alone means the current folder on that drive.
  std::wstring out = n ? std::wstring(buf, n) : std::wstring(L".");
  while (out.size() > 3 && (out.back() == L'\\' || out.back() == L'/')) out.pop_back();
  return out;
}

std::wstring program_path() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return L"";
    // A path that does not fit is cut and the buffer's full size returned, so only a smaller count
    // proves it whole. Otherwise the buffer doubles: 260, 520, 1040.
    if (n < buf.size()) {
      buf.resize(n);
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

std::wstring with_extension(std::wstring_view path, std::wstring_view ext) {
  const auto slash = path.find_last_of(L"\\/");
  const auto dot = path.find_last_of(L'.');
  // A dot in a folder name is no extension: "a.b\c" with "txt" becomes "a.b\c.txt". The extension
  // is passed without its dot.
  const bool has_ext = dot != std::wstring_view::npos && (slash == std::wstring_view::npos || dot > slash);
  std::wstring out(has_ext ? path.substr(0, dot) : path);
  out += L'.';
  out += ext;
  return out;
}

Status remove_tree(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    // A path that is already gone counts as removed.
    if (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND) return {};
    return last_error("Mape ni mogoče izbrisati");
  }
  // Windows refuses to delete read-only entries, so the attribute is cleared first.
  if (attr & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attr & ~FILE_ATTRIBUTE_READONLY);
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY)) return remove(path);
  // A junction or symbolic link to a folder: remove the link itself, never what it points to.
  if (!(attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join(path, L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = fd.cFileName;
        // Following these two would recurse into the same folder again or climb to its parent.
        if (name == L"." || name == L"..") continue;
        (void)remove_tree(join(path, name));
      } while (FindNextFileW(h, &fd));
      FindClose(h);
    }
  }
  // Failures of single entries were ignored above; they surface here, because a folder that is not
  // empty cannot be removed.
  if (!RemoveDirectoryW(path.c_str())) return last_error("Mape ni mogoče izbrisati");
  return {};
}

std::wstring env(const wchar_t* name, bool* present) {
  // Cleared so that a "not found" left by an earlier call is not taken for this one's.
  SetLastError(0);
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) {
    // An empty value is present too: the call then succeeds with 0 and no error.
    if (present) *present = GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    return L"";
  }
  // The first call's count includes the closing null, the second's does not, so the resize below
  // drops it.
  std::wstring out(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, out.data(), n);
  out.resize(got);
  if (present) *present = true;
  return out;
}

std::wstring data_folder() {
  bool present = false;
  const std::wstring own = env(L"RUVEDIRADORUZ_ADMIN_DATA", &present);
  // An override that is set but empty is treated as not set.
  if (!own.empty()) return own;
  const std::wstring local = env(L"LOCALAPPDATA", &present);
  // Without the local folder, the path is relative to the current directory.
  if (!present) return L"VelostranVuvi\\AdminQz";
  return join(join(local, L"VelostranVuvi"), L"AdminQz");
}

}  // namespace vv::files
