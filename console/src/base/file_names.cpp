/*
 * Turns a foreign name into a single usable file name, and numbers a name to tell it from others.
 * safe_base_name first cuts away folders and drive, then replaces refused characters, trims,
 * shortens, and last checks whether the result is still usable. That order matters, since each
 * later step works on what the earlier ones left.
 */
#include "base/file_names.h"

#include <array>

#include "base/utf.h"

namespace vv::files {
namespace {

bool refused_character(unsigned char c) {
  // Bytes of 0x80 and above pass, so multi-byte UTF-8 characters stay whole.
  return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*' ||
         c == '/' || c == '\\';
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever follows the first dot.
bool reserved_device_name(std::string_view name) {
  // Without a dot, find gives npos and the whole name is the stem. Blanks before the dot are
  // dropped as well, so "CON .txt" is compared as "con".
  std::string stem = ascii_lower(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static constexpr std::array<std::string_view, 4> plain{"con", "prn", "aux", "nul"};
  for (std::string_view p : plain)
    if (stem == p) return true;
  if (stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '1' && stem[3] <= '9')
    return true;
  // The superscript digits ¹ ² ³ count as well.
  if ((stem.starts_with("com") || stem.starts_with("lpt")) &&
      (stem.substr(3) == "\xC2\xB9" || stem.substr(3) == "\xC2\xB2" || stem.substr(3) == "\xC2\xB3"))
    return true;
  return false;
}

}  // namespace

std::string safe_base_name(std::string_view name, std::string_view fallback) {
  const std::string valid = to_valid_utf8(name);
  std::string_view last = valid;
  // Separators are cut here, before the replacement below would turn them into "_": "..\..\a.txt"
  // becomes "a.txt", not ".._.._a.txt".
  if (const std::size_t sep = last.find_last_of("/\\"); sep != std::string_view::npos) last = last.substr(sep + 1);
  // A drive ("C:name") is no part of a file name.
  if (last.size() >= 2 && last[1] == ':' &&
      ((last[0] >= 'a' && last[0] <= 'z') || (last[0] >= 'A' && last[0] <= 'Z')))
    last = last.substr(2);
  std::string out;
  out.reserve(last.size());
  for (char c : last) out.push_back(refused_character(static_cast<unsigned char>(c)) ? '_' : c);
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  std::size_t lead = 0;
  while (lead < out.size() && out[lead] == ' ') ++lead;
  out.erase(0, lead);
  // Windows paths stay well below MAX_PATH with the folder in front.
  constexpr std::size_t max_bytes = 150;
  if (out.size() > max_bytes) {
    std::size_t cut = 0;
    // Steps by whole characters so that none is split: a two-byte character starting at byte 149
    // would end at 151, so the cut stays at 149.
    for (std::size_t i = 0; i < out.size();) {
      const std::size_t len = utf8_char_len(out, i);
      if (i + len > max_bytes) break;
      i += len;
      cut = i;
    }
    out.resize(cut);
  }
  if (out.empty() || out == "." || out == ".." || reserved_device_name(out)) return std::string(fallback);
  return out;
}

std::string numbered_name(std::string_view name, unsigned n) {
  std::size_t dot = name.rfind('.');
  // A leading dot or no dot at all puts the number at the end: "a.tar.gz" with 2 gives "a.tar
  // (2).gz", ".env" gives ".env (2)".
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

}  // namespace vv::files
