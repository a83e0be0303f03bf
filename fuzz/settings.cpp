// settings.json as read at start: anything in the file gives settings, and
// what is saved reads back the same.
#include "fuzz_input.h"
#include "settings/settings.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const settings::Settings s = settings::from_json_text(fuzz::as_text(data, size), "https://privzeto.invalid");
  const std::string saved = settings::to_json_text(s);
  const std::string again = settings::to_json_text(settings::from_json_text(saved, "https://drugo.invalid"));
  fuzz::require(saved == again, "saved settings read back the same");
  return 0;
}
