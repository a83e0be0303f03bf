/*
 * Turns facts about the process and the machine into text: it picks certain variable names out of
 * environment entries and formats the banner, version and memory lines. The functions share no
 * state and ask the system for nothing; they work from their arguments and compiled-in constants.
 */
#include "main/startup_facts.h"

#include "base/utf.h"

namespace vv::main {

std::vector<std::string> test_variable_names(const std::vector<std::wstring>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) {
    // Names of hidden per-drive entries start with '='; the name ends at the next '='.
    const auto eq = entry.find(L'=', 1);
    // For "=C:=C:\dir" the search from index 1 gives the name "=C:"; an entry without '=' is taken
    // whole as a name.
    const std::wstring_view name = std::wstring_view(entry).substr(0, eq == std::wstring::npos ? entry.size() : eq);
    bool valid = true;
    for (std::size_t i = 0; i < name.size(); ++i) {
      const wchar_t c = name[i];
      // A high surrogate with a low one after it is a valid pair and is stepped over; a lone half
      // drops the whole name.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) {
        ++i;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        valid = false;
        break;
      }
    }
    if (!valid) continue;
    if (name.starts_with(L"KX_") || name == L"RUVEDIRADORUZ_ADMIN_DATA") names.push_back(narrow(name));
  }
  return names;
}

std::string banner_line() {
  std::string rule;
  for (int i = 0; i < 32; ++i) rule += "─";
  return rule + " nov zagon " + rule;
}

std::string version_line(std::uint32_t pid, std::size_t arg_count) {
  return "reriziv " + std::string(program_version) + " (" + architecture + ") " + build_kind + ", pid " + std::to_string(pid) +
         ", število argumentov " + std::to_string(arg_count);
}

std::string memory_line(std::uint64_t total_bytes, std::uint64_t free_bytes) {
  // Integer division rounds down: 1572864 bytes print as 1 MB.
  return "pomnilnik " + std::to_string(total_bytes / 1048576) + " MB, prosto " + std::to_string(free_bytes / 1048576) +
         " MB";
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

}  // namespace vv::main
