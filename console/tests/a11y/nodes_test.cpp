#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "a11y/nodes.h"
#include "a11y/snapshot.h"

namespace vv::a11y {
namespace {

TEST(Nodes, OnlyReadableWidgetsOfSensibleSizeBecomeNodes) {
  const std::string upper = "Zgoraj", lower = "Spodaj", icon = "\xEE\x9C\x8D", with_icon = "\xEE\x9C\x8D Shrani ";
  const std::string long_name(161, 'a');
  const std::vector<TextAt> texts = {
      {&lower, {10, 40, 80, 20}}, {&upper, {10, 10, 80, 20}}, {&icon, {310, 10, 20, 20}},
      {&with_icon, {410, 10, 80, 20}}, {&long_name, {610, 10, 80, 20}}, {&upper, {1, 200, 1, 20}},
  };
  const std::vector<WidgetAt> widgets = {
      {1, {0, 0, 100, 80}},        // two texts: upper first
      {1, {0, 0, 100, 80}},        // the same id again: first wins
      {2, {300, 0, 40, 40}},       // an icon only
      {3, {400, 0, 100, 40}},      // icon glyph removed, trimmed
      {4, {600, 0, 100, 40}},      // a name of 161 characters
      {5, {0, 190, 3, 40}},        // too narrow
      {6, {0, 0, 1000, 700}},      // too large
  };
  const std::vector<Node> nodes = build_nodes(widgets, texts);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].name, "Zgoraj Spodaj");
  EXPECT_EQ(nodes[0].id, 1u);
  EXPECT_EQ(nodes[1].name, "Shrani");
  EXPECT_EQ(nodes[1].rect, (gfx::Rect{400, 0, 100, 40}));
}

// Readers never see a half-replaced list: every published list is uniform.
TEST(Snapshot, IsSwappedWholeUnderItsLock) {
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      const Snapshot s = snapshot();
      for (const Node& n : s.nodes)
        if (n.id != s.focus || n.name.size() != s.nodes.size()) ++torn;
      ++reads;
    }
  });
  for (std::uint64_t k = 1; k <= 2000 || reads.load() < 50; ++k) {
    Snapshot s;
    s.focus = k;
    const std::size_t count = 1 + k % 17;
    for (std::size_t i = 0; i < count; ++i) s.nodes.push_back(Node{std::string(count, 'x'), k, {}});
    publish(std::move(s));
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn.load(), 0);
  publish(Snapshot{});
}

TEST(PendingInvoke, OneSlotTakenOnce) {
  set_pending_invoke(7);
  set_pending_invoke(9);  // a second Invoke before the frame replaces the first
  EXPECT_EQ(take_pending_invoke(), std::optional<std::uint64_t>(9));
  EXPECT_EQ(take_pending_invoke(), std::nullopt);
}

}  // namespace
}  // namespace vv::a11y
