// The sketch's tree: rows and columns of the placed boxes and the edges
// between them, for the layouts a technician meets.
#include <gtest/gtest.h>

#include <map>

#include "lan/sketch_layout.h"

namespace vv::lan {
namespace {

using json = nlohmann::json;

// Column and row of each device, by its id.
std::map<std::string, std::pair<float, float>> places(const json& devices, const Sketch& s) {
  std::map<std::string, std::pair<float, float>> out;
  for (const SketchNode& n : s.nodes)
    out[devices[n.device].value("id", std::string())] = {(n.x - 20) / 250, (n.y - 20) / 86};
  return out;
}

TEST(SketchLayout, RouterWithFiveChildrenStandsInTheirMiddle) {
  json devices = json::array({{{"id", "r"}, {"kind", "Router"}, {"ip", "10.0.0.1"}}});
  for (int i = 5; i >= 1; --i) devices.push_back({{"id", "d" + std::to_string(i)}, {"ip", "10.0.0." + std::to_string(10 + i)}});
  const Sketch s = build_sketch(devices);
  ASSERT_EQ(s.nodes.size(), 6u);
  EXPECT_EQ(s.nodes.back().device, 0u);  // children before their parent
  const auto at = places(devices, s);
  EXPECT_EQ(at.at("r"), std::make_pair(0.0f, 2.0f));
  for (int i = 1; i <= 5; ++i)  // by address, not by list order
    EXPECT_EQ(at.at("d" + std::to_string(i)), std::make_pair(1.0f, static_cast<float>(i - 1)));
  ASSERT_EQ(s.edges.size(), 5u);
  EXPECT_FLOAT_EQ(s.edges[0].x1, 220);
  EXPECT_FLOAT_EQ(s.edges[0].y1, 2 * 86 + 20 + 30);
  EXPECT_FLOAT_EQ(s.edges[0].x2, 270);
  EXPECT_FLOAT_EQ(s.edges[0].y2, 20 + 30);
}

TEST(SketchLayout, UplinkCycleIsPlacedAfterTheRootsTree) {
  const json devices = json::array({
      {{"id", "a"}, {"ip", "10.0.0.20"}, {"uplinkId", "b"}},
      {{"id", "gw"}, {"kind", "gateway"}},
      {{"id", "b"}, {"ip", "10.0.0.30"}, {"uplinkId", "a"}},
      {{"id", "c"}, {"ip", "10.0.0.40"}},
  });
  const Sketch s = build_sketch(devices);
  const auto at = places(devices, s);
  EXPECT_EQ(at.at("c"), std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(at.at("gw"), std::make_pair(0.0f, 0.0f));
  // The counter stands at 1 after the root's tree; both cycle members sit half a row above it.
  EXPECT_EQ(at.at("a"), std::make_pair(0.0f, 0.5f));
  EXPECT_EQ(at.at("b"), std::make_pair(1.0f, 0.5f));
  EXPECT_EQ(s.edges.size(), 3u);  // gw-c, a-b, b-a
}

TEST(SketchLayout, OwnUplinkHangsUnderTheRootAndNoRootStacksTrees) {
  const json own = json::array({{{"id", "r"}, {"ip", "192.168.1.1"}}, {{"id", "x"}, {"ip", "192.168.1.5"}, {"uplinkId", "x"}}});
  const auto at = places(own, build_sketch(own));
  EXPECT_EQ(at.at("x"), std::make_pair(1.0f, 0.0f));
  EXPECT_EQ(sketch_root(own), 0u);

  const json none = json::array({{{"id", "p"}, {"ip", "10.0.0.9"}}, {{"id", "k"}, {"ip", "10.0.0.50"}, {"isKey", true}},
                                 {{"id", "q"}, {"ip", "10.0.0.2"}}});
  EXPECT_FALSE(sketch_root(none));
  const auto stacked = places(none, build_sketch(none));
  EXPECT_EQ(stacked.at("k"), std::make_pair(0.0f, 0.0f));  // key devices first
  EXPECT_EQ(stacked.at("q"), std::make_pair(0.0f, 1.0f));
  EXPECT_EQ(stacked.at("p"), std::make_pair(0.0f, 2.0f));
  EXPECT_TRUE(build_sketch(json::array()).nodes.empty());
}

TEST(SketchLayout, LongUplinkChainDoesNotDeepenTheStack) {
  json devices = json::array({{{"id", "0"}, {"kind", "router"}}});
  for (int i = 1; i < 20000; ++i) devices.push_back({{"id", std::to_string(i)}, {"uplinkId", std::to_string(i - 1)}});
  const Sketch s = build_sketch(devices);
  ASSERT_EQ(s.nodes.size(), 20000u);
  EXPECT_FLOAT_EQ(s.nodes.front().x, 19999 * 250 + 20);
  EXPECT_EQ(s.edges.size(), 19999u);
}

}  // namespace
}  // namespace vv::lan
