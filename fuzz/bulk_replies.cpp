// Replies of POST "/api/devices/bulk" turned into the toast, and the body
// built from typed tags and the selected ids.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/json_text.h"
#include "fuzz_input.h"
#include "fleet/bulk_actions.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string typed = in.ConsumeRandomLengthString(64);
  std::vector<std::string> ids;
  // Up to four ids, which may be empty or repeated.
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n) ids.push_back(in.ConsumeRandomLengthString(16));
  // The reply takes all that is left, so it has to be read after the tags and the ids.
  const std::string body = in.ConsumeRemainingBytesAsString();
  // Bytes that are not JSON skip only this check; the tags and the body below are still tested.
  if (const std::optional<nlohmann::json> reply = parse_json_or_none(body)) {
    const auto [all_done, text] = fleet::bulk_result_text(*reply);
    fuzz::require(!text.empty(), "a bulk reply always says something");
    (void)all_done;
  }
  for (const std::string& tag : fleet::bulk_tags(typed)) {
    fuzz::require(!tag.empty(), "no empty tag");
    fuzz::require(tag.find_first_of(" \t\r\n") == std::string::npos, "a tag holds no blank");
  }
  for (const char* word : {"addTags", "removeTags", "assignCustomer", "restart"}) {
    // The ids must come back in order, with empty and repeated ones kept, for every action word.
    // The comparison is between JSON values and not dumped text, because dump() throws on invalid
    // UTF-8, which random ids can hold.
    const nlohmann::json sent = fleet::build_bulk_body(word, ids, typed);
    fuzz::require(sent["deviceIds"] == nlohmann::json(ids), "the body names exactly the selected devices");
  }
  return 0;
}
