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
  const nlohmann::json list = nlohmann::json::parse(R"([
    {"text": "Zamenjan toner", "createdAt": "2026-07-01T08:00:00Z", "authorName": "Ana"},
    {"text": "[KX-POSNETEK v1]\nOmrežje", "createdAt": "nekoč", "authorName": 5},
    {"text": 3},
    "ni objekt"
  ])");
  for (const nlohmann::json& reply : {list, nlohmann::json{{"items", list}}}) {
    const auto notes = sheet_notes(reply, snapshot_reader);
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
  EXPECT_TRUE(sheet_notes(nullptr, snapshot_reader).empty());
  EXPECT_TRUE(sheet_notes(nlohmann::json{{"items", 1}}, snapshot_reader).empty());
}

}  // namespace
}  // namespace vv::device_tools
