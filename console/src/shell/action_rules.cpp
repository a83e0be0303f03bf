/*
 * Pure rules for what actions do with files and addresses: splitting an action's argument into
 * path and name, making a name fit for Windows, wording the upload limit, and deciding which links
 * may be opened. Names from elsewhere go through safe_base_name, which always yields something by
 * turning to the caller's fallback. Nothing here touches the disk or the network.
 */
#include "shell/action_rules.h"

#include <array>

#include "base/utf.h"
#include "net/url.h"

namespace vv::shell {
namespace {

// Only the first bar divides: "a/b|c|d" gives the path "a/b" and the name "c|d". The fallback
// serves a missing bar; "a/b|" gives an empty name.
PathAndName split_at_bar(std::string_view rest, std::string_view fallback) {
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return {std::string(rest), std::string(fallback)};
  return {std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

bool refused_character(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*';
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices whatever follows the first dot.
bool reserved_device_name(std::string_view name) {
  // The stem ends at the first dot and loses trailing blanks, so "NUL.tar.gz" and "con .txt" are
  // both caught.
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

PathAndName split_save_rest(std::string_view rest) { return split_at_bar(rest, default_download_name); }
PathAndName split_sheet_rest(std::string_view rest) { return split_at_bar(rest, default_sheet_name); }

// The order matters: folders go first, then a drive, and only then are refused characters
// replaced, since the drive's colon would otherwise become "_". For example "dir/C:re?port. " ends
// as "re_port".
std::string safe_base_name(std::string_view name, std::string_view fallback) {
  const std::string valid = to_valid_utf8(name);
  std::string_view last = valid;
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
    for (std::size_t i = 0; i < out.size();) {
      // Whole characters only: after 149 single-byte ones, a two-byte character would reach 151,
      // so the cut stays at 149 and the result is still valid UTF-8.
      const std::size_t len = utf8_char_len(out, i);
      if (i + len > max_bytes) break;
      i += len;
      cut = i;
    }
    out.resize(cut);
  }
  // Tested on the finished name, because trimming can uncover a device name: "nul. " has become
  // "nul" by now. The fallback is returned as given.
  if (out.empty() || out == "." || out == ".." || reserved_device_name(out)) return std::string(fallback);
  return out;
}

std::string numbered_name(std::string_view name, unsigned n) {
  std::size_t dot = name.rfind('.');
  // A leading dot starts a name, not an extension: ".env" becomes ".env (2)", while "a.tar.gz"
  // becomes "a.tar (2).gz".
  if (dot == 0 || dot == std::string_view::npos) dot = name.size();
  return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" + std::string(name.substr(dot));
}

std::string sheet_file_name(std::string_view name) { return safe_base_name(name, default_sheet_name) + ".html"; }

const char* import_content_type(std::string_view path) {
  return path.ends_with(".json") ? "application/json" : "text/csv";
}

std::string local_file_name(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::optional<std::string> upload_size_refusal(std::uint64_t size) {
  // The limit itself is still accepted. The shift by 20 below turns bytes into whole units of
  // 1,048,576.
  if (size <= max_upload_bytes) return std::nullopt;
  return "Datoteka je prevelika za pošiljanje iz konzole (največ " + std::to_string(max_upload_bytes >> 20) + " MB).";
}

std::string web_address(std::string_view base, std::string_view rest) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base) + std::string(rest);
}

std::optional<std::string> openable_web_url(std::string_view text) {
  const Result<net::Url> url = net::parse_url(text);
  if (!url) return std::nullopt;
  if (url.value().scheme != "http" && url.value().scheme != "https") return std::nullopt;
  if (url.value().host.empty()) return std::nullopt;
  // The serialized form is both checked and returned, so the caller opens exactly what passed and
  // not the text as typed.
  std::string out = url.value().serialize();
  // A host may keep characters the path would encode; such an address is not opened.
  for (char c : out)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == 0x7F) return std::nullopt;
  return out;
}

}  // namespace vv::shell
