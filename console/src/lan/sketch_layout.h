#pragma once
// The tree of a site's sketch: the router on the left, the devices behind it
// to the right, placed once per fetched device list. Pure.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::lan {

// Sketch units are DIPs at zoom 1.
inline constexpr float sketch_box_width = 200;
inline constexpr float sketch_box_height = 60;
inline constexpr float sketch_column = 250;
inline constexpr float sketch_row = 86;
inline constexpr float sketch_margin = 20;

struct SketchNode {
  std::size_t device = 0;  // index into the device list
  float x = 0, y = 0;
};
struct SketchEdge {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Sketch {
  std::vector<SketchNode> nodes;  // in placement order: children before their parent
  std::vector<SketchEdge> edges;
};

using SketchIds = std::map<std::string, std::size_t>;

// The first router-like kind, else the first address ending in ".1".
std::optional<std::size_t> sketch_root(const nlohmann::json& devices);
// Every "id" text (empty for none) to its device; of equal ids the last.
SketchIds sketch_ids(const nlohmann::json& devices);
// The uplink when it names another listed device, else the root (none for the root itself).
std::optional<std::size_t> sketch_parent_of(std::optional<std::size_t> root, const nlohmann::json& devices,
                                            const SketchIds& ids, std::size_t device);
Sketch build_sketch(const nlohmann::json& devices);

}  // namespace vv::lan
