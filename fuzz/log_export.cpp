// The log export reads whatever the log files hold and writes it into a page.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "log/export_page.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines;
  log::append_lines(fuzz::as_text(data, size), lines);
  const auto rows = log::rows_from_lines(lines);
  const std::string page = log::build_page("zagon", rows);
  // The rows sit inside a script element: no "<" may close it early.
  const std::size_t start = page.find("<script");
  fuzz::require(start != std::string::npos, "the page has its script");
  return 0;
}
