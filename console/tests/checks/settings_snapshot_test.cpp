/*
 * Covers the text form in which a device's settings are stored in a note: writing it, reading it
 * back, and finding the newest one among notes. A snapshot is a header line, an optional
 * "Skrajšano: " line naming the sections left out, then one line per item with section and item
 * parted by a tab. The writer orders sections by rank and keeps the item lines within a character
 * budget. The reader accepts damaged text and skips lines it cannot use, but insists on the exact
 * header at the very start.
 */
#include "checks/settings_snapshot.h"

#include <gtest/gtest.h>

#include "kit/text_edit.h"

namespace vv::checks {
namespace {

// Matches only the device name and time that the tests pass to write_snapshot; its length is also
// used to find the second line.
constexpr std::string_view header = "[KX-POSNETEK v1] PC-ANA, 13. 12. 2026 09:07\n";

// Item lines of exactly `chars` characters for one section: "Programi\t" + item + "\n".
SnapshotItems items_of_chars(std::string_view section, std::size_t chars, std::string_view fill = "č") {
  // The 2 are the tab and the line feed. For "Omrežje" the overhead is 7 + 2 = 9, so a line of
  // 7,600 characters needs an item of 7,591.
  const std::size_t line_overhead = kit::char_count(section) + 2;
  std::string item;
  for (std::size_t i = line_overhead; i < chars; ++i) item += fill;  // fill is one character
  return {item};
}

TEST(SettingsSnapshot, RoundTripKeepsSectionsInRankOrder) {
  const SnapshotSections sections = {
      {"Programi", {"7-Zip 23.01", "Mozilla Firefox 121.0"}},
      {"Omrežje", {"IP Intel(R) Ethernet: 192.168.1.20 (DHCP)", "prehod 192.168.1.1"}},
      {"Zagonski programi", {"OneDrive = \"C:\\Program Files\\OneDrive.exe\" /background"}},
      {"Zeta", {"z"}},
      {"Alfa", {"a\tz zavihkom"}},
      {"Prazna", {}},
  };
  const std::string text = write_snapshot(sections, "PC-ANA", "13. 12. 2026 09:07");
  // Known sections come first by rank, whatever their order in the map; unknown ones follow by
  // name, Alfa before Zeta. "Prazna" has no items and so writes no line.
  EXPECT_EQ(text, std::string(header) +
                      "Omrežje\tIP Intel(R) Ethernet: 192.168.1.20 (DHCP)\n"
                      "Omrežje\tprehod 192.168.1.1\n"
                      "Zagonski programi\tOneDrive = \"C:\\Program Files\\OneDrive.exe\" /background\n"
                      "Programi\t7-Zip 23.01\n"
                      "Programi\tMozilla Firefox 121.0\n"
                      "Alfa\ta\tz zavihkom\n"
                      "Zeta\tz\n");
  const std::optional<Snapshot> back = parse_snapshot(text);
  ASSERT_TRUE(back);
  SnapshotSections want = sections;
  // A section without items leaves no trace in the text, so it cannot come back.
  want.erase("Prazna");
  EXPECT_EQ(back->sections, want);
  EXPECT_TRUE(back->cut.empty());
}

TEST(SettingsSnapshot, DeviceNameWithLineBreaksStaysInTheHeader) {
  // A name that would otherwise add an item and hide a section from the comparison.
  const SnapshotSections sections = {{"Programi", {"7-Zip 23.01"}}};
  const std::string text = write_snapshot(sections, "PC\nOmrežje\tlažen\r\nSkrajšano: Programi", "13. 12. 2026 09:07");
  // Each line break character becomes one blank, which is why CR LF leaves two. The tab may stay,
  // since the header line is not read as an item.
  EXPECT_TRUE(text.starts_with("[KX-POSNETEK v1] PC Omrežje\tlažen  Skrajšano: Programi, 13. 12. 2026 09:07\n"));
  const std::optional<Snapshot> back = parse_snapshot(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->sections, sections);
  EXPECT_TRUE(back->cut.empty());
}

TEST(SettingsSnapshot, WriterKeepsTheBudgetAndNamesWhatItCut) {
  // Item lines of exactly 7,600 characters are stored whole.
  SnapshotSections exact = {{"Omrežje", items_of_chars("Omrežje", snapshot_body_chars)}};
  std::string text = write_snapshot(exact, "PC-ANA", "13. 12. 2026 09:07");
  EXPECT_EQ(text.find("Skrajšano"), std::string::npos);
  EXPECT_EQ(parse_snapshot(text)->sections, exact);

  // 7,000 characters stored, Skrbniki (700) would pass 7,600 and is cut, Programi (600) still fits.
  SnapshotSections over = {{"Omrežje", items_of_chars("Omrežje", 7000)},
                           {"Skrbniki", items_of_chars("Skrbniki", 700, "x")},
                           {"Samodejne storitve", items_of_chars("Samodejne storitve", 701)},
                           {"Programi", items_of_chars("Programi", 600)}};
  text = write_snapshot(over, "PC-ANA", "13. 12. 2026 09:07");
  ASSERT_TRUE(text.starts_with(std::string(header) + "Skrajšano: Skrbniki, Samodejne storitve\nOmrežje\t"));
  // The search starts at the second line and finds the end of the "Skrajšano" line, so neither
  // that line nor the header counts towards the budget.
  const std::size_t body_start = text.find('\n', header.size()) + 1;
  EXPECT_EQ(kit::char_count(std::string_view(text).substr(body_start)), 7600u);
  const std::optional<Snapshot> back = parse_snapshot(text);
  ASSERT_TRUE(back);
  // The line lists the names in rank order, but the reader keeps them in a sorted set, so their
  // order is not preserved.
  EXPECT_EQ(back->cut, (std::set<std::string, std::less<>>{"Samodejne storitve", "Skrbniki"}));
  EXPECT_EQ(back->sections.size(), 2u);
  EXPECT_TRUE(back->sections.contains("Programi"));
  EXPECT_FALSE(back->sections.contains("Skrbniki"));
}

// Ranks 0 to 11 belong to known sections; every name tested outside them gets 12, which places it
// after them. The comparison is case-sensitive: "programi" is unknown.
TEST(SettingsSnapshot, RanksByExactName) {
  EXPECT_EQ(snapshot_section_rank("Omrežje"), 0u);
  EXPECT_EQ(snapshot_section_rank("Pravila požarnega zidu"), 9u);
  EXPECT_EQ(snapshot_section_rank("Programi"), 11u);
  EXPECT_EQ(snapshot_section_rank("programi"), 12u);
  EXPECT_EQ(snapshot_section_rank("Pregled ni uspel"), 12u);
  EXPECT_EQ(snapshot_section_rank_of_value("Skrbniki"), 2u);
}

TEST(SettingsSnapshot, ReaderToleratesDamagedInput) {
  struct Case {
    std::string_view text;
    bool snapshot;
    SnapshotSections sections;
    std::set<std::string, std::less<>> cut;
  };
  // The header needs its closing bracket, and a byte order mark or a blank before it disqualifies
  // the text. Items split at the first tab only, so later tabs stay in the item. Lines without a
  // tab are skipped, repeated items merge, and blanks around names and items are kept. The cut
  // line needs the blank after its colon: "Skrajšano:x" is ignored. Several cut lines add up, and
  // an empty name between commas is kept as an empty entry.
  const Case cases[] = {
      {"", false, {}, {}},
      {"[KX-POSNETEK v1]", true, {}, {}},
      {"[KX-POSNETEK v1", false, {}, {}},
      {"[KX-POSNETEK v1\nOmrežje\tx\n", false, {}, {}},
      {"\xEF\xBB\xBF[KX-POSNETEK v1] PC\nOmrežje\tx\n", false, {}, {}},
      {" [KX-POSNETEK v1] PC\nOmrežje\tx\n", false, {}, {}},
      {"[KX-POSNETEK v2] PC\nOmrežje\tx\n", false, {}, {}},
      {"Zamenjan toner", false, {}, {}},
      {"[KX-POSNETEK v1] PC, 1. 1. 2026 08:00\r\nOmrežje\tx\r\n", true, {{"Omrežje", {"x"}}}, {}},
      {"[KX-POSNETEK v1]kar koli\nSkrajšano: \n", true, {}, {""}},
      {"[KX-POSNETEK v1]\nSkrajšano: Programi, , Skrbniki\nOmrežje\tx\nSkrajšano: Programi\n", true,
       {{"Omrežje", {"x"}}}, {"", "Programi", "Skrbniki"}},
      {"[KX-POSNETEK v1]\nProgrami\tUrejevalnik\t2.0\tx64\n", true, {{"Programi", {"Urejevalnik\t2.0\tx64"}}}, {}},
      {"[KX-POSNETEK v1]\n\nbrez zavihka\n\t\nOmrežje\t\nOmrežje\t\n  Omrežje\t y \nzadnja", true,
       {{"", {""}}, {"Omrežje", {""}}, {"  Omrežje", {" y "}}}, {}},
      {"[KX-POSNETEK v1]\nSkrajšano:x\nSkrajšan\nOmrežje\tx\rx\n", true,
       {{"Omrežje", {"x\rx"}}}, {}},
  };
  for (const Case& c : cases) {
    const std::optional<Snapshot> got = parse_snapshot(c.text);
    ASSERT_EQ(got.has_value(), c.snapshot) << c.text;
    // The remaining checks read through the optional, which is empty for text that is not a
    // snapshot.
    if (!got) continue;
    EXPECT_EQ(got->sections, c.sections) << c.text;
    EXPECT_EQ(got->cut, c.cut) << c.text;
  }
}

std::optional<std::int64_t> read_number(std::string_view text) {
  // The empty text needs its own test: find_first_not_of finds nothing in it, and std::stoll would
  // throw. A sign is refused as well.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return std::stoll(std::string(text));
}

TEST(SettingsSnapshot, NewestNoteByTimeFirstListedOnTies) {
  const nlohmann::json notes = nlohmann::json::parse(R"([
    {"text": "Zamenjan toner", "createdAt": "900"},
    {"text": "[KX-POSNETEK v1] A\nOmrežje\tneberljiv čas\n", "createdAt": "včeraj"},
    {"text": "[KX-POSNETEK v1] B\nOmrežje\tprvi\n", "createdAt": "500"},
    {"text": "[KX-POSNETEK v1] C\nOmrežje\tdrugi\n", "createdAt": "500"},
    {"text": "[KX-POSNETEK v1] D\nOmrežje\tstarejši\n", "createdAt": "100"},
    {"text": 5, "createdAt": "999"},
    "ni predmet"
  ])");
  // The highest times, 999 and 900, belong to a note whose text is a number and one that is no
  // snapshot, so neither competes. B and C tie at 500 and B is listed first.
  std::optional<SnapshotNote> newest = newest_snapshot_note(notes, &read_number);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->time, 500);
  EXPECT_EQ(newest->snapshot.sections.at("Omrežje"), SnapshotItems{"prvi"});

  // An unreadable time counts as 0: older than any readable one, newer than none.
  newest = newest_snapshot_note({{"items", nlohmann::json::array({notes[1]})}}, &read_number);
  ASSERT_TRUE(newest);
  EXPECT_EQ(newest->time, 0);
  // Input without a usable list gives no note instead of an error, as does a list with no snapshot
  // in it.
  EXPECT_FALSE(newest_snapshot_note({{"items", 5}}, &read_number));
  EXPECT_FALSE(newest_snapshot_note(nullptr, &read_number));
  EXPECT_FALSE(newest_snapshot_note(nlohmann::json::array({notes[0]}), &read_number));
}

}  // namespace
}  // namespace vv::checks
