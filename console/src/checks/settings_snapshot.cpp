// Writing and reading the settings snapshot note, and finding the newest one.
#include "checks/settings_snapshot.h"

#include <algorithm>
#include <array>
#include <vector>

#include "kit/text_edit.h"

namespace vv::checks {
namespace {

// A name's position here is its rank, and write_snapshot offers room in that order, so "Programi"
// (11) is tried after every other listed section. Names are matched byte for byte: changing a
// letter or its case turns a section into an unknown one of rank 12.
constexpr std::array<std::string_view, 12> ranked_sections{
    "Omrežje",          "Požarni zid",        "Skrbniki",          "Oddaljeno namizje",
    "Posrednik",        "Datoteka hosts",     "Deljene mape",      "Zagonski programi",
    "Samodejne storitve", "Pravila požarnega zidu", "Načrtovana opravila", "Programi"};

// The names in byte order, then stably by rank (only rank 12 repeats).
template <class Names>
std::vector<std::string_view> in_section_order(const Names& names) {
  // Holds views, not copies: the texts behind names must outlive the returned list. The names have
  // to arrive in byte order already, since the sort below looks at rank alone.
  std::vector<std::string_view> order;
  for (const auto& n : names) order.emplace_back(n);
  std::stable_sort(order.begin(), order.end(), [](std::string_view a, std::string_view b) {
    return snapshot_section_rank(a) < snapshot_section_rank(b);
  });
  return order;
}

// The map yields its keys in byte order, which in_section_order relies on. The views point at
// those keys, so the map must stay unchanged while they are used.
std::vector<std::string_view> section_names(const SnapshotSections& sections) {
  std::vector<std::string_view> names;
  for (const auto& [name, items] : sections) names.emplace_back(name);
  return names;
}

}  // namespace

std::size_t snapshot_section_rank(std::string_view name) {
  for (std::size_t i = 0; i < ranked_sections.size(); ++i)
    if (ranked_sections[i] == name) return i;
  return ranked_sections.size();
}

std::size_t snapshot_section_rank_of_value(const std::string& name) { return snapshot_section_rank(name); }

std::string write_snapshot(const SnapshotSections& sections, std::string_view device_name,
                           std::string_view time_text) {
  std::string body;
  std::size_t body_chars = 0;
  std::vector<std::string_view> cut;
  for (std::string_view name : in_section_order(section_names(sections))) {
    std::string block;
    // Every line repeats the section's name, so each can be read without the lines before it. A
    // section without items gives an empty block: it always fits, but leaves no line and is
    // missing when the text is read back.
    for (const std::string& item : sections.find(name)->second) {
      block.append(name).push_back('\t');
      block.append(item).push_back('\n');
    }
    // The count covers names, tabs and line feeds too. A section goes in whole or not at all: with
    // 7,000 characters used, a block of 700 would make 7,700 and is cut, while a following block
    // of 500 makes 7,500 and is kept.
    const std::size_t block_chars = kit::char_count(block);
    if (body_chars + block_chars <= snapshot_body_chars) {
      body += block;
      body_chars += block_chars;
    } else {
      cut.push_back(name);  // a later, smaller section may still fit
    }
  }
  std::string text(snapshot_mark);
  // The name is the server's: a line break in it would start item or cut lines of its own.
  const std::size_t name_at = text.size() + 1;
  text.append(" ").append(device_name);
  // Runs before the time and the header's own line feed are appended, so that line feed survives.
  // name_at skips the mark and the space after it.
  std::replace_if(text.begin() + static_cast<std::ptrdiff_t>(name_at), text.end(),
                  [](char c) { return c == '\n' || c == '\r'; }, ' ');
  text.append(", ").append(time_text).push_back('\n');
  if (!cut.empty()) {
    text.append(snapshot_cut_prefix);
    for (std::size_t i = 0; i < cut.size(); ++i) text.append(i ? ", " : "").append(cut[i]);
    text.push_back('\n');
  }
  return text + body;
}

std::optional<Snapshot> parse_snapshot(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t end = text.find('\n');
  std::string_view first = text.substr(0, end);
  // The carriage return is dropped only from a line that a line feed ended; a last line without
  // one keeps its bytes as they are.
  if (end != std::string_view::npos && first.ends_with('\r')) first.remove_suffix(1);
  // Only the mark is checked. The device name and time behind it are for people and do not reach
  // the Snapshot.
  if (!first.starts_with(snapshot_mark)) return std::nullopt;
  Snapshot snap;
  std::size_t pos = end == std::string_view::npos ? text.size() : end + 1;
  while (pos < text.size()) {
    end = text.find('\n', pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // Tested before the tab split, so a line with this prefix is never taken for an item. It may
    // stand anywhere after the header, and several such lines add up in one set.
    if (line.size() >= snapshot_cut_prefix.size() && line.starts_with(snapshot_cut_prefix)) {
      std::string_view rest = line.substr(snapshot_cut_prefix.size());
      for (;;) {
        // The separator must match the one write_snapshot joins with. "A, B" stores "A", drops
        // three characters, then finds no comma and stores "B" as the last name.
        const std::size_t comma = rest.find(", ");
        snap.cut.emplace(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
      }
      continue;
    }
    // The first tab ends the name; later ones belong to the item, so "Programi<TAB>A<TAB>B" gives
    // the item "A<TAB>B".
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    std::string_view name = line.substr(0, tab);
    // The map's std::less<> allows a lookup by view, so a std::string for the name is built only
    // when the section is new.
    auto section = snap.sections.find(name);
    if (section == snap.sections.end()) section = snap.sections.emplace(std::string(name), SnapshotItems{}).first;
    section->second.emplace(line.substr(tab + 1));
  }
  return snap;
}

std::optional<SnapshotNote> newest_snapshot_note(const nlohmann::json& reply, ReadTime read_time) {
  const nlohmann::json* list = nullptr;
  // Both reply shapes lead to one list; any other shape ends with no note rather than an error.
  if (reply.is_array()) {
    list = &reply;
  } else if (reply.is_object()) {
    const auto items = reply.find("items");
    if (items != reply.end() && items->is_array()) list = &*items;
  }
  std::optional<SnapshotNote> newest;
  if (!list) return newest;
  for (const nlohmann::json& note : *list) {
    if (!note.is_object()) continue;  // its text is empty: never a snapshot
    const auto text = note.find("text");
    if (text == note.end() || !text->is_string()) continue;
    std::optional<Snapshot> snap = parse_snapshot(text->get_ref<const std::string&>());
    if (!snap) continue;
    std::int64_t time = 0;
    const auto created = note.find("createdAt");
    // A null read_time is allowed: every note then has time 0 and the first snapshot listed wins.
    if (created != note.end() && created->is_string() && read_time)
      time = read_time(created->get_ref<const std::string&>()).value_or(0);
    // The strict comparison keeps the earlier listed of equal times; the test for an empty newest
    // lets a note of time 0 be chosen at all.
    if (!newest || time > newest->time) newest = SnapshotNote{std::move(*snap), time};
  }
  return newest;
}

}  // namespace vv::checks
