// The one JSON entry for text from outside: nesting limit, then the parser.
#include "base/json_text.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto value = parse_json(text);
  if (!value) return 0;
  fuzz::require(json_depth_ok(text), "only texts within the limit parse");
  const std::string dumped = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto again = parse_json(dumped);
  fuzz::require(again.ok(), "a parsed value dumps to JSON that parses");
  return 0;
}
