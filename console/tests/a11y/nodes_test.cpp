// Accessible nodes built from a frame's widgets and recorded texts.
#include <gtest/gtest.h>

#include "a11y/nodes.h"
#include "a11y/snapshot.h"

namespace vv::a11y {

TEST(JoinTexts, DropsIconGlyphsAndBlanks) {
  EXPECT_EQ(join_texts({"\xEE\x9C\xBE  Shrani ", "", "  ", "\xEE\xA5\x86"}), "Shrani");
  EXPECT_EQ(join_texts({"Naprave", "12 na spletu"}), "Naprave 12 na spletu");
  EXPECT_EQ(join_texts({"čšž\xEF\xA3\xBF"}), "čšž") << "U+F8FF is the last private-use character";
  EXPECT_EQ(join_texts({"\xEF\xA4\x80"}), "\xEF\xA4\x80") << "U+F900 is not private use";
}

TEST(BuildNodes, TextsInsideWidgetsInReadingOrder) {
  const std::string lower = "spodaj", upper = "zgoraj", outside = "zunaj", icon = "\xEE\x9C\xBE";
  const std::vector<TextAt> texts{
      {&lower, {10, 40, 80, 20}}, {&upper, {10, 10, 80, 20}}, {&outside, {300, 10, 50, 20}}, {&icon, {500, 500, 10, 10}}};
  const std::vector<WidgetAt> widgets{
      {1, {0, 0, 100, 70}},     // two texts, one above the other
      {1, {280, 0, 100, 40}},   // same id again: the first registration wins
      {2, {280, 0, 100, 40}},   // holds "zunaj"
      {3, {0, 0, 3, 40}},       // too narrow
      {4, {0, 0, 1000, 700}},   // too large
      {5, {490, 490, 30, 30}},  // only an icon glyph
      {6, {600, 600, 50, 50}},  // no text at all
  };
  const std::vector<Node> nodes = build_nodes(widgets, texts);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, "zgoraj spodaj");
  EXPECT_EQ(nodes[0].id, 1u);
  EXPECT_EQ(nodes[0].rect, (gfx::Rect{0, 0, 100, 70}));
  EXPECT_EQ(nodes[1].name, "zunaj");
  EXPECT_EQ(nodes[1].id, 2u);
}

TEST(BuildNodes, NameLengthLimitCountsCharacters) {
  const std::string ok(160, 'a'), too_long(161, 'a'), slovenian = [] {
    std::string s;
    for (int i = 0; i < 160; ++i) s += "č";
    return s;
  }();
  for (const auto& [text, want] : {std::pair{&ok, 1u}, std::pair{&too_long, 0u}, std::pair{&slovenian, 1u}}) {
    const std::vector<TextAt> texts{{text, {0, 0, 10, 10}}};
    EXPECT_EQ(build_nodes({{7, {0, 0, 20, 20}}}, texts).size(), want) << text->size();
  }
  // A centre on the edge counts as inside; 2000 x 400 is over the area limit.
  const std::string t = "rob";
  EXPECT_EQ(build_nodes({{8, {0, 0, 10, 10}}}, {{&t, {5, 5, 10, 10}}}).size(), 1u);
  EXPECT_EQ(build_nodes({{9, {0, 0, 2000, 400}}}, {{&t, {5, 5, 10, 10}}}).size(), 0u);
}

TEST(Snapshot, PendingInvokeIsTakenOnce) {
  const HWND w = reinterpret_cast<HWND>(0x5010);
  set_pending_invoke(w, 11);
  set_pending_invoke(w, 12);  // a second one before the next frame replaces the first
  EXPECT_EQ(take_pending_invoke(w), std::optional<std::uint64_t>(12));
  EXPECT_EQ(take_pending_invoke(w), std::nullopt);
  publish(Snapshot{w, 5, 144, {Node{"x", 5, {}}}});
  const Snapshot s = snapshot(w);
  EXPECT_EQ(s.focus, 5u);
  EXPECT_FLOAT_EQ(s.dpi, 144);
  ASSERT_EQ(s.nodes.size(), 1u);
  forget(w);
}

// Each window keeps its own snapshot and Invoke slot until it goes.
TEST(Snapshot, EachWindowHasItsOwnRecord) {
  const HWND a = reinterpret_cast<HWND>(0x5020), b = reinterpret_cast<HWND>(0x5030);
  publish(Snapshot{a, 1, 96, {Node{"a", 1, {}}}});
  publish(Snapshot{b, 2, 144, {Node{"b", 2, {}}, Node{"c", 3, {}}}});
  set_pending_invoke(a, 1);
  EXPECT_EQ(snapshot(a).nodes.size(), 1u);
  EXPECT_EQ(snapshot(b).nodes.size(), 2u);
  EXPECT_EQ(snapshot(b).focus, 2u);
  EXPECT_EQ(take_pending_invoke(b), std::nullopt);
  EXPECT_EQ(take_pending_invoke(a), std::optional<std::uint64_t>(1));
  forget(a);
  EXPECT_TRUE(snapshot(a).nodes.empty());
  EXPECT_EQ(snapshot(a).window, nullptr);
  EXPECT_EQ(snapshot(b).nodes.size(), 2u);
  forget(b);
}

}  // namespace vv::a11y
