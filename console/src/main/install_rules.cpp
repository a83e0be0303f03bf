/*
 * Decides questions of installation from text alone: whether a path is absolute, whether a file
 * name is that of a download, which mutex belongs to a data folder and whether an installed copy
 * is newer. Output that does not parse, or has no version string, counts as not newer.
 */
#include "main/install_rules.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/hash.h"
#include "base/json_text.h"
#include "base/utf.h"
#include "update/version.h"

namespace vv::main {

bool is_absolute_windows_path(std::wstring_view p) {
  const auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  // The separator is required because "C:file" is relative to the current folder of drive C.
  if (p.size() >= 3 && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')) && p[1] == L':' && sep(p[2]))
    return true;
  // UNC, verbatim and device prefixes all begin with two separators.
  return p.size() >= 2 && sep(p[0]) && sep(p[1]);
}

bool is_downloaded_copy_name(std::wstring_view file_name) {
  const std::string name = ascii_lower(narrow(file_name));
  // Only the start and end are checked, so a browser's "(1)" before ".exe" still matches.
  if (name.size() < 20 || !name.ends_with(".exe")) return false;
  // The download carries the product name; older downloads used the former one.
  return name.starts_with("velostranvuvireriziv") || name.starts_with("velostrandeskreriziv");
}

std::wstring instance_mutex_name(std::wstring_view data_dir) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(fnv1a64(narrow(data_dir))));
  return L"Local\\VelostranVuviQzConsole-" + widen(hex);
}

std::optional<std::string> newer_installed_version(std::string_view output) {
  const auto info = parse_json_or_none(output);
  if (!info || !info->is_object()) return std::nullopt;
  const auto it = info->find("version");
  if (it == info->end() || !it->is_string()) return std::nullopt;
  std::string version = it->get<std::string>();
  if (!update::is_newer(version)) return std::nullopt;
  return version;
}

}  // namespace vv::main
