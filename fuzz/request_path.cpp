// Placeholders of request paths filled with values from server rows: the
// first line is the path, the rest the row as JSON. A filled path never gains a
// segment, a query or a fragment from a value.
#include <algorithm>
#include <string>

#include "api/request_path.h"
#include "base/json_text.h"
#include "fuzz_input.h"
#include "pages/action_path.h"

using namespace vv;

namespace {

std::size_t count_of(std::string_view text, char c) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), c)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::size_t line = text.find('\n');
  const std::string_view pattern = text.substr(0, line);
  const std::string_view rest = line == std::string_view::npos ? std::string_view() : text.substr(line + 1);
  const nlohmann::json row = parse_json_or_none(rest).value_or(nlohmann::json(rest.substr(0, 64)));

  // Every placeholder takes the same raw text, whatever its name.
  const auto any = [&](std::string_view) -> std::optional<std::string> { return std::string(rest.substr(0, 64)); };
  if (auto filled = api::fill_path(pattern, any)) {
    for (char c : {'/', '?', '#', '|'})
      fuzz::require(count_of(*filled, c) == count_of(pattern, c), "a value stays inside its segment");
  }
  (void)api::fill_path(pattern, any, api::PathFill::Text);

  const std::optional<std::string> device = rest.empty() ? std::nullopt : std::optional<std::string>(std::string(rest.substr(0, 8)));
  if (auto filled = pages::fill_placeholders(pattern, device, row)) {
    for (char c : {'/', '?', '#'})
      fuzz::require(count_of(*filled, c) == count_of(pattern, c), "a row value stays inside its segment");
  }
  return 0;
}
