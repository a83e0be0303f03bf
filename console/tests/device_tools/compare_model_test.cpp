/*
 * Checks how two device records and their program lists are turned into the texts of a comparison,
 * without a window or a server. Row texts are built from a record and a key. The search side turns
 * a device reply into candidates, normalises what was typed and filters the candidates with it, so
 * filter_candidates expects text that has been through search_text. Program lists are compared
 * first and shortened for display afterwards. JSON of an unexpected shape gives empty texts or
 * lists rather than errors.
 */
#include <gtest/gtest.h>

#include "device_tools/compare_model.h"
#include "device_tools/record_rows.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

TEST(CompareRows, FieldTexts) {
  const double gib = 1073741824.0;
  const json record = {
      {"pendingReboot", true},
      {"locked", false},
      {"state", nullptr},
      {"summary", {{"state", "Online"}, {"osName", "Windows 11"}, {"cpuCores", 8}, {"model", "T14"}}},
      {"ramBytes", 17179869184ull},
      {"tags", json::array({"a", 1})},
      {"score", 12.5},
      {"disks", json::array({{{"model", "X"}, {"sizeBytes", 500 * gib}, {"freeBytes", 100 * gib}},
                             {{"name", "C:"}, {"totalBytes", 64 * gib}},
                             json::object()})},
  };
  // A disk is named by its model, then its name, then the word "disk". Its size comes from
  // sizeBytes or else totalBytes, and the free space is added only when it is known. That is why
  // the empty object ends up as "disk 0 GB". Composed rows keep their fixed spaces and brackets
  // around missing parts, as in "Windows 11  ()".
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"pendingReboot", "da"},
      {"locked", "ne"},
      {"missing", ""},
      {"state", "Online"},  // null in the record, present in the summary
      {"os", "Windows 11  ()"},
      {"hw", " T14"},
      {"cpu", " (8 jeder)"},
      {"ram", "16 GB"},
      {"tags", "[\"a\",1]"},
      {"score", "12.5"},
      {"disks", "X 500 GB, prosto 100 GB; C: 64 GB; disk 0 GB"},
      {"uptime", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(compare_row(record, c.key), c.text) << c.key;
  EXPECT_EQ(compare_row(json::object(), "os"), "  ()");
  EXPECT_EQ(compare_row(json{{"disks", json::array()}}, "disks"), "");
  EXPECT_EQ(compare_row(json{{"summary", {{"ramBytes", 1}}}}, "ram"), "");  // composed rows read the record only

  // The two largest units are shown: 90000 seconds are 86400 + 3600, so "1 d 1 h". A negative
  // count is raised to 0, while a fraction or a text gives an empty cell.
  struct Uptime {
    json value;
    const char* text;
  } uptimes[] = {{59, "59 s"}, {3600, "1 h 0 min"}, {90000, "1 d 1 h"}, {12.5, ""}, {-4, "0 s"}, {"5", ""}};
  for (const auto& u : uptimes)
    EXPECT_EQ(compare_row(json{{"uptimeSeconds", u.value}}, "uptime"), u.text) << u.value.dump();
  // The first argument is no object, so the value is taken from the second.
  EXPECT_EQ(json_field_text(json::array(), json{{"k", 7}}, "k"), "7");
}

TEST(CompareSearch, CandidatesAndMatches) {
  json items = json::array();
  items.push_back({{"id", "open"}, {"displayName", "Pisarna 1"}});
  for (int i = 0; i < 12; ++i)
    items.push_back({{"id", "d" + std::to_string(i)}, {"hostname", "PC-" + std::to_string(i)},
                     {"customerName", "ŠOLA Pisarna"}});
  items.push_back({{"id", 5}, {"displayName", "Pisarna brez id"}});
  items.push_back("x");
  const auto candidates = candidates_from_reply(json{{"items", items}}, "open");
  // Of the fifteen items twelve remain: the open device, the one whose id is a number and the bare
  // text are left out.
  ASSERT_EQ(candidates.size(), 12u);
  // Without a displayName the hostname serves as the name.
  EXPECT_EQ(candidates[0].name, "PC-0");
  // The open device never matches; twelve matches show eight; case is ignored on both sides.
  const auto matches = filter_candidates(candidates, search_text("  šola pisarna "));
  // The typed text is trimmed and lower-cased, Š included, and it matches the customer name here.
  // The limit keeps the first eight in reply order, so the last one shown is d7.
  ASSERT_EQ(matches.size(), 8u);
  EXPECT_EQ(matches[7].id, "d7");
  // The match is on part of the name: "pc-1" would also find PC-1 and PC-10, but "pc-11" fits one
  // device.
  EXPECT_EQ(filter_candidates(candidates, search_text("pc-11")).size(), 1u);
  EXPECT_TRUE(filter_candidates(candidates, search_text("tiskalnik")).empty());
  EXPECT_EQ(search_text("   "), "");
  EXPECT_TRUE(candidates_from_reply(json::array(), "open").empty());
}

// Names are trimmed before they are compared and blank ones are skipped. " Skupni " and "Skupni"
// are therefore one program, whose version 2.0 differs from 1.0 on the other side. "Brez" appears
// in no list, because a missing version equals an empty one.
TEST(ComparePrograms, Differences) {
  json here = json::array();
  for (int i = 0; i < 45; ++i) here.push_back({{"name", "Program " + std::to_string(100 + i)}, {"version", "1"}});
  here.push_back({{"name", " Skupni "}, {"version", "1.0"}});
  here.push_back({{"name", "Skupni"}, {"version", "2.0"}});  // the later entry wins
  here.push_back({{"name", "zoom"}, {"version", "5"}});
  here.push_back({{"name", "   "}, {"version", "9"}});
  here.push_back({{"name", "Brez"}});
  const json there = json::array({{{"name", "Skupni"}, {"version", "1.0"}},
                                  {{"name", "Zoom"}, {"version", "5"}},
                                  {{"name", "Brez"}, {"version", ""}},
                                  {{"name", "Samo tam"}}});
  const ProgramLists lists = compare_programs(here, there);
  ASSERT_EQ(lists.only_here.size(), 46u);  // 45 programs and "zoom" (case counts)
  // The result is sorted: "Zoom" stands before "Samo tam" in the input but after it here.
  EXPECT_EQ(lists.only_there, (std::vector<std::string>{"Samo tam", "Zoom"}));
  EXPECT_EQ(lists.different, (std::vector<std::string>{"Skupni: 2.0 / 1.0"}));

  // Takes just the numbered programs; the lower-case "zoom" sorts behind them as the 46th.
  std::vector<std::string> forty_five(lists.only_here.begin(), lists.only_here.begin() + 45);
  const std::string text = program_list_text(forty_five);
  // Forty names and the closing line make 41 lines, hence 40 line breaks. Names run from 100, so
  // the last one shown is 139, and 45 - 40 leaves 5 for the closing line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
  EXPECT_TRUE(text.ends_with("Program 139\n… in še 5")) << text;
  EXPECT_EQ(program_list_text({}), "–");
  const ProgramLists none = compare_programs(json::array(), json(nullptr));
  EXPECT_TRUE(none.only_here.empty() && none.only_there.empty() && none.different.empty());
}

}  // namespace
}  // namespace vv::device_tools
