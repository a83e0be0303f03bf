// The snapshot is replaced whole: a reader on another thread never sees a mix.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "a11y/snapshot.h"

namespace vv::a11y {
namespace {

// Readers never see a half-replaced list: every published list is uniform.
TEST(Snapshot, IsSwappedWholeUnderItsLock) {
  // Earlier tests of this program leave a real frame's snapshot behind; start from an empty one.
  publish(Snapshot{});
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      const Snapshot s = snapshot(nullptr);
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

}  // namespace
}  // namespace vv::a11y
