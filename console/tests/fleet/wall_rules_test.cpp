// The wall's pure rules: thumbnail bytes, duplicates, filters, groups and grid.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fleet/wall_rules.h"

namespace vv::fleet {
namespace {

using nlohmann::json;

// Unusable replies give nullopt, never an empty byte list, so a caller has one case to check.
TEST(Wall, ThumbnailBytesAreDecodedOnlyFromABoundedText) {
  using Bytes = std::vector<std::uint8_t>;
  // Eight characters with two pads decode to four bytes: "/9j/" gives FF D8 FF and "4A==" gives
  // E0.
  EXPECT_EQ(thumbnail_bytes(json{{"jpegBase64", "/9j/4A=="}}), (Bytes{0xFF, 0xD8, 0xFF, 0xE0}));
  // The cases are an empty text, a number in place of text, a missing field, a reply that is not
  // an object, and a text one base64 group over the limit.
  for (const json& reply : {json{{"jpegBase64", ""}}, json{{"jpegBase64", 5}}, json::object(), json::array(),
                            json{{"jpegBase64", std::string(max_thumbnail_base64 + 4, 'A')}}})
    EXPECT_EQ(thumbnail_bytes(reply), std::nullopt) << reply.dump().substr(0, 40);
  // The limit itself is still allowed. Without padding every four characters become three bytes,
  // hence the / 4 * 3.
  EXPECT_EQ(thumbnail_bytes(json{{"jpegBase64", std::string(max_thumbnail_base64, 'A')}})->size(),
            max_thumbnail_base64 / 4 * 3);
}

TEST(Wall, DuplicatesFiltersGroupsAndGrid) {
  // The order matters, because the expectations below compare addresses in this vector. Rows 0 and
  // 1 count as one device although case and a trailing space differ; row 2 has the same name but
  // another customer, so it stays.
  const std::vector<json> rows = {
      {{"deviceName", "PC"}, {"customerName", "K"}, {"online", false}, {"lastSeenAt", "2026-01-02"}},
      {{"deviceName", "pc "}, {"customerName", "k"}, {"online", true}, {"lastSeenAt", "2026-01-01"}},
      {{"deviceName", "PC"}, {"customerName", "Drugi"}},
      {{"deviceName", ""}},
      {{"deviceName", ""}},
      {{"deviceName", "A"}, {"customerName", "X"}, {"lastSeenAt", "1"}},
      {{"deviceName", "a"}, {"customerName", "X"}, {"lastSeenAt", "1"}},
      {{"deviceName", "B"}, {"lastSeenAt", "1"}},
      {{"deviceName", "b"}, {"lastSeenAt", "2"}},
      "niz",
  };
  // The result holds pointers into rows, not copies, so rows must outlive it. Being online
  // outweighs lastSeenAt: row 1 wins over row 0 although it was seen a day earlier.
  const std::vector<const json*> kept = distinct_wall_rows(rows);
  ASSERT_EQ(kept.size(), 7u);
  EXPECT_EQ(kept[0], &rows[1]);  // the online one, at its own position
  EXPECT_EQ(kept[1], &rows[2]);
  EXPECT_EQ(kept[2], &rows[3]);  // no name: never merged
  EXPECT_EQ(kept[3], &rows[4]);
  EXPECT_EQ(kept[4], &rows[5]);  // equal: the first
  EXPECT_EQ(kept[5], &rows[8]);  // greater lastSeenAt
  // An entry that is a plain string has no name to compare, so it passes through.
  EXPECT_EQ(kept[6], &rows[9]);
  const json r = {{"deviceName", "Blagajna"}, {"localIp", "10.0.0.5"}, {"health", "Warning"}, {"online", true}};
  EXPECT_TRUE(wall_row_passes(r, 3, "10.0"));
  // The search text is not trimmed: the leading space alone turns the match above into a miss.
  EXPECT_FALSE(wall_row_passes(r, 3, " 10"));
  // The number selects the filter. This online row with a Warning passes 3 and 1 but not 2.
  EXPECT_FALSE(wall_row_passes(r, 2, ""));
  EXPECT_TRUE(wall_row_passes(r, 1, "blag"));
  const json a = {{"companyName", "Beta"}}, b = {{"companyName", "alfa"}}, c = {{"companyName", ""}, {"customerName", "Z"}};
  // The order ignores case: "alfa" comes before "Beta", although a byte comparison would put the
  // capital first.
  EXPECT_TRUE(compare_wall_rows(b, a));
  // A companyName that is present but empty is still the key; customerName is used when the
  // company is missing.
  EXPECT_EQ(wall_group_key(c), "");
  EXPECT_EQ(wall_group_key(json{{"customerName", "Z"}}), "Z");
  EXPECT_EQ(wall_grid(291).columns, 1);
  EXPECT_EQ(wall_grid(596).columns, 2);
  EXPECT_FLOAT_EQ(wall_grid(188).thumb_height, 120);
  EXPECT_FLOAT_EQ(wall_grid(428).thumb_height, 200);
  EXPECT_FLOAT_EQ(wall_grid(428).tile_height, 402);
  // A request for help outranks the online state in the label.
  EXPECT_EQ(wall_pill(json{{"helpRequested", true}, {"online", true}}).label, "Prosi za pomoč");
  EXPECT_EQ(wall_pill(json::object()).label, "Brez povezave");
  EXPECT_EQ(wall_user_line(json{{"user", "ana"}, {"locked", true}}), "ana · zaklenjeno");
  EXPECT_EQ(wall_user_line(json::object()), "Ni prijavljenega uporabnika");
  // A row without an online field counts as not online, so only row 1 adds to that number.
  const WallCounts counts = count_wall_rows(kept);
  EXPECT_EQ(counts.all, 7u);
  EXPECT_EQ(counts.online, 1u);
}

TEST(Wall, GroupsKeepTheirOrderAndCountEveryRowOfTheirExactKey) {
  // Row 8 has a number as its companyName, which is treated like a missing one, so its
  // customerName "beta" becomes the key.
  const std::vector<json> rows = {
      {{"deviceName", "1"}, {"companyName", "ACME"}},
      {{"deviceName", "2"}, {"companyName", "Beta"}},
      {{"deviceName", "3"}, {"companyName", "acme"}},
      {{"deviceName", "4"}, {"customerName", "Zeta"}},
      {{"deviceName", "5"}, {"companyName", "ACME"}},
      {{"deviceName", "6"}},
      {{"deviceName", "7"}, {"companyName", "Šola"}},
      {{"deviceName", "8"}, {"companyName", 5}, {"customerName", "beta"}},
  };
  std::vector<const json*> shown;
  for (const json& row : rows) shown.push_back(&row);
  // Groups are ordered by lower-case key, the empty key first. "Šola" lands after "Zeta", as its
  // first UTF-8 byte is greater than any ASCII letter.
  const std::vector<WallGroupRow> grouped = group_wall_rows(shown);
  struct Want {
    const char* name;
    const char* key;
    std::size_t count;
  };
  // Equal lower-case keys keep list order, so "ACME" and "acme" interleave and
  // each header counts its own exact key over all shown rows.
  const Want want[] = {{"6", "", 1},     {"1", "ACME", 2}, {"3", "acme", 1}, {"5", "ACME", 2},
                       {"2", "Beta", 1}, {"8", "beta", 1}, {"4", "Zeta", 1}, {"7", "Šola", 1}};
  ASSERT_EQ(grouped.size(), std::size(want));
  for (std::size_t i = 0; i < grouped.size(); ++i) {
    EXPECT_EQ((*grouped[i].row)["deviceName"], want[i].name) << i;
    EXPECT_EQ(grouped[i].key, want[i].key) << i;
    EXPECT_EQ(grouped[i].count, want[i].count) << i;
  }
  EXPECT_TRUE(group_wall_rows({}).empty());
}

}  // namespace
}  // namespace vv::fleet
