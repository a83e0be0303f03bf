/*
 * Turns the server's JSON records into the texts, counts and rows of the dashboard; it neither
 * draws nor sends requests. One path collects red and amber issues from the summary and condenses
 * them into a headline. The other turns devices, alerts and failed jobs into triage rows, ordered
 * by level. Results depend on the arguments alone: the current time is passed in, and the search
 * for unhealthy devices keeps its position in the caller's variable.
 */
#include "fleet/dashboard_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "records/device_records.h"
#include "present/time_text.h"
#include "present/value_text.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;


// Returns a reference into the summary or to a shared empty array, so callers can loop without a
// null check. The reference must not outlive the summary.
const json& components_of(const DashboardSummary& summary) {
  static const json none = json::array();
  const json* health = json_field(summary, "health");
  if (!health || !health->is_object()) return none;
  const json* list = json_field(*health, "components");
  return list && list->is_array() ? *list : none;
}

bool failed_backup(const json& backup) {
  const std::string status = json_field_text(backup, "status");
  return status == "Failed" || status == "Corrupted";
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

std::string device_name(const json& r) {
  std::string name = json_field_text(r, "displayName");
  if (name.empty()) name = json_field_text(r, "hostname");
  return name;
}

// Ignores ASCII case, so "Awaiting-Approval" counts as well; entries that are no strings are
// skipped.
bool awaiting_approval(const json& r) {
  const json* tags = json_field(r, "tags");
  if (!tags || !tags->is_array()) return false;
  for (const json& t : *tags)
    if (t.is_string() && ascii_lower(t.get_ref<const std::string&>()) == "awaiting-approval") return true;
  return false;
}

// Adds the rows of one device. An archived device or one without an id gives none, and a disabled
// one gives at most the approval row. For the others the connection, reboot and disk checks are
// independent, so a single device can yield three rows.
void device_triage(const json& r, std::int64_t now, std::vector<TriageRow>& out) {
  const json* archived = json_field(r, "archivedAt");
  // A JSON null means the same as an absent field: not archived.
  if (archived && !archived->is_null()) return;
  const std::string id = json_field_text(r, "id");
  if (id.empty()) return;
  const std::string name = device_name(r);
  const std::string customer = json_field_text(r, "customerName");
  const std::string label = customer.empty() ? name : name + " (" + customer + ")";
  if (records::device_flag(r, "isDisabled")) {
    if (awaiting_approval(r))
      out.push_back({label + ": čaka odobritev", "Nov računalnik; dokler ga ne odobrite, se nanj ni mogoče povezati", id,
                     label, TriageAction::Decide, 2});
    // Leaves before the remaining checks, so a disabled device is not also listed as offline or
    // full.
    return;
  }
  if (!records::device_online(r)) {
    // Without a readable time of last contact there is no offline row, as the time away cannot be
    // worked out.
    if (const auto seen = present::parse_rfc3339(json_field_text(r, "lastSeenAt"))) {
      const std::int64_t away = now - *seen;
      // The limit itself gives no row yet. Days are cut, not rounded: 200,000 seconds away reads
      // as 2 days. The row has level 1 below offline_level2_from_s and level 2 from that value on.
      if (away > offline_row_after_s)
        out.push_back({label + ": brez povezave", "Nazadnje na zvezi pred " + std::to_string(away / 86'400) + " dnevi",
                       id, label, TriageAction::OpenDevice, away < offline_level2_from_s ? 1 : 2});
    }
  }
  if (records::device_flag(r, "pendingReboot"))
    out.push_back({label + ": čaka ponovni zagon", "Posodobitve se dokončajo po ponovnem zagonu (na strani naprave)", id,
                   label, TriageAction::OpenDevice, 0});
  // The row starts at exactly 90 with level 2 and rises to level 3 at 97.
  if (const auto disk = records::device_number(r, "diskPercent"); disk && *disk >= 90)
    out.push_back({label + ": disk skoraj poln", "Zasedeno " + present::whole_text(*disk) + " %", id, label,
                   TriageAction::OpenDevice, *disk >= 97 ? 3 : 2});
}

}  // namespace

// An absent count reads as 0, which the issue checks below treat as nothing to report.
std::int64_t summary_count(const DashboardSummary& summary, std::string_view key) {
  return json_field_whole(summary, key).value_or(0);
}

std::string component_caption(const json& component) {
  const json* name = json_field(component, "name");
  if (!name || !name->is_string()) return {};
  const std::string& n = name->get_ref<const std::string&>();
  if (n == "Storage") return "Prostor na disku";
  if (n == "Backups") return "Varnostne kopije";
  if (n == "Database") return "Podatkovna baza";
  if (n == "Webhooks") return "Obvestila (webhooki)";
  if (n == "Wake-on-LAN") return "Prebujanje (Wake-on-LAN)";
  // Names without a translation are shown as the server sent them.
  return n;
}

// The memory part is left out when the value is missing, no number or not positive; the two
// connection counts are written in either case.
std::string server_health_line(const json& health) {
  std::string memory;
  if (const json* b = json_field(health, "workingSetBytes"); b && b->is_number()) {
    const double bytes = b->get<double>();
    if (bytes > 0) {
      // Bytes become binary megabytes, and from 1024 of them gigabytes: 1,610,612,736 bytes are
      // 1536 MB and read "1,5 GB", while 524,288,000 bytes read "500,0 MB".
      const double mb = bytes / 1048576.0;
      char size[48];
      if (mb >= 1024) std::snprintf(size, sizeof size, "%.1f GB", mb / 1024);
      else std::snprintf(size, sizeof size, "%.1f MB", mb);
      std::string text = size;
      // Swaps the decimal point for the comma used in Slovenian.
      for (char& c : text)
        if (c == '.') c = ',';
      memory = "Pomnilnik " + text + " · ";
    }
  }
  return memory + "povezanih računalnikov " + std::to_string(summary_count(health, "connectedAgents")) + " · konzol " +
         std::to_string(summary_count(health, "connectedAdmins"));
}

// The order of the checks is the order of the texts in the headline, which has room for only a
// few, so moving a check changes what users get to see.
DashboardIssues dashboard_issues(const DashboardSummary& s) {
  DashboardIssues out;
  const json& components = components_of(s);
  if (const auto n = summary_count(s, "criticalDevices"); n > 0)
    out.red.push_back("naprave v kritičnem stanju: " + std::to_string(n));
  for (const json& c : components)
    if (json_field_text(c, "status") == "Critical")
      out.red.push_back(component_caption(c) + ": " + json_field_text(c, "detail"));
  const json* backup = json_field(s, "lastBackup");
  // A missing backup record is a red issue in itself, so an empty summary does not produce the
  // "Vse deluje" headline.
  if (!backup || !backup->is_object()) out.red.push_back("varnostne kopije še ni");
  else if (failed_backup(*backup)) out.red.push_back("zadnja varnostna kopija ni uspela");

  if (const auto n = summary_count(s, "warningDevices"); n > 0)
    out.amber.push_back("naprave z opozorilom: " + std::to_string(n));
  // The components are walked a second time so that the Warning ones land among the amber issues,
  // after the device count.
  for (const json& c : components)
    if (json_field_text(c, "status") == "Warning")
      out.amber.push_back(component_caption(c) + ": " + json_field_text(c, "detail"));
  if (const auto n = summary_count(s, "outdatedAgents"); n > 0)
    out.amber.push_back("zastareli agenti: " + std::to_string(n));
  if (const auto n = summary_count(s, "unreadAlerts"); n > 0)
    out.amber.push_back("neprebrana opozorila: " + std::to_string(n));
  return out;
}

// One red issue is enough for Danger, however many amber ones there are. With no issues at all,
// the level keeps its default and the line shows the online and total counts.
DashboardHeadline dashboard_headline(const DashboardSummary& s) {
  const DashboardIssues issues = dashboard_issues(s);
  DashboardHeadline h;
  if (!issues.red.empty()) {
    h.level = HeadlineLevel::Danger;
    h.title = "Nekaj potrebuje vašo pozornost";
  } else if (!issues.amber.empty()) {
    h.level = HeadlineLevel::Warning;
    h.title = "Vse deluje, nekaj je vredno pogledati";
  } else {
    h.title = "Vse deluje";
    h.line = "Na zvezi " + std::to_string(summary_count(s, "onlineDevices")) + " / " +
             std::to_string(summary_count(s, "totalDevices")) +
             " · strežnik, baza in varnostne kopije so v redu";
    return h;
  }
  // Red issues go first, so the cut to four drops amber ones before them: 3 red and 3 amber leave
  // 3 red and 1 amber.
  std::vector<std::string> all = issues.red;
  all.insert(all.end(), issues.amber.begin(), issues.amber.end());
  if (all.size() > 4) all.resize(4);
  h.line = join(all, "  ·  ");
  return h;
}

// Rows from the three sources are not merged, so a device with a full disk and a disk alert
// appears once for each.
std::vector<TriageRow> triage_rows(const std::vector<json>& devices, const std::vector<json>& alerts,
                                   const std::vector<json>& jobs, std::int64_t now) {
  std::vector<TriageRow> out;
  for (const json& d : devices) device_triage(d, now, out);
  for (const json& a : alerts) {
    const std::string id = json_field_text(a, "deviceId");
    if (id.empty()) continue;
    // Kind, rule name and detail are searched as one lower-case text, so a rule named "Disk full"
    // matches "disk" below. The spaces keep a match from forming across two fields.
    const std::string hay = unicode_lower(json_field_text(a, "kind") + " " + json_field_text(a, "ruleName") + " " +
                                          json_field_text(a, "detail"));
    const bool is_critical = json_field_flag(a, "critical");
    const std::string name = json_field_text(a, "deviceName");
    // A critical alert has level 3 either way; one that is not critical gets level 2 when it
    // concerns a disk and 1 otherwise.
    if (hay.find("disk") != std::string::npos)
      out.push_back({name + ": opozorilo diska", json_field_text(a, "detail"), id, name, TriageAction::OpenDevice,
                     is_critical ? 3 : 2});
    else
      out.push_back({name + ": " + json_field_text(a, "ruleName"), json_field_text(a, "detail"), id, name,
                     TriageAction::OpenDevice, is_critical ? 3 : 1});
  }
  for (const json& j : jobs) {
    std::string status = json_field_text(j, "status");
    // The job's state is consulted only when its status is empty.
    if (status.empty()) status = json_field_text(j, "state");
    const std::string id = json_field_text(j, "deviceId");
    if (status != "Failed" || id.empty()) continue;
    // Takes the first of name, action and kind that is not empty; if all three are, the row has an
    // empty detail.
    std::string detail = json_field_text(j, "name");
    if (detail.empty()) detail = json_field_text(j, "action");
    if (detail.empty()) detail = json_field_text(j, "kind");
    const std::string name = json_field_text(j, "deviceName");
    out.push_back({name + ": opravilo ni uspelo", detail, id, name, TriageAction::OpenDevice, 2});
  }
  // Highest level first, then title, then device id, so the order hardly depends on how the server
  // sorted its lists. Rows equal in all three keep the order in which they were added.
  std::stable_sort(out.begin(), out.end(), [](const TriageRow& a, const TriageRow& b) {
    if (a.level != b.level) return a.level > b.level;
    if (a.title != b.title) return a.title < b.title;
    return a.device_id < b.device_id;
  });
  return out;
}

std::size_t triage_shown(std::size_t rows, bool show_all) {
  return show_all ? rows : std::min(rows, triage_rows_folded);
}

// Cuts at the first colon: "PC-7: disk skoraj poln" gives "PC-7". Without a colon, find returns
// npos and substr keeps the whole title.
std::string triage_open_label(const TriageRow& row) { return row.title.substr(0, row.title.find(':')); }

std::string name_and_customer(const json& record) {
  const std::string name = json_field_text(record, "displayName");
  const std::string customer = json_field_text(record, "customerName");
  // A customer name made only of blanks counts as none, which avoids a trailing separator.
  if (trim_blanks(customer).empty()) return name;
  return name + " · " + customer;
}

// pos is the caller's cursor and ends up just past the returned index, so repeated calls walk the
// list. With healths Good, Warning, Critical and pos 0, the calls return 1, then 2, then nothing.
// Set pos to 0 to start again.
std::optional<std::size_t> next_unhealthy_device(const json& list, std::size_t& pos) {
  if (!list.is_array()) return std::nullopt;
  while (pos < list.size()) {
    const std::size_t i = pos++;
    const std::string health = json_field_text(list[i], "health");
    if (health == "Warning" || health == "Critical") return i;
  }
  return std::nullopt;
}

std::string session_duration_text(const json& session) {
  const std::optional<std::int64_t> seconds = json_field_whole(session, "durationSeconds");
  // A session without a duration is shown as still running.
  if (!seconds) return "poteka";
  const std::int64_t s = *seconds;
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) return std::to_string(s / 60) + " min";
  // The units are cut, not rounded: 7384 seconds give 2 hours and 184 left over, so "2 h 3 min";
  // 3599 seconds read "59 min".
  return std::to_string(s / 3600) + " h " + std::to_string(s % 3600 / 60) + " min";
}

std::string health_score_text(const json& record) {
  const json* v = json_field(record, "healthScore");
  if (!v) return "null";
  // Writes the value as JSON, so 87 reads "87" and a string would keep its quotes. The replace
  // handler substitutes invalid UTF-8, where the default one would throw.
  return v->dump(-1, ' ', false, json::error_handler_t::replace);
}

float online_share(const DashboardSummary& s) {
  const std::int64_t total = summary_count(s, "totalDevices");
  // Keeps a total of zero, or a missing one, out of the division.
  if (total < 1) return 0;
  const double share = static_cast<double>(summary_count(s, "onlineDevices")) / static_cast<double>(total);
  // The two counts come separately from the server, so the share is held within 0 to 1: 12 online
  // of 10 gives 1.
  return static_cast<float>(std::clamp(share, 0.0, 1.0));
}

}  // namespace vv::fleet
