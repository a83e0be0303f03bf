// Action replies shown in the result dialog: any JSON reply the server sends
// for an action marked to show its result, read as the client reads replies.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/json_text.h"
#include "fuzz_input.h"
#include "present/result_dialog.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string label = in.ConsumeRandomLengthString(40);
  const std::string body = in.ConsumeRemainingBytesAsString();
  const std::optional<nlohmann::json> reply = parse_json_or_none(body);
  if (!reply) return 0;
  const kit::Dialog d = present::action_result_text(label, *reply);
  fuzz::require(d.title == label, "the dialog is titled with the action's label");
  if (d.table) {
    fuzz::require(d.table->columns.size() <= 8, "at most eight columns");
    for (const auto& row : d.table->rows)
      fuzz::require(row.size() == d.table->columns.size(), "every row has a cell per column");
  } else {
    fuzz::require(!d.text.empty(), "a reply without a table has a text");
  }
  return 0;
}
