// Sections: stages and replies; clicks; waiting; proof; texts.
#include "device_tools/safe_reboot_model.h"

#include <algorithm>
#include <set>

#include "base/json_fields.h"
#include "base/utf.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;
using checks::FindingLevel;

// Whole seconds from a to b.
std::int64_t seconds_between(RebootTime a, RebootTime b) {
  // The cast drops fractions: 29.9 s counts as 29, so a limit is reached only when the full second
  // has passed.
  return std::chrono::duration_cast<std::chrono::seconds>(b - a).count();
}

// Gives a shared null instead of failing when the value is no object or lacks the key, so a
// partial reply can be read without checks. Otherwise the reference leads into the given object
// and lives no longer than it.
const json& member(const json& object, const char* key) {
  static const json null_value;
  if (!object.is_object()) return null_value;
  const auto it = object.find(key);
  return it != object.end() ? *it : null_value;
}

// Without an underscore find gives npos and the whole name is returned.
std::string before_underscore(const std::string& name) { return name.substr(0, name.find('_')); }

}  // namespace

// ---- stages and replies ----

void begin_precheck(RebootModel& m) {
  // Replaces the whole model, so no arming, times, findings or error of an earlier run reach the
  // new one.
  m = RebootModel{};
  m.stage = RebootStage::PreCheck;
}

std::size_t running_services(const std::vector<ServiceRow>& rows) {
  return static_cast<std::size_t>(std::count_if(rows.begin(), rows.end(), [](const ServiceRow& r) { return r.running; }));
}

std::vector<RebootLog> apply_reboot_reply(RebootModel& m, const api::ApiResult& reply, std::string_view device_id,
                                          RebootTime now) {
  const std::string id(device_id);
  if (!reply.ok()) {
    m.error = reply.error().message;
    // The stage still tells which request failed. After a failed pre-check no command has been
    // sent, so the tool returns to Idle; a failure later ends the run as Failed.
    m.stage = m.stage == RebootStage::PreCheck ? RebootStage::Idle : RebootStage::Failed;
    return {{true, id + ": " + m.error}};
  }
  const json& value = reply.value();
  switch (m.stage) {
    // Keeps the boot time and the services as they are before the restart; build_reboot_proof
    // later compares the new state with exactly these two.
    case RebootStage::PreCheck:
      m.pre_findings = findings_from_json(member(value, "pre"));
      m.boot_before = json_field_text(value, "boot");
      m.services_before = parse_service_rows(member(value, "svc"));
      m.stage = RebootStage::Ready;
      return {{false, id + ": pregled pred zagonom, " + std::to_string(running_services(m.services_before)) +
                          " storitev teče"}};
    case RebootStage::Sending:
      m.stage = RebootStage::Waiting;
      // Every wait is measured from this moment. Setting last_probe_at as well delays the first
      // probe by a full gap, while the computer is probably still up.
      m.command_at = now;
      m.went_down = false;
      m.back_at.reset();
      m.last_probe_at = now;
      return {{false, id + ": ukaz za ponovni zagon poslan"}};
    case RebootStage::PostCheck: {
      // Must use the model while boot_before, services_before and the two times are still those of
      // this run.
      m.result_findings = build_reboot_proof(m, value);
      m.stage = RebootStage::Done;
      std::size_t errors = 0, warnings = 0;
      for (const checks::ScriptFinding& f : m.result_findings) {
        if (f.level == FindingLevel::Napaka) ++errors;
        if (f.level == FindingLevel::Opoz) ++warnings;
      }
      return {{false, id + ": po zagonu " + std::to_string(errors) + " napak, " + std::to_string(warnings) +
                          " opozoril"}};
    }
    // A reply in any other stage has no request it belongs to and changes nothing.
    default:
      return {};
  }
}

// ---- clicks ----

bool reboot_armed(const RebootModel& m, RebootTime now) { return m.armed_until && *m.armed_until > now; }

RebootWork reboot_click(RebootModel& m, RebootTime now) {
  if (m.stage != RebootStage::Ready) return RebootWork::None;
  // An arming that has run out counts as none, so a late second click arms again instead of
  // sending the command.
  if (!reboot_armed(m, now)) {
    m.armed_until = now + std::chrono::seconds(arm_seconds);
    return RebootWork::None;
  }
  m.armed_until.reset();
  // Leaving Ready makes further clicks do nothing, so one confirmation sends one command.
  m.stage = RebootStage::Sending;
  return RebootWork::Command;
}

void cancel_reboot(RebootModel& m) {
  // Works only before the command is sent. An arming may remain, but clicks are ignored outside
  // Ready, and the next pre-check resets the model.
  if (m.stage == RebootStage::Ready) m.stage = RebootStage::Idle;
}

// ---- waiting ----

WaitStep advance_waiting(RebootModel& m, std::string_view device_id, RebootTime now,
                         std::optional<bool> probe_answered, bool worker_busy, bool probe_busy) {
  WaitStep step;
  // No step is given outside the waiting stage, so the caller can call this at any time.
  if (m.stage != RebootStage::Waiting || !m.command_at) return step;
  const std::int64_t since_command = seconds_between(*m.command_at, now);
  // An empty value means that no probe has finished since the last call. An answer alone is no
  // proof of a restart, because the computer still answers while it shuts down. It counts as back
  // after a failed probe, or once quiet_return_seconds have passed, which covers a restart too
  // quick for the probes to see.
  if (probe_answered) {
    if (!*probe_answered)
      m.went_down = true;
    else if (!m.back_at && (m.went_down || since_command > quiet_return_seconds))
      m.back_at = now;
  }
  // Checked after the probe result, so an answer arriving in this very call can still prevent the
  // failure. Once back_at is set this limit no longer applies.
  if (!m.back_at && since_command > return_limit_seconds) {
    m.stage = RebootStage::Failed;
    m.error = std::string(no_return_text);
    step.log.push_back({true, std::string(device_id) + ": ni se vrnil v 20 min"});
  } else if (m.back_at && seconds_between(*m.back_at, now) >= services_start_seconds && !worker_busy) {
    // Services get their time to start first; checking sooner would report as stopped those that
    // are only slow. With the worker busy the step is simply tried again at the next call.
    m.stage = RebootStage::PostCheck;
    step.work = RebootWork::PostCheck;
  } else if (!m.back_at && !probe_busy &&
             (!m.last_probe_at || seconds_between(*m.last_probe_at, now) >= probe_gap_seconds)) {
    // Set when the probe is requested, so the gap runs from start to start; probe_busy keeps a
    // slow probe from overlapping the next.
    m.last_probe_at = now;
    step.work = RebootWork::Probe;
  }
  return step;
}

// ---- proof ----

std::string boot_time_of(const Findings& findings) {
  // The first finding with this title wins; without one the text is empty.
  for (const checks::ScriptFinding& f : findings)
    if (f.title == "boot") return f.detail;
  return {};
}

// Names are compared in lower case, so a different spelling of the same service is no difference.
// Only services that ran before are judged; newly running ones are not mentioned.
Findings compare_services(const std::vector<ServiceRow>& before, const json& svc_now) {
  std::set<std::string> running, stems;
  for (const ServiceRow& r : parse_service_rows(svc_now))
    if (r.running) running.insert(ascii_lower(r.name));
  for (const std::string& name : running) stems.insert(before_underscore(name));
  Findings stopped;
  std::vector<std::string> manual;
  for (const ServiceRow& r : before) {
    if (!r.running) continue;
    const std::string name = ascii_lower(r.name);
    if (running.contains(name)) continue;
    // Per-user services come back under a new suffix (abc_1234 → abc_5678).
    if (name.find('_') != std::string::npos && stems.contains(before_underscore(name))) continue;
    // A stopped automatic service is an error of its own, while manual ones are gathered into one
    // informative line, since they start on demand.
    if (r.automatic)
      stopped.push_back({"Ne teče več: " + (r.display_name.empty() ? r.name : r.display_name),
                         "storitev " + r.name + " s samodejnim zagonom je tekla pred ponovnim zagonom, zdaj ne",
                         FindingLevel::Napaka});
    else
      manual.push_back(r.name);
  }
  Findings out;
  // Says that all is well only for automatic services; the line on manual ones may still follow
  // it.
  if (stopped.empty())
    out.push_back({"Storitve s samodejnim zagonom", "vse, ki so tekle pred zagonom, tečejo tudi zdaj",
                   FindingLevel::Ok});
  out.insert(out.end(), stopped.begin(), stopped.end());
  if (!manual.empty()) {
    std::string names;
    // The title gives the full count, but at most 12 names are listed: 14 services give 12 names
    // and then the ellipsis.
    for (std::size_t i = 0; i < manual.size() && i < 12; ++i) names += (i ? ", " : "") + manual[i];
    if (manual.size() > 12) names += ", …";
    out.push_back({"Ročne storitve, ki ne tečejo več (" + std::to_string(manual.size()) + ")",
                   names + "; običajno se zaženejo šele, ko jih kdo potrebuje", FindingLevel::Info});
  }
  return out;
}

Findings build_reboot_proof(const RebootModel& m, const json& post) {
  Findings out;
  const std::string boot = json_field_text(post, "boot");
  // An unchanged, known boot time means that the computer never restarted, even if probes failed
  // in between, for instance because of the network. It therefore outweighs went_down and back_at.
  if (!boot.empty() && boot == m.boot_before) {
    out.push_back({"Računalnik se ni znova zagnal",
                   "čas zadnjega zagona je enak kot pred ukazom (zagon je morda zadržala namestitev ali uporabnik)",
                   FindingLevel::Napaka});
  } else {
    // Measured up to the first accepted answer, without the time given to services; 0 when either
    // moment is missing.
    const std::int64_t took = m.command_at && m.back_at ? seconds_between(*m.command_at, *m.back_at) : 0;
    out.push_back({"Ponovni zagon", "računalnik se je znova zagnal in agent se je vrnil po " + format_duration(took),
                   FindingLevel::Ok});
  }
  const Findings services = compare_services(m.services_before, member(post, "svc"));
  out.insert(out.end(), services.begin(), services.end());
  // Good results are dropped so that the proof shows what needs attention.
  for (checks::ScriptFinding& f : findings_from_json(member(post, "post")))
    if (f.level != FindingLevel::Ok) out.push_back(std::move(f));
  // From the path check only errors pass, except that findings whose title starts with TLS are
  // kept at any level.
  for (checks::ScriptFinding& f : findings_from_json(member(post, "path")))
    if (f.level == FindingLevel::Napaka || f.title.starts_with("TLS")) out.push_back(std::move(f));
  return out;
}

// ---- texts ----

std::string waiting_text(const RebootModel& m, RebootTime now) {
  if (m.back_at) {
    // The countdown stops at 0, because the post-check may still be waiting for a busy worker
    // after the time is up.
    const std::int64_t left = std::max<std::int64_t>(0, services_start_seconds - seconds_between(*m.back_at, now));
    return "      Računalnik je spet na zvezi. Storitvam dam še " + std::to_string(left) + " s za zagon …";
  }
  const std::string since = format_duration(m.command_at ? seconds_between(*m.command_at, now) : 0);
  if (m.went_down) return "      Računalnik se zaganja (" + since + " od ukaza) …";
  return "      Čakam, da se računalnik ugasne (" + since + " od ukaza) …";
}

std::string reboot_button_label(const RebootModel& m, RebootTime now) {
  if (reboot_armed(m, now)) return "Kliknite še enkrat za ponovni zagon";
  // The label is chosen by the worst finding of the pre-check: one error outweighs any number of
  // warnings. It warns but does not block the restart.
  const auto has = [&](FindingLevel level) {
    return std::any_of(m.pre_findings.begin(), m.pre_findings.end(),
                       [&](const checks::ScriptFinding& f) { return f.level == level; });
  };
  if (has(FindingLevel::Napaka)) return "Znova zaženi kljub napaki";
  if (has(FindingLevel::Opoz)) return "Znova zaženi kljub opozorilom";
  return "Znova zaženi";
}

// Writes one line per finding in the given order, after a heading with the device and the time.
std::string reboot_note_text(std::string_view device_name, std::string_view time_text, const Findings& findings) {
  std::string out = "Varen ponovni zagon " + std::string(device_name) + " (" + std::string(time_text) + "):\n";
  for (const checks::ScriptFinding& f : findings)
    out += "[" + std::string(checks::level_caption(f.level)) + "] " + f.title + ": " + f.detail + "\n";
  return out;
}

}  // namespace vv::device_tools
