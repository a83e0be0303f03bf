/*
 * Turns worker replies and button clicks into changes of one course, and returns small effect
 * structs that tell the caller what to show, log or start. A good check replies with the problem
 * list; a repair is picked by its position in that list, armed by one click and released by the
 * next. A repair that ran asks for a new check, and the report sets the first list against the
 * latest.
 */
#include "device_tools/printer_repair_model.h"

namespace vv::device_tools {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Null before the first good check or when either index is out of range. The pointer leads into
// course.problems, so it must not be kept past the next check reply.
const PrintFix* fix_at(const PrinterRepairCourse& course, std::size_t problem, std::size_t fix) {
  if (!course.problems || problem >= course.problems->size()) return nullptr;
  const std::vector<PrintFix>& fixes = (*course.problems)[problem].fixes;
  return fix < fixes.size() ? &fixes[fix] : nullptr;
}

}  // namespace

void apply_check_reply(PrinterRepairCourse& course, PrintFindingsResult reply) {
  if (!reply.ok()) {
    // The problem lists stay as they were, so the results of the last good check remain usable
    // beside the error.
    course.error = std::move(reply).error().message;
    return;
  }
  course.problems = problems_from_findings(reply.value());
  if (!course.first_problems) course.first_problems = course.problems;
  // This also removes an error left by an earlier repair.
  course.error.clear();
}

FixReplyEffect apply_fix_reply(PrinterRepairCourse& course, PrintFindingsResult reply, std::string_view device_id) {
  FixReplyEffect effect;
  if (!reply.ok()) {
    course.error = std::move(reply).error().message;
    // The effect is still empty here: no toast, no log line and no new check, so course.error
    // alone carries the failure.
    return effect;
  }
  std::vector<std::string> logged;
  for (const checks::ScriptFinding& f : reply.value()) {
    course.done_lines.push_back(f.title + " – " + f.detail);
    logged.push_back(f.title + " " + f.detail);
    // One failed finding marks the whole repair as failed, and later good ones do not reset it.
    effect.failed = effect.failed || f.level == checks::FindingLevel::Napaka;
  }
  effect.toast = effect.failed ? "Popravilo ni uspelo; podrobnosti so v orodju." : "Izvedeno. Preverjam znova …";
  effect.log_line = std::string(device_id) + ": " + joined(logged, "; ");
  // Asked for even after a failed finding, because the script did run and may have changed part of
  // the state.
  effect.recheck = true;
  return effect;
}

bool fix_is_armed(const PrinterRepairCourse& course, std::size_t problem, std::size_t fix) {
  return course.armed && course.armed_problem == problem && course.armed_fix == fix;
}

FixClickEffect click_fix(PrinterRepairCourse& course, std::size_t problem, std::size_t fix,
                         std::string_view device_id) {
  FixClickEffect effect;
  const PrintFix* chosen = fix_at(course, problem, fix);
  if (!chosen) return effect;
  // With (0, 0) armed, a click on (1, 0) only moves the arming there; nothing runs until (1, 0) is
  // clicked again.
  if (!fix_is_armed(course, problem, fix)) {
    course.armed = true;
    course.armed_problem = problem;
    course.armed_fix = fix;
    return effect;
  }
  course.armed = false;
  // A copy, so the repair to run does not depend on the problem list staying in place.
  effect.run = *chosen;
  effect.log_line = std::string(device_id) + ": " + std::string(fix_label(chosen->kind));
  return effect;
}

std::string fix_button_label(const PrinterRepairCourse& course, std::size_t problem, std::size_t fix) {
  const PrintFix* f = fix_at(course, problem, fix);
  if (!f) return {};
  const std::string label(fix_label(f->kind));
  return fix_is_armed(course, problem, fix) ? "Potrdi: " + label : label;
}

std::string_view check_button_label(bool checking, const PrinterRepairCourse& course) {
  if (checking) return "Preverjam …";
  return course.problems ? "Preveri znova" : "Poišči težave";
}

std::vector<std::string> fixed_since_first(const PrinterRepairCourse& course) {
  if (!course.first_problems || !course.problems) return {};
  // With first keys A and B and latest keys B and C the result is A; C is new and does not count.
  return names_not_in(*course.first_problems, *course.problems);
}

std::string printer_repair_report(const PrinterRepairCourse& course, std::string_view device_name,
                                  std::string_view local_time) {
  std::string out = "Vodeno popravilo tiskanja – " + std::string(device_name) + ", " + std::string(local_time) + "\n\n";
  out += "Najdeno:\n";
  if (!course.first_problems || course.first_problems->empty()) out += "- brez težav\n";
  else
    for (const PrintProblem& p : *course.first_problems) out += "- " + p.description + "\n";
  if (!course.done_lines.empty()) {
    out += "\nIzvedeno:\n";
    for (const std::string& line : course.done_lines) out += "- " + line + "\n";
  }
  // These lines carry keys, while the found and remaining sections carry descriptions.
  if (const std::vector<std::string> fixed = fixed_since_first(course); !fixed.empty()) {
    out += "\nOdpravljeno:\n";
    for (const std::string& key : fixed) out += "- " + key + "\n";
  }
  out += "\nOstaja:\n";
  if (!course.problems || course.problems->empty()) out += "- nič\n";
  else
    for (const PrintProblem& p : *course.problems) out += "- " + p.description + "\n";
  return out;
}

}  // namespace vv::device_tools
