#pragma once
// Small file helpers on wide paths. Writers go through a temporary name in the
// same folder and a rename, so a crash never leaves a torn file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vv::files {

std::wstring join(std::wstring_view dir, std::wstring_view name);
std::wstring parent(std::wstring_view path);

bool exists(const std::wstring& path);
std::optional<std::uint64_t> size_of(const std::wstring& path);

// Creates the folder with any missing parents; true when it exists afterwards.
bool create_dirs(const std::wstring& path);

Result<std::string> read_all(const std::wstring& path);
Status write_all(const std::wstring& path, std::string_view data);
// Writes tmp (created or truncated), then renames it over target.
Status write_replace(const std::wstring& target, const std::wstring& tmp, std::string_view data);
Status rename_replace(const std::wstring& from, const std::wstring& to);
Status remove(const std::wstring& path);

// "0x" and eight lower-case hex digits.
std::string hex_code(std::uint32_t code);
// The system's message for a Win32 error, trimmed.
std::string system_message(std::uint32_t code);
// A failed system step: "what (0x…: the system's text)" with the code kept.
Error code_error(std::uint32_t code, std::string_view what);
// code_error of GetLastError(), with a full stop.
Error last_error(std::string_view what);

std::wstring temp_dir();
// The running program file; empty when it cannot be determined.
std::wstring program_path();
// The path with its extension (after the last dot of the last part) replaced.
std::wstring with_extension(std::wstring_view path, std::wstring_view ext);
// Deletes the folder and everything in it; links inside are deleted as links,
// never followed. A failure leaves the rest in place.
Status remove_tree(const std::wstring& path);
std::wstring env(const wchar_t* name, bool* present = nullptr);
// The program's data folder: RUVEDIRADORUZ_ADMIN_DATA, else VelostranVuvi\AdminQz in
// the local application data folder. The log needs it below the settings.
std::wstring data_folder();

}  // namespace vv::files
