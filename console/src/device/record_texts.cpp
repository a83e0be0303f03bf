/*
 * Turns a device record, with its wake and update records, into Slovenian display lines and picks
 * the one state that sums the device up. Lookups go through helpers that replace a missing key
 * with null, zero or an empty object, so a sparse record still gives lines. The builders append
 * their fixed lines regardless and their optional ones only when the data is there. The current
 * time is an argument, and the only things kept between calls are two constant fallback values.
 */
#include "device/record_texts.h"

#include <cmath>

#include "base/json_fields.h"
#include "base/utf.h"
#include "present/time_text.h"
#include "present/value_text.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// The fallback is static because the result is a reference: it must outlive the call. Otherwise
// the reference points into the caller's object, which has to stay alive while it is used.
const json& field(const json& object, std::string_view key) {
  static const json null_value;
  const json* v = json_field(object, key);
  return v ? *v : null_value;
}

std::string plain(const json& object, std::string_view key) { return present::plain_value_text(field(object, key)); }

// A missing number counts as 0, so a size line is still written instead of being left out.
double number_or_zero(const json& object, std::string_view key) { return json_field_number(object, key).value_or(0); }

std::string heading(std::string_view text) { return std::string(1, heading_mark) + std::string(text); }

}  // namespace

// Callers can look up keys in the result without checking it first; a record with no usable
// summary behaves like one whose summary has no keys.
const json& record_summary(const json& record) {
  static const json empty = json::object();
  const json* s = json_field(record, "summary");
  return s && s->is_object() ? *s : empty;
}

// The order of the tests is the rule. Disabled beats every offline reason, and a stated reason
// beats the age of the last signal, so a device that announced its shutdown seconds ago is shown
// as off, not connected. With now at 1000, a signal at 910 is 90 seconds old and live; one at 909
// is 91 seconds old and is not.
StateDecision decide_state(const json& record, std::int64_t now_unix) {
  const json& summary = record_summary(record);
  const std::string state = json_field_text(summary, "state");
  const std::string reason = json_field_text(summary, "offlineReason");
  const std::string* seen_text = json_field_string(summary, "lastSeenAt");
  const std::optional<std::int64_t> seen = seen_text ? present::parse_rfc3339(*seen_text) : std::nullopt;
  // Saturating: a time from the future counts as just seen.
  const bool live = seen && (now_unix <= *seen || now_unix - *seen < live_signal_seconds);
  // The result holds string views, which stay valid after the return because they point at
  // literals. Text built at run time could not be returned this way.
  if (json_field_flag(summary, "isDisabled")) return {"Napaka", "Preveri, zakaj je skrbnik onemogočil napravo."};
  if (reason == "Uninstalled" || reason == "CredentialRevoked" || reason == "AuthenticationFailed")
    return {"Napaka", "Preveri registracijo in storitev VelostranVuvi."};
  if (reason == "DeviceShutdown" || reason == "DeviceSleeping" || state == "Sleeping" || state == "ShuttingDown") {
    const std::string* wake = json_field_string(summary, "wake");
    // Any wake text other than "Unavailable" leads to the wake advice, "RequiresGateway" included;
    // a missing one falls through to asking the user.
    if (wake && *wake != "Unavailable")
      return {"Brez povezave", "Uporabi prebujanje (WoL), če je za to lokacijo nastavljeno."};
    return {"Brez povezave", "Prosi uporabnika, naj vklopi napravo."};
  }
  const json* connected = json_field(record, "connected");
  // Only an explicit false blocks the connected state. A missing or non-boolean value leaves the
  // decision to the state and the signal's age.
  const bool not_connected = connected && connected->is_boolean() && !connected->get<bool>();
  if ((state == "Online" || state == "Busy") && live && !not_connected)
    return {"Povezan", "Agent je povezan in pošilja signale."};
  // Also reached by a device whose state still says Online but whose signal is too old: with a
  // known time it ends as unreachable below, without one as no data here.
  if (!seen || reason == "NeverConnected") return {"Ni podatka", "Počakaj na prvi signal agenta."};
  return {"Nedosegljivo", "Preveri povezavo stranke ali pokliči uporabnika."};
}

std::vector<std::string> state_lines(const json& record, std::int64_t now_unix) {
  const json& summary = record_summary(record);
  const StateDecision d = decide_state(record, now_unix);
  std::vector<std::string> lines{heading(d.title), std::string(d.advice)};
  // A missing change time drops the whole line, while the two times in the heading further down
  // are passed on even when null and worded by relative_time_text.
  const json& changed = field(record, "stateChangedAt");
  if (!changed.is_null()) lines.push_back("Sprememba stanja " + present::relative_time_text(changed, now_unix));
  if (std::string why = plain(record, "offlineExplanation"); !why.empty()) lines.push_back(std::move(why));
  lines.push_back(heading("Nazadnje viden " + present::relative_time_text(field(summary, "lastSeenAt"), now_unix) +
                          "  ·  nameščeno " + present::relative_time_text(field(record, "installedAt"), now_unix)));
  if (const json* issues = json_field_array(record, "healthIssues"); issues && !issues->empty()) {
    lines.push_back(heading("Težave"));
    for (const json& i : *issues) lines.push_back("• " + present::plain_value_text(i));
  }
  return lines;
}

std::vector<std::string> hardware_lines(const json& record) {
  const json& summary = record_summary(record);
  std::vector<std::string> lines;
  lines.push_back(plain(summary, "osName") + " " + plain(record, "osVersion") + " (gradnja " + plain(record, "osBuild") + ")");
  lines.push_back(plain(record, "cpuModel") + " · " + plain(record, "cpuCores") + " jeder / " +
                  plain(record, "cpuLogicalProcessors") + " niti");
  // The divisor is 2^30: 17179869184 bytes give 16. A record without the value shows 0.
  const double gib = number_or_zero(record, "ramBytes") / 1073741824.0;
  lines.push_back("RAM " + present::whole_text(gib) + " GB · zasloni " +
                  plain(record, "monitorCount"));
  lines.push_back(plain(record, "manufacturer") + " " + plain(record, "model") + " · S/N " + plain(record, "serialNumber"));
  lines.push_back("Javni IP " + plain(record, "publicIp") + " · MAC za prebujanje " + plain(record, "primaryMac"));
  // Each network adds two lines, and a third only when its DNS text is not empty. No heading is
  // written, so these lines continue the block above.
  if (const json* nets = json_field_array(record, "localNetworks")) {
    for (const json& n : *nets) {
      lines.push_back("Lokalni IP " + plain(n, "ip") + " · maska " + plain(n, "mask"));
      lines.push_back("Omrežje " + plain(n, "network") + " · prehod " + plain(n, "gateway"));
      if (const std::string* dns = json_field_string(n, "dns"); dns && !dns->empty()) lines.push_back("DNS " + *dns);
    }
  }
  if (const json* gpus = json_field_array(record, "gpus"); gpus && !gpus->empty()) {
    lines.push_back(heading("Grafika"));
    for (const json& g : *gpus) lines.push_back(present::plain_value_text(g));
  }
  inventory_field(record, lines, "Diski", "disks", disk_row_text);
  inventory_field(record, lines, "Omrežni vmesniki", "networkAdapters", adapter_row_text);
  return lines;
}

// Known availability words are translated and an unknown one is shown as received, so a new value
// stays visible. Without a text the label stands with nothing after it.
std::vector<std::string> wake_lines(const json& wake) {
  std::string availability;
  if (const std::string* a = json_field_string(wake, "availability")) {
    if (*a == "Available") availability = "na voljo";
    else if (*a == "Unavailable") availability = "ni na voljo";
    else if (*a == "RequiresGateway") availability = "potrebuje prehod";
    else availability = *a;
  }
  std::vector<std::string> lines{"Razpoložljivost: " + availability};
  if (const json* options = json_field_array(wake, "options"))
    for (const json& o : *options) lines.push_back(plain(o, "provider") + ": " + plain(o, "explanation"));
  return lines;
}

// Only the exact text "Beta" selects the beta wording; a missing or different channel reads as
// stable.
std::vector<std::string> agent_lines(const json& record, const json& update) {
  const json& summary = record_summary(record);
  const std::string* channel = json_field_string(record, "updateChannel");
  std::vector<std::string> lines{"Različica " + plain(summary, "agentVersion") + " · kanal " +
                                 (channel && *channel == "Beta" ? "beta" : "stabilni")};
  if (!update.is_object()) return lines;
  // At most one heading follows, by priority: a package id in text form means an update is
  // offered, then a given reason, then the current version as proof of being up to date. With none
  // of them the version line stands alone.
  if (json_field_string(update, "packageId")) {
    lines.push_back(heading("Agent zastarel (" + plain(update, "current") + " → " + plain(update, "latest") + ", " +
                            plain(update, "package") + ")."));
  } else if (std::string reason = plain(update, "reason"); !reason.empty()) {
    lines.push_back(heading(reason));
  } else if (std::string current = plain(update, "current"); !current.empty()) {
    lines.push_back(heading("Agent je najnovejši (" + current + ")."));
  }
  return lines;
}

std::string disk_row_text(const json& disk) {
  return plain(disk, "name") + " " + present::size_text(number_or_zero(disk, "freeBytes")) + " prostih od " +
         present::size_text(number_or_zero(disk, "totalBytes")) + " · SMART " + plain(disk, "health");
}

std::string adapter_row_text(const json& adapter) {
  return plain(adapter, "name") + " " + plain(adapter, "kind") + " · " + plain(adapter, "mac") + " · prehod " +
         plain(adapter, "gateway");
}

// The emptiness test comes before the heading, so a title never stands without rows. The row
// function is called on each element unchecked, so it must cope with elements that lack the
// expected keys.
void inventory_field(const json& record, std::vector<std::string>& lines, std::string_view title, std::string_view key,
                     std::string (*row)(const json&)) {
  const json* items = json_field_array(record, key);
  if (!items || items->empty()) return;
  lines.push_back(heading(title));
  for (const json& item : *items) lines.push_back(row(item));
}

// The ranges are spelled out so that the answer does not depend on the locale or on the sign of
// char. "0a1B2c3D" passes; "0a1B2c3" fails on length and "0a1B2c3g" on its last character.
bool is_guard_id(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

// Elements that are not strings are skipped before get_ref, which would throw on them.
bool is_technician_workstation(const json& record) {
  if (const json* tags = json_field_array(record_summary(record), "tags"))
    for (const json& t : *tags)
      if (t.is_string() && equal_ascii_case(t.get_ref<const std::string&>(), "technician-workstation")) return true;
  return false;
}

}  // namespace vv::device
