/*
 * Checks how a JSON reply to an action becomes the text or table of a dialog. The first two tests
 * cover the rules for a single key: its caption, and whether it is an identifier to hide. The
 * later ones run whole replies through result_json_text, which appends lines to a vector, and
 * through action_result_text, where the shape of the reply decides between a table, the wake
 * report, plain lines and a short fixed answer. The tests share only the UUID constant, so they
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "present/result_dialog.h"
#include "present/result_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

constexpr const char* uuid = "0c3e6a1e-2f4b-4a7c-9d11-5b7e1c2a9f00";

// Keys without a set caption are split into words: "consecutiveFailures" breaks at the capital and
// "last_status" at the underscore, while a leading underscore stays. The lookup minds case, so
// "Name" keeps its own text although "name" gives "Ime". Raising the first letter can lengthen the
// text, as ß becomes SS.
TEST(ResultText, KeyCaptions) {
  struct Case {
    const char* key;
    const char* caption;
  } cases[] = {
      {"ok", "Uspešno"},          {"total", "Število"},          {"email", "E-pošta"},
      {"timedOut", "Čas potekel"}, {"expiresAt", "Poteče"},      {"durationMs", "Trajanje (ms)"},
      {"hostname", "Ime računalnika"}, {"description", "Opis"}, {"deviceName", "Device name"},
      {"consecutiveFailures", "Consecutive failures"}, {"last_status", "Last status"}, {"os", "Os"},
      {"", ""}, {"Name", "Name"}, {"čas", "Čas"}, {"zadnjiČas", "Zadnji čas"}, {"ßx", "SSx"},
      {"_x", "_x"}, {"a1B", "A1 b"},
  };
  for (const auto& c : cases) EXPECT_EQ(result_key_caption(c.key), c.caption) << c.key;
}

// Both halves must hold: the key ends in "id" in any letter case, which also catches "paid", and
// the value is a string in the full UUID form. A number, a lost dash or one dash too many at the
// end keeps the field visible.
TEST(ResultText, UuidIdFields) {
  struct Case {
    const char* key;
    json value;
    bool hidden;
  } cases[] = {
      {"id", uuid, true},          {"ID", uuid, true},        {"deviceId", uuid, true}, {"customerid", uuid, true},
      {"paid", uuid, true},        {"d", uuid, false},         {"idx", uuid, false},     {"id", 5, false},
      {"id", "0c3e6a1e-2f4b-4a7c-9d115b7e1c2a9f00", false},    {"id", "a-b-c-d-e", false},
      {"id", "0c3e6a1e-2f4b-4a7c-9d11-5b7e1c2a9f00-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_uuid_id_field(c.key, c.value), c.hidden) << c.key << " " << c.value.dump();
}

// Ends each line with a newline, so no lines at all ("") can be told from one empty line ("\n").
std::string joined(const json& v) {
  std::vector<std::string> lines;
  result_json_text(v, 0, lines);
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

TEST(ResultText, IndentedJsonText) {
  // nlohmann::json keeps object keys sorted, so the expected text runs extra, name, tags whatever
  // the order here. The UUID, the null, the empty object and the empty string leave no line.
  json nested = {{"id", uuid}, {"name", "Ana"}, {"extra", {{"size", 12}, {"inner", {{"ok", true}}}}}, {"gone", nullptr},
                 {"empty", json::object()}, {"tags", json::array({"a", "b"})}, {"blank", ""}};
  EXPECT_EQ(joined(nested),
            "Extra:\n"
            "    Inner:\n"
            "        Uspešno: da\n"
            "    Velikost: 12\n"
            "Ime: Ana\n"
            "Tags: a, b\n");
  json many = json::array();
  // The heading counts all 45 records but only the first 30 are listed, which makes 1 + 30 = 31
  // lines. Starting at depth 1 puts the heading four spaces in and the records eight.
  for (int i = 0; i < 45; ++i) many.push_back({{"name", "r" + std::to_string(i)}});
  std::vector<std::string> lines;
  result_json_text(json{{"items", many}}, 1, lines);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "    Postavke (45):");
  EXPECT_EQ(lines[1], "        • r0");
  EXPECT_EQ(lines[30], "        • r29");
  EXPECT_EQ(joined(json("x")), "x\n");
  EXPECT_EQ(joined(json()), "\n");
  EXPECT_EQ(joined(json::object()), "");
}

TEST(ResultText, TableDialog) {
  // The UUID column is dropped. A row that is no record keeps its place as blank cells, and a
  // missing "total" is blank too, so each row has as many cells as there are columns.
  kit::Dialog d = action_result_text("Seznam", json{{"rows", json::array({{{"id", uuid}, {"name", "A"}, {"total", 3}},
                                                                           json("not a record"),
                                                                           {{"name", "B"}}})}});
  EXPECT_EQ(d.title, "Seznam");
  EXPECT_EQ(d.confirm_label, "Zapri");
  ASSERT_TRUE(d.table.has_value());
  EXPECT_EQ(d.table->columns, (std::vector<std::string>{"Ime", "Število"}));
  EXPECT_EQ(d.table->rows, (std::vector<std::vector<std::string>>{{"A", "3"}, {"", ""}, {"B", ""}}));

  json wide = json::object();
  // Twelve keys, a to l, go in and eight columns come out. The second row's "z" gets no column,
  // and its "a" still lands in the first.
  for (char c = 'a'; c < 'a' + 12; ++c) wide[std::string(1, c)] = 1;
  kit::Dialog w = action_result_text("W", json::array({wide, {{"z", 1}, {"a", 2}}}));
  ASSERT_TRUE(w.table.has_value());
  EXPECT_EQ(w.table->columns, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
  EXPECT_EQ(w.table->rows[1], (std::vector<std::string>{"2", "", "", "", "", "", "", ""}));
}

TEST(ResultText, WakeReport) {
  // PeerAgent is listed second in the reply but comes first in the text. The Custom entry has
  // neither availability nor explanation: it counts as unavailable, keeps its raw provider name
  // and ends in an empty explanation.
  json reply = {{"availability", "Unavailable"},
                {"options", json::array({{{"provider", "Router"}, {"availability", "Unavailable"}, {"explanation", "ni podprt"}},
                                         {{"provider", "PeerAgent"}, {"availability", "Available"}, {"explanation", "sosed"},
                                          {"relayDeviceName", "PC-2"}},
                                         {{"provider", "Custom"}}})},
                {"primaryMac", "AA:BB:CC:DD:EE:FF"}};
  kit::Dialog d = action_result_text("Prebujanje", reply);
  EXPECT_FALSE(d.table.has_value());
  EXPECT_EQ(d.text,
            "Računalnika trenutno ni mogoče prebuditi.\n\n"
            "✓ Drug računalnik v omrežju: sosed (prek: PC-2)\n"
            "✗ Usmerjevalnik: ni podprt\n"
            "✗ Custom: \n\n"
            "MAC naslov: AA:BB:CC:DD:EE:FF");
  EXPECT_EQ(action_result_text("P", json{{"availability", "Available"}, {"options", json::array()}}).text,
            "Računalnik je mogoče prebuditi.\n");
  // Without an options array the reply is shown as text.
  EXPECT_EQ(action_result_text("P", json{{"availability", "Available"}}).text, "Availability: Available");
}

TEST(ResultText, TextAndEmptyReplies) {
  // Three shapes of nothing to show, an empty array, an empty list inside an object and an empty
  // object, share one answer, so the dialog never opens blank.
  EXPECT_EQ(action_result_text("X", json::array()).text, "Narejeno.");
  EXPECT_EQ(action_result_text("X", json{{"items", json::array()}}).text, "Narejeno.");
  EXPECT_EQ(action_result_text("X", json::object()).text, "Narejeno.");
  EXPECT_EQ(action_result_text("X", json{{"saved", true}, {"id", uuid}}).text, "Shranjeno: da");
  // An array of plain values is joined into text; only records make a table.
  EXPECT_EQ(action_result_text("X", json::array({1, 2})).text, "1, 2");
  kit::Dialog d = action_result_text("X", json{{"ok", true}});
  EXPECT_EQ(d.confirm_label, "V redu");
}

}  // namespace
}  // namespace vv::present
