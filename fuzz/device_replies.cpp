// The device page's reading of the agent's answers and of the device record:
// folder listings, places, diagnostics, script output, the preview's picture
// and time, the overview's state and card lines. None may fail on any JSON;
// a listing comes out in display order and a script's output keeps its text.
#include <algorithm>
#include <string>

#include "api/errors.h"
#include "device/file_listing.h"
#include "device/preview_bytes.h"
#include "device/record_texts.h"
#include "device/tab_texts.h"
#include "fuzz_input.h"
#include "present/time_text.h"

using namespace vv;
using json = nlohmann::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  api::ApiResult reply = api::reply_json(fuzz::as_text(data, size));
  if (!reply.ok()) return 0;
  const json& v = reply.value();

  const device::FolderListing listing = device::read_folder_listing(v);
  fuzz::require(std::is_sorted(listing.entries.begin(), listing.entries.end(), device::compare_file_entries),
                "entries in display order");
  for (const json& e : listing.entries) {
    (void)device::entry_size_text(e);
    const std::string modified = device::entry_modified_text(e);
    fuzz::require(modified.find('T') == std::string::npos, "no capital T in a time");
  }
  const std::vector<device::FilePlace> places = device::read_file_places(v, v);
  fuzz::require(places.size() == (v.is_array() ? 2 * v.size() : 0), "one place per element of each reply");

  const device::DiagnosticsView diag = device::read_diagnostics(v);
  fuzz::require(!diag.error || diag.rows.empty(), "an error shows alone");

  const std::string output = device::script_output_text(reply);
  if (const std::string* text = v.is_object() && v.contains("output") && v["output"].is_string()
                                    ? &v["output"].get_ref<const std::string&>()
                                    : nullptr)
    fuzz::require(output.starts_with(*text), "the output comes first, as it is");
  fuzz::require(output.find("[izhodna koda ") != std::string::npos, "the bracket line is always there");

  if (const auto bytes = device::thumbnail_bytes(v))
    fuzz::require(bytes->size() <= device::max_thumbnail_base64 / 4 * 3, "a bounded picture");
  fuzz::require(device::preview_time_text(v).size() <= 8, "at most hh:mm:ss");

  for (std::int64_t now : {std::int64_t{0}, std::int64_t{1772791200}, present::latest_clock_seconds}) {
    (void)device::decide_state(v, now);
    (void)device::state_lines(v, now);
  }
  (void)device::hardware_lines(v);
  (void)device::wake_lines(v);
  (void)device::agent_lines(v, v);
  (void)device::is_technician_workstation(v);
  (void)device::percent_value_text(v, "cpu");
  (void)device::network_value_text(v);
  (void)device::temperature_text(v);
  return 0;
}
