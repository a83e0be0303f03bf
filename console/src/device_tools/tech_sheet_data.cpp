/*
 * Turns one device's server record and notes into the text of a sheet in two stages.
 * tech_sheet_thread makes the requests and packs both replies under "d" and "n"; tech_sheet_text
 * later unpacks that object, so the two keys must stay the same in both. In between, sheet_values
 * reads the record and sheet_notes reads the notes, and neither makes a request. Parts that are
 * absent or of the wrong type become null, empty or zero values instead of stopping the sheet.
 */
#include "device_tools/tech_sheet_data.h"

#include "api/request_path.h"
#include "checks/settings_snapshot.h"
#include "device_tools/record_rows.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {

using json = nlohmann::json;

api::ApiResult tech_sheet_thread(api::Client client, std::string device_id) {
  Result<std::string> device_path = api::id_path("/api/devices/{id}", device_id);
  // Without a device record there is no sheet, so a failed path or device request ends the work
  // before the notes are asked for.
  if (!device_path) return std::move(device_path).error();
  api::ApiResult device = api::request(client, "GET", device_path.value());
  if (!device) return device;
  json out = json::object();
  out["d"] = std::move(device).value();
  Result<std::string> notes_path = api::id_path("/api/devices/{id}/notes", device_id);
  // A path that could not be built is wrapped as a failed reply, so one test on the next line
  // covers both kinds of failure and turns them into null.
  api::ApiResult notes = notes_path ? api::request(client, "GET", notes_path.value()) : api::ApiResult(notes_path.error());
  out["n"] = notes ? std::move(notes).value() : json(nullptr);
  return out;
}

// Keeps the reply's order and gives one output note for each list element, even one that is not an
// object.
std::vector<checks::SheetNote> sheet_notes(const json& reply, const SnapshotReader& read_snapshot) {
  const json* list = nullptr;
  if (reply.is_array())
    list = &reply;
  else if (reply.is_object() && reply.contains("items") && reply["items"].is_array())
    list = &reply["items"];
  std::vector<checks::SheetNote> out;
  if (!list) return out;
  for (const json& n : *list) {
    checks::SheetNote note;
    if (!n.is_object()) {
      // Still a note of the list: no text, no time, no author.
      note.time_text = format_local_time(0);
      out.push_back(std::move(note));
      continue;
    }
    if (n.contains("text") && n["text"].is_string()) note.text = n["text"].get<std::string>();
    // A missing or unreadable time leaves 0, and the text is then formatted from that 0 like any
    // other time.
    if (n.contains("createdAt") && n["createdAt"].is_string())
      note.time = parse_iso_time(n["createdAt"].get_ref<const std::string&>()).value_or(0);
    note.time_text = format_local_time(note.time);
    if (n.contains("authorName") && n["authorName"].is_string()) note.author = n["authorName"].get<std::string>();
    // The reader may be an empty function, and calling one would throw, hence the test.
    if (read_snapshot) note.snapshot = read_snapshot(note.text);
    out.push_back(std::move(note));
  }
  return out;
}

checks::TechSheetValues sheet_values(const json& d) {
  static const json no_summary;
  // The fallback is a null value when the record is no object or has no summary, so the reference
  // below stays valid in each case.
  const auto summary = d.is_object() ? d.find("summary") : d.end();
  const json& fallback = d.is_object() && summary != d.end() ? *summary : no_summary;
  const auto field = [&](std::string_view key) { return json_field_text(d, fallback, key); };
  checks::TechSheetValues v;
  v.display_name = field("displayName");
  v.customer = field("customerName");
  v.state = compare_row(d, "state");
  v.last_seen = field("lastSeenAt");
  v.hardware = compare_row(d, "hw");
  v.serial = field("serialNumber");
  // "( jeder)" would stand for a processor the record does not describe.
  if (!field("cpuModel").empty() || !field("cpuCores").empty()) v.cpu = compare_row(d, "cpu");
  v.ram = compare_row(d, "ram");
  v.disks = compare_row(d, "disks");
  v.os = compare_row(d, "os");
  v.architecture = field("architecture");
  v.agent = field("agentVersion");
  v.update_channel = field("updateChannel");
  v.uptime = compare_row(d, "uptime");
  v.reboot = field("pendingReboot");
  v.local_ip = field("localIp");
  v.public_ip = field("publicIp");
  v.mac = field("primaryMac");
  return v;
}

std::string tech_sheet_text(const json& data, std::string_view now_text) {
  static const json none;
  // Indexing a const JSON object with an absent key is undefined, so contains has to come first.
  const json& record = data.is_object() && data.contains("d") ? data["d"] : none;
  const json& notes = data.is_object() && data.contains("n") ? data["n"] : none;
  const auto read_snapshot = [](std::string_view text) -> std::optional<checks::SnapshotSections> {
    std::optional<checks::Snapshot> snap = checks::parse_snapshot(text);
    if (!snap) return std::nullopt;
    return std::move(snap->sections);
  };
  return checks::build_tech_sheet(sheet_values(record), sheet_notes(notes, read_snapshot), now_text);
}

}  // namespace vv::device_tools
