// The KX_TEST_SCRIPT hook's text: its steps, each step's verb and argument,
// step numbers and the gallery's page names. Whatever the variable holds, the
// steps join back into the script and the names stay plain.
#include <string>

#include "base/utf.h"
#include "fuzz_input.h"
#include "shell/test_script.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script = fuzz::as_text(data, size);
  const auto steps = shell::split_test_script(script);
  std::string joined;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (i) joined += ';';
    joined += steps[i];
    const shell::TestCommand c = shell::split_test_command(steps[i]);
    const bool has_colon = steps[i].find(':') != std::string::npos;
    const std::string again = std::string(c.verb) + (has_colon ? ":" + std::string(c.argument) : std::string());
    fuzz::require(again == steps[i], "a step is its verb and its argument");
    fuzz::require(c.verb.find(':') == std::string_view::npos, "a verb holds no colon");
    if (const auto n = shell::parse_step_number(c.argument))
      fuzz::require(shell::parse_step_number(std::to_string(*n)) == n, "a step number reads back");
  }
  fuzz::require(joined == script, "the steps join back into the script");

  const std::string name = shell::gallery_page_name(script);
  fuzz::require(!is_valid_utf8(script) || is_valid_utf8(name), "a page name of text stays text");
  for (const char ch : name) fuzz::require(ch < 'A' || ch > 'Z', "a page name is in lower case");
  return 0;
}
