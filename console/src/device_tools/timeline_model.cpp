/*
 * Merges the server's replies about a device into one list of entries and derives from its
 * connection events how much of the recent past it was reachable. build_timeline fills two lists:
 * entries for display, and events, which compute_availability needs afterwards. That function
 * filters the events through next_state_change, sorts the changes by time and walks them once.
 * reachability_texts then words the result. Records without a readable time are dropped, since
 * they could not be placed in the order.
 */
#include "device_tools/timeline_model.h"

#include <algorithm>

#include "base/json_fields.h"
#include "checks/settings_snapshot.h"
#include "device_tools/number_text.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

// The records of a reply: an array, or an object's "items" array.
const nlohmann::json* records_of(const nlohmann::json& reply) {
  if (reply.is_array()) return &reply;
  return json_field_array(reply, "items");
}

std::optional<std::int64_t> record_time(const nlohmann::json& record, std::string_view key) {
  const std::string* text = json_field_string(record, key);
  if (!text) return std::nullopt;
  return parse_iso_time(*text);
}

std::string text_of(const nlohmann::json& record, std::string_view key) { return vv::json_field_text(record, key); }

// At most n characters (code points), never cutting one in two.
std::string first_chars(std::string_view text, std::size_t n) {
  // Each round takes one byte and then its continuation bytes, so "č" counts once though it has
  // two bytes. Only whole characters lie before pos when the loop ends.
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < n; ++count) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(text.substr(0, pos));
}

std::string first_line(std::string_view text) {
  // Without a line break find gives npos and substr takes the whole text. The '\r' of a Windows
  // line end is removed before the cut to 160 characters.
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return first_chars(line, 160);
}

}  // namespace

// The exact table is tried first, then the "command." prefix, and an unknown type is shown as it
// came. warning_label compares against these label texts, so a change of wording here can affect
// the colour there.
std::string event_label(std::string_view type) {
  struct Label {
    std::string_view type, label;
  };
  static constexpr Label labels[] = {
      {"state.online", "Na zvezi"},
      {"state.offline", "Brez povezave"},
      {"state.reconnecting", "Povezava se obnavlja"},
      {"state.busy", "Zaseden (seja)"},
      {"state.connecting", "Povezovanje"},
      {"agent.reconnected", "Agent ponovno povezan"},
      {"session.started", "Seja začeta"},
      {"session.ended", "Seja končana"},
      {"consent.given", "Stranka je dovolila"},
      {"consent.denied", "Stranka je zavrnila"},
      {"power.shutdown", "Izklop ali ponovni zagon"},
      {"system.change", "Sprememba sistema"},
      {"device.replaced", "Nadomestna namestitev"},
      {"uninstall.started", "Odstranjevanje agenta"},
  };
  for (const Label& l : labels)
    if (l.type == type) return std::string(l.label);
  constexpr std::string_view command = "command.";
  if (type.starts_with(command)) return "Ukaz " + std::string(type.substr(command.size()));
  return std::string(type);
}

// The caller keeps `at` between calls, and it moves past skipped events too, so repeated calls
// visit each event once. Changes come in the order of the vector, which need not be the order of
// time.
std::optional<StateChange> next_state_change(const std::vector<EventMark>& events, std::size_t& at) {
  while (at < events.size()) {
    const EventMark& e = events[at++];
    if (e.type == "state.online" || e.type == "state.busy" || e.type == "agent.reconnected")
      return StateChange{e.time, true};
    if (e.type == "state.offline" || e.type == "state.reconnecting") return StateChange{e.time, false};
  }
  return std::nullopt;
}

TimelineBuild build_timeline(const nlohmann::json& reply, std::string_view device_id) {
  TimelineBuild out;
  static const nlohmann::json none;
  // Looks up one part of the combined reply. A null result skips that part, so the others are
  // still listed.
  auto source = [&](std::string_view key) -> const nlohmann::json* {
    const nlohmann::json* v = json_field(reply, key);
    return records_of(v ? *v : none);
  };
  if (const nlohmann::json* events = source("ev")) {
    for (const nlohmann::json& e : *events) {
      const std::string type = text_of(e, "type");
      // Metrics are left out of both lists before their time is even read.
      if (type == "metrics") continue;
      const auto time = record_time(e, "timestamp");
      if (!time) continue;
      out.entries.push_back({event_label(type), text_of(e, "detail"), *time, text_of(e, "actorName")});
      // The raw type is kept beside the label because next_state_change matches on types, not on
      // translated texts.
      out.events.push_back({*time, type});
    }
  }
  if (const nlohmann::json* notes = source("notes")) {
    for (const nlohmann::json& n : *notes) {
      const auto time = record_time(n, "createdAt");
      if (!time) continue;
      const std::string text = text_of(n, "text");
      const bool snapshot = text.starts_with(checks::snapshot_mark);
      out.entries.push_back(
          {snapshot ? "Posnetek nastavitev" : "Opomba", first_line(text), *time, text_of(n, "authorName")});
    }
  }
  if (const nlohmann::json* messages = source("msgs")) {
    for (const nlohmann::json& m : *messages) {
      const auto time = record_time(m, "createdAt");
      if (!time) continue;
      std::string detail = first_chars(text_of(m, "text"), 160);
      const std::string response = text_of(m, "response");
      if (!response.empty()) detail += " · odgovor: " + response;
      out.entries.push_back({"Sporočilo stranki", std::move(detail), *time, text_of(m, "authorName")});
    }
  }
  if (const nlohmann::json* alerts = source("alerts")) {
    for (const nlohmann::json& a : *alerts) {
      const std::string* id = json_field_string(a, "deviceId");
      // The alert list can hold other devices' alerts, so one with another id, or with none, is
      // passed over.
      if (!id || *id != device_id) continue;
      const auto time = record_time(a, "since");
      if (!time) continue;
      out.entries.push_back({json_field_flag(a, "critical") ? "Kritično opozorilo (aktivno)" : "Opozorilo (aktivno)",
                             text_of(a, "ruleName") + ": " + text_of(a, "detail"), *time, ""});
    }
  }
  if (const nlohmann::json* audit = source("audit")) {
    for (const nlohmann::json& r : *audit) {
      const auto time = record_time(r, "timestamp");
      if (!time) continue;
      std::string detail = text_of(r, "action");
      const std::string details = text_of(r, "details");
      if (!details.empty()) detail += " · " + first_chars(details, 160);
      const nlohmann::json* success = json_field(r, "success");
      // Only an explicit false marks a failure; a missing or non-boolean field adds nothing.
      if (success && success->is_boolean() && !success->get<bool>()) detail += " · NI USPELO";
      out.entries.push_back({"Revizija", std::move(detail), *time, text_of(r, "actorName")});
    }
  }
  // Stable, so entries of the same second keep the order in which they were added: events, notes,
  // messages, alerts, audit.
  std::stable_sort(out.entries.begin(), out.entries.end(),
                   [](const TimelineEntry& a, const TimelineEntry& b) { return a.time > b.time; });
  return out;
}

// Splits the time from the window's start to now into up time and outages. With no state change at
// all it returns the default kind 2, meaning there is nothing to compute. Example: with now at
// 2593000 the window opens at 1000; a change to down at 500 and to up at 2000 give one outage of
// 1000 s, 2591000 s of up time and a window of 2592000 s.
Availability compute_availability(const std::vector<EventMark>& events, std::int64_t now) {
  Availability a;
  std::vector<StateChange> changes;
  std::size_t at = 0;
  while (auto c = next_state_change(events, at)) changes.push_back(*c);
  if (changes.empty()) return a;
  std::stable_sort(changes.begin(), changes.end(),
                   [](const StateChange& x, const StateChange& y) { return x.time < y.time; });

  const std::int64_t earliest = now - availability_window;
  bool up = changes.front().up;
  // History that begins inside the window shortens it to the first known change, so unknown time
  // counts neither as up nor as down.
  std::int64_t start = std::max(earliest, changes.front().time);
  // The last change at or before the window's opening decides the state it opens in. The break
  // relies on the ascending sort above.
  for (const StateChange& c : changes) {
    if (c.time > earliest) break;
    up = c.up;
    start = earliest;
  }
  a.window_start = start;

  std::int64_t previous = start;
  // An outage already running when the window opens is counted from there, not from its real
  // beginning.
  std::int64_t outage_start = start;
  auto count_outage = [&](std::int64_t length) {
    ++a.outages;
    a.last_outage_start = outage_start;
    a.last_outage_length = length;
    a.longest_outage = std::max(a.longest_outage, length);
  };
  for (const StateChange& c : changes) {
    if (c.time <= start || c.time > now) continue;
    // Repeated changes to the same state are harmless: another "up" only adds the stretch since
    // the previous one, and another "down" leaves outage_start alone, so reconnecting followed by
    // offline is one outage.
    if (up) {
      a.up_time += c.time - previous;
      if (!c.up) {
        up = false;
        outage_start = c.time;
      }
    } else if (c.up) {
      count_outage(c.time - outage_start);
      up = true;
    }
    // Moved on while down as well, so that after a recovery up time starts at the recovery and
    // leaves out the outage.
    previous = c.time;
  }
  if (up) {
    a.up_time += now - previous;
  } else {
    // The device is still down at now, so the open outage is closed there to be counted.
    count_outage(now - outage_start);
  }
  a.window = now - start;
  a.kind = a.outages > 0 ? 1 : 0;
  return a;
}

// Meant for kind 0 or 1. The zeros of kind 2 would come out as 100 % and level 0, so the caller
// has to test the kind first.
ReachabilityTexts reachability_texts(const Availability& a, std::int64_t offset_seconds) {
  ReachabilityTexts t;
  // A window of zero length has nothing to divide by and counts as fully reachable.
  const double share = a.window > 0 ? static_cast<double>(a.up_time) * 100.0 / static_cast<double>(a.window) : 100.0;
  const std::string line = "dosegljiva " + fixed(share, 1) + " % časa v zadnjih " + format_duration(a.window) + ", " +
                           std::to_string(a.outages) + " izpadov, najdaljši " + format_duration(a.longest_outage);
  // Both conditions must hold: a single two-hour outage in 30 days leaves about 99.7 %, yet 7200 s
  // exceeds the hour, so the verdict is medium.
  if (a.longest_outage <= 3600 && share >= 99.0) {
    t.verdict = "Zanesljivost dostopa: visoka (" + line + ")";
    t.level = 0;
  } else if (share >= 95.0) {
    t.verdict = "Zanesljivost dostopa: srednja (" + line + ")";
    t.level = 1;
  } else {
    t.verdict = "Zanesljivost dostopa: nizka (" + line + ")";
    t.level = 2;
  }
  if (a.kind == 1)
    t.last_outage = "Zadnji izpad: " + format_time_at_offset(a.last_outage_start, offset_seconds) + " (" +
                    format_duration(a.last_outage_length) + ")";
  // The limit is 29 days in seconds, so a history up to one day short of the full window gets no
  // remark.
  if (a.window < 2505600)
    t.short_history = "Podatki šele od " + format_time_at_offset(a.window_start, offset_seconds) +
                      " (zgodovina dogodkov je krajša od 30 dni).";
  return t;
}

std::string entry_text(const TimelineEntry& e) {
  if (!e.detail.empty() && !e.actor.empty()) return e.detail + " · " + e.actor;
  return e.detail.empty() ? e.actor : e.detail;
}

// The prefix matches the reconnecting label but not "Povezovanje", which keeps the normal colour.
bool warning_label(std::string_view label) { return label == "Brez povezave" || label.starts_with("Povezava se"); }

}  // namespace vv::device_tools
