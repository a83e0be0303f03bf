// The settings snapshot note from any text: the reader never fails loudly, and
// what it read writes back within the budget and reads the same a second time.
// A JSON input is also read as a notes reply for the newest snapshot.
#include <string>

#include "checks/settings_snapshot.h"
#include "device_tools/time_helpers.h"
#include "fuzz_input.h"
#include "kit/text_edit.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  if (const std::optional<checks::Snapshot> snap = checks::parse_snapshot(text)) {
    fuzz::require(text.starts_with(checks::snapshot_mark), "only marked texts");
    for (const auto& [name, items] : snap->sections) {
      fuzz::require(name.find('\t') == std::string::npos && name.find('\n') == std::string::npos, "one name");
      for (const std::string& item : items) fuzz::require(item.find('\n') == std::string::npos, "one line");
    }
    const std::string written = checks::write_snapshot(snap->sections, "PC", "1. 1. 2026 08:00");
    const std::optional<checks::Snapshot> once = checks::parse_snapshot(written);
    fuzz::require(once.has_value(), "the writer writes a snapshot");
    std::size_t body = 0;
    for (const auto& [name, items] : once->sections)
      for (const std::string& item : items) body += kit::char_count(name) + kit::char_count(item) + 2;
    fuzz::require(body <= checks::snapshot_body_chars, "within the budget");
    for (const auto& [name, items] : snap->sections)
      fuzz::require(items.empty() || once->sections.contains(name) || once->cut.contains(name), "kept or named");
    // One carriage return before a line feed is dropped, so an item ending in one (only the text's last
    // line can leave it there) loses it when written; items hold no line break by the format's rule.
    bool trailing_cr = false;
    for (const auto& [name, items] : once->sections)
      for (const std::string& item : items) trailing_cr = trailing_cr || item.ends_with('\r');
    const std::string again = checks::write_snapshot(once->sections, "PC", "1. 1. 2026 08:00");
    const std::optional<checks::Snapshot> twice = checks::parse_snapshot(again);
    fuzz::require(twice.has_value(), "written twice, still a snapshot");
    fuzz::require(trailing_cr || twice->sections == once->sections, "stable after one pass");
  }
  if (nlohmann::json::accept(text)) {
    const nlohmann::json notes = nlohmann::json::parse(text);
    (void)checks::newest_snapshot_note(notes, &device_tools::parse_iso_time);
  }
  return 0;
}
