// The technical sheet's text: the record's sections, the baseline snapshot
// (the newest snapshot note) and the five newest ordinary notes.
#include "checks/tech_sheet.h"

#include <algorithm>

#include "checks/checks_report.h"
#include "present/white_space.h"

namespace vv::checks {
namespace {

constexpr std::size_t first_line_chars = 200;
constexpr std::size_t section_items = 25;
constexpr std::size_t newest_notes = 5;

// The time text and author are views into the caller's notes, which outlive the list; the first
// line is owned because cut_text makes a new text.
struct KeptNote {
  std::int64_t time;
  std::string_view time_text, author;
  std::string first_line;
};

std::string first_line_of(std::string_view text) {
  // Without a line feed find gives npos, and substr then takes the whole text.
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return cut_text(line, first_line_chars, "");
}

}  // namespace

void format_value_unless_empty(std::string& sheet, std::string_view label, std::string_view value) {
  // Trimming serves the test only: " () " is left out, but a value that passes is appended with
  // its own white space.
  const std::string trimmed = present::trim_white(value);
  if (trimmed.empty() || trimmed == "()") return;
  sheet.append(label).append(": ").append(value).push_back('\n');
}

std::string build_tech_sheet(const TechSheetValues& v, const std::vector<SheetNote>& notes, std::string_view now_text) {
  std::string s;
  s.append("TEHNIČNI LIST: ").append(v.display_name).append("\nPripravljeno ").append(now_text);
  s.append(" (Velostran Vuvi)\n");
  // Headings are written unconditionally, so a group whose values are all empty still shows its
  // title.
  s.append("\n== Splošno ==\n");
  format_value_unless_empty(s, "Stranka", v.customer);
  format_value_unless_empty(s, "Stanje", v.state);
  format_value_unless_empty(s, "Nazadnje viden", v.last_seen);
  s.append("\n== Strojna oprema ==\n");
  format_value_unless_empty(s, "Proizvajalec, model", v.hardware);
  format_value_unless_empty(s, "Serijska številka", v.serial);
  format_value_unless_empty(s, "Procesor", v.cpu);
  format_value_unless_empty(s, "Pomnilnik", v.ram);
  format_value_unless_empty(s, "Diski", v.disks);
  s.append("\n== Sistem ==\n");
  format_value_unless_empty(s, "Windows", v.os);
  format_value_unless_empty(s, "Arhitektura", v.architecture);
  format_value_unless_empty(s, "Agent", v.agent);
  format_value_unless_empty(s, "Kanal posodobitev", v.update_channel);
  format_value_unless_empty(s, "Čas delovanja", v.uptime);
  format_value_unless_empty(s, "Čaka na ponovni zagon", v.reboot);
  s.append("\n== Omrežje ==\n");
  format_value_unless_empty(s, "Lokalni IP", v.local_ip);
  format_value_unless_empty(s, "Javni IP", v.public_ip);
  format_value_unless_empty(s, "MAC", v.mac);

  // One pass splits the notes: the newest snapshot becomes the baseline, the rest are kept for the
  // last section. The pointer refers into notes, which must not change meanwhile.
  const SheetNote* baseline = nullptr;
  std::vector<KeptNote> kept;
  for (const SheetNote& n : notes) {
    if (n.snapshot) {
      if (!baseline || n.time > baseline->time) baseline = &n;  // of equal times the first
      continue;
    }
    // Notes with these openings are skipped before the limit of five applies, so they take no
    // place from the others. The match is exact, including case.
    if (n.text.starts_with("Pregledi naprave") || n.text.starts_with("Varen ponovni zagon")) continue;
    kept.push_back({n.time, n.time_text, n.author, first_line_of(n.text)});
  }

  if (baseline) {
    s.append("\n== Nastavitve (posnetek ").append(baseline->time_text).append(") ==\n");
    const SnapshotSections& sections = *baseline->snapshot;
    // Gives null for a section the snapshot does not hold, which lets the callers leave it out
    // without a heading.
    auto find = [&](std::string_view name) -> const SnapshotItems* {
      const auto found = sections.find(name);
      return found == sections.end() ? nullptr : &found->second;
    };
    // The sheet has its own order and choice, apart from the snapshot's ranks: "Datoteka hosts",
    // for one, is not printed. A name added here must equal the stored section name byte for byte.
    for (const char* name : {"Omrežje", "Skrbniki", "Oddaljeno namizje", "Posrednik", "Deljene mape",
                             "Zagonski programi", "Načrtovana opravila", "Požarni zid"}) {
      const SnapshotItems* items = find(name);
      if (!items) continue;
      s.append(name).append(":\n");
      // Items come in the set's byte order and stop at 25 without a remark: of 40, the first 25
      // are printed.
      std::size_t shown = 0;
      for (auto item = items->begin(); item != items->end() && shown < section_items; ++item, ++shown)
        s.append("  - ").append(*item).push_back('\n');
    }
    // Programs appear only as a number, which keeps a long list out of the sheet.
    if (const SnapshotItems* programs = find("Programi"))
      s.append("Nameščenih programov: ").append(std::to_string(programs->size())).push_back('\n');
  } else {
    s.append("\n(Posnetka nastavitev še ni: Pregledi \xE2\x86\x92 Posnetek nastavitev \xE2\x86\x92 Shrani kot izhodišče.)\n");
  }

  if (!kept.empty()) {
    // Newest first. Being stable, the sort leaves notes of equal time in the server's order; those
    // with time 0 come after all with a later time.
    std::stable_sort(kept.begin(), kept.end(), [](const KeptNote& a, const KeptNote& b) { return a.time > b.time; });
    s.append("\n== Zadnje opombe ==\n");
    // The limit applies after sorting, so it keeps the five newest and not the first five
    // received.
    for (std::size_t i = 0; i < kept.size() && i < newest_notes; ++i)
      s.append(kept[i].time_text).append(" ").append(kept[i].author).append(": ").append(kept[i].first_line).push_back('\n');
  }
  return s;
}

}  // namespace vv::checks
