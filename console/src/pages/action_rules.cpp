/*
 * Splits the text of special action paths into parts and names, refuses oversized uploads, and
 * lets through just those web addresses that parse as http or https with a host. Everything works
 * on its arguments alone, so there is no shared state and no required order of calls.
 */
#include "pages/action_rules.h"

#include "base/utf.h"
#include "net/url.h"

namespace vv::pages {
namespace {

PathAndName split_at_bar(std::string_view rest, std::string_view fallback) {
  // The first bar decides, so "a|b|c" gives "a" and "b|c". The fallback stands in for a missing
  // bar only: "a|" yields an empty name.
  const std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return {std::string(rest), std::string(fallback)};
  return {std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

}  // namespace

PathAndName split_save_rest(std::string_view rest) { return split_at_bar(rest, default_download_name); }
PathAndName split_sheet_rest(std::string_view rest) { return split_at_bar(rest, default_sheet_name); }

std::string sheet_file_name(std::string_view name) { return safe_base_name(name, default_sheet_name) + ".html"; }

const char* import_content_type(std::string_view path) {
  return path.ends_with(".json") ? "application/json" : "text/csv";
}

std::string local_file_name(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::optional<std::string> upload_size_refusal(std::uint64_t size) {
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
  // The check below runs on the serialised text that is returned, not on the input, so what was
  // tested is what gets opened.
  std::string out = url.value().serialize();
  // A host may keep characters the path would encode; such an address is not opened.
  for (char c : out)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '"' || c == 0x7F) return std::nullopt;
  return out;
}

}  // namespace vv::pages
