// The device reports of the checks tab: the printer inventory a device prints
// (rebuilt before it is stored) and the quality and printer reports the
// server keeps, turned into status lines. None may fail on any input; the
// rebuilt inventory holds only its listed keys, bounded.
#include <string>

#include "base/json_text.h"
#include "checks/report_lines.h"
#include "device_tools/printer_inventory.h"
#include "fuzz_input.h"

using namespace vv;
using json = nlohmann::json;

namespace {

std::string fixed_time(const json& record, std::string_view key) {
  return record.is_object() && record.contains(std::string(key)) ? "t" : "Čas ni znan";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (Result<json> inventory = device_tools::read_printer_inventory(text); inventory.ok()) {
    const json& list = inventory.value()["printers"];
    fuzz::require(inventory.value().size() == 1 && list.is_array(), "one member, a list");
    fuzz::require(list.size() <= device_tools::max_inventory_printers, "at most 64 printers");
    for (const json& p : list) {
      fuzz::require(p.size() == 10, "the ten listed keys");
      for (const auto& [key, value] : p.items())
        if (value.is_string())
          fuzz::require(value.get_ref<const std::string&>().size() <= device_tools::max_inventory_text_bytes,
                        "bounded texts");
    }
    (void)inventory.value().dump();
  }
  const std::optional<json> report = parse_json_or_none(text);
  if (!report) return 0;
  const std::vector<checks::ScriptFinding> quality = checks::quality_lines(*report, fixed_time);
  for (const checks::ScriptFinding& f : quality)
    fuzz::require(f.level != checks::FindingLevel::Napaka, "no error level in the quality lines");
  const std::vector<checks::ScriptFinding> printers = checks::printer_lines(*report, fixed_time);
  fuzz::require(!printers.empty(), "always a line for the printers");
  fuzz::require(printers.size() != 1 || printers[0].title == "Še ni posnetka", "a snapshot has a second line");
  return 0;
}
