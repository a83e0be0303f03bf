/*
 * Checks how a device's notes are read and how its data becomes the plain text of a technical
 * sheet. sheet_notes accepts the server's list in either shape and marks snapshot notes through a
 * reader passed in by the caller. tech_sheet_text takes one message with the device under d and
 * the notes under n, prints the sections it has data for, and splits the notes into the newest
 * snapshot and the ordinary ones. Damaged or absent notes must not stop the sheet.
 */
#include "device_tools/tech_sheet_data.h"

#include <gtest/gtest.h>

#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

TEST(SheetNotes, ReadsEitherShapeOfTheList) {
  const auto snapshot_reader = [](std::string_view text) -> std::optional<checks::SnapshotSections> {
    if (!text.starts_with("[KX-POSNETEK v1]")) return std::nullopt;
    return checks::SnapshotSections{{"Omrežje", {"x"}}};
  };
  // The entries get steadily worse: a good note, one with an unreadable time and a numeric author,
  // one with a numeric text, and one that is not an object.
  const nlohmann::json list = nlohmann::json::parse(R"([
    {"text": "Zamenjan toner", "createdAt": "2026-07-01T08:00:00Z", "authorName": "Ana"},
    {"text": "[KX-POSNETEK v1]\nOmrežje", "createdAt": "nekoč", "authorName": 5},
    {"text": 3},
    "ni objekt"
  ])");
  for (const nlohmann::json& reply : {list, nlohmann::json{{"items", list}}}) {
    const auto notes = sheet_notes(reply, snapshot_reader);
    // Damaged entries are kept with empty fields, not skipped, so the count stays 4. An unreadable
    // time becomes 0.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].text, "Zamenjan toner");
    EXPECT_EQ(notes[0].time, *parse_iso_time("2026-07-01T08:00:00Z"));
    EXPECT_EQ(notes[0].time_text, format_local_time(notes[0].time));
    EXPECT_EQ(notes[0].author, "Ana");
    EXPECT_FALSE(notes[0].snapshot);
    EXPECT_EQ(notes[1].time, 0);
    EXPECT_EQ(notes[1].author, "");
    EXPECT_TRUE(notes[1].snapshot);
    EXPECT_EQ(notes[2].text, "");
    EXPECT_EQ(notes[3].text, "");
  }
  // A missing list and an items value that is not an array both give an empty result, without an
  // exception.
  EXPECT_TRUE(sheet_notes(nullptr, snapshot_reader).empty());
  EXPECT_TRUE(sheet_notes(nlohmann::json{{"items", 1}}, snapshot_reader).empty());
}

}  // namespace
}  // namespace vv::device_tools

namespace vv::device_tools {
namespace {

TEST(TechSheetText, FromTheWorkersMessage) {
  // Two snapshots, the older one first, so the choice has to go by createdAt. 17179869184 bytes
  // are 16 × 1024³, printed as 16 GB.
  const nlohmann::json data = nlohmann::json::parse(R"({
    "d": {"id": "dev-b2", "displayName": "Šolski računalnik", "state": "Offline", "pendingReboot": true,
          "summary": {"customerName": "OŠ Trnovo", "manufacturer": "Dell", "model": "OptiPlex 7090",
                      "primaryMac": "00-11-22-33-44-55"},
          "ramBytes": 17179869184, "uptimeSeconds": 90000},
    "n": {"items": [
      {"text": "[KX-POSNETEK v1] PC, 1. 12. 2026 08:00\nOmrežje\tstaro\n", "createdAt": "2026-12-01T08:00:00Z"},
      {"text": "[KX-POSNETEK v1] PC, 15. 12. 2026 09:07\nSkrajšano: Programi\nSkrbniki\tPC\\Ana\nOmrežje\tnovo\n",
       "createdAt": "2026-12-15T08:07:00Z"},
      {"text": "Zamenjan toner\r\nin boben", "authorName": "bojan", "createdAt": "2026-12-14T10:00:00Z"}
    ]}
  })");
  // The settings come from the 15 December snapshot, sorted by section name although the note
  // lists Skrbniki first. Snapshot notes stay out of the last notes, and the toner note is cut at
  // its first line break.
  const std::string want =
      "TEHNIČNI LIST: Šolski računalnik\nPripravljeno 16. 12. 2026 07:00 (Velostran Vuvi)\n"
      "\n== Splošno ==\nStranka: OŠ Trnovo\nStanje: Offline\n"
      "\n== Strojna oprema ==\nProizvajalec, model: Dell OptiPlex 7090\nPomnilnik: 16 GB\n"
      "\n== Sistem ==\nČas delovanja: " + format_duration(90000) + "\nČaka na ponovni zagon: da\n"
      "\n== Omrežje ==\nMAC: 00-11-22-33-44-55\n"
      "\n== Nastavitve (posnetek " + format_local_time(*parse_iso_time("2026-12-15T08:07:00Z")) + ") ==\n"
      "Omrežje:\n  - novo\nSkrbniki:\n  - PC\\Ana\n"
      "\n== Zadnje opombe ==\n" + format_local_time(*parse_iso_time("2026-12-14T10:00:00Z")) +
      " bojan: Zamenjan toner\n";
  EXPECT_EQ(tech_sheet_text(data, "16. 12. 2026 07:00"), want);

  // Notes that could not be read: no snapshot, no notes.
  const std::string bare = tech_sheet_text({{"d", data["d"]}, {"n", nullptr}}, "n");
  EXPECT_NE(bare.find("(Posnetka nastavitev še ni"), std::string::npos);
  EXPECT_EQ(bare.find("Zadnje opombe"), std::string::npos);
}

}  // namespace
}  // namespace vv::device_tools
