// The log export reads whatever the log files hold and writes it into a page.
// The first line of the input stands for the information line, the rest for
// the log files.
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "log/export_page.h"

using namespace vv;

namespace {

// Occurrences of an ASCII needle, ignoring case as the HTML parser does.
std::size_t count_ignoring_case(std::string_view hay, std::string_view needle) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  std::size_t n = 0;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) ++n;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::as_text(data, size);
  const std::size_t cut = input.find('\n');
  const std::string_view info = cut == std::string_view::npos ? input : input.substr(0, cut);
  const std::string_view files = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
  std::vector<std::string> lines;
  log::append_lines(files, lines);
  const auto rows = log::rows_from_lines(lines);
  const std::string page = log::build_page(info, rows);
  // The rows and the information line sit inside the template's script
  // element: whatever the log holds, the page has exactly the template's
  // script tags and comment openers, so no log text ends the script early
  // or switches the parser into another state.
  for (const std::string_view tag : {"</script", "<script", "<!--"})
    fuzz::require(count_ignoring_case(page, tag) == count_ignoring_case(log::html_template, tag),
                  "no log text opens or closes a script or comment in the page");
  return 0;
}
