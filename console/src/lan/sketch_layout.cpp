/*
 * Turns a flat device list into boxes and connecting lines. build_sketch picks a root, gives each
 * device a parent, sorts the siblings and then lays out the trees depth first, one below the
 * other. Devices are known by their index in the list throughout, so a sketch fits only the list
 * it was built from.
 */
#include "lan/sketch_layout.h"

#include <algorithm>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "lan/site_records.h"

namespace vv::lan {
namespace {

// Anything but an array counts as empty, which keeps the index loops below from touching it.
std::size_t device_count(const nlohmann::json& devices) { return devices.is_array() ? devices.size() : 0; }

// One step of the depth-first placement, kept on an explicit stack: an uplink
// chain as long as the site has devices never deepens the thread's stack.
struct Visit {
  std::size_t device;
  std::size_t depth;
  // The next free row when this visit began, which is the top of the subtree's span.
  float start_row;
  std::size_t next_child = 0;
};

// row is the next free row and carries over from one tree to the next. A leaf takes one row; a
// parent takes none and is centred on its subtree's span. With three leaves from row 0, row ends
// at 3 and the parent stands at (0 + 3 - 1) / 2 = 1.
void layout_subtree(std::size_t top, const std::vector<std::vector<std::size_t>>& children, float& row,
                    std::vector<bool>& placed, std::vector<SketchNode>& out) {
  if (placed[top]) return;
  placed[top] = true;
  std::vector<Visit> stack{{top, 0, row}};
  while (!stack.empty()) {
    Visit& v = stack.back();
    const std::vector<std::size_t>& kids = children[v.device];
    if (v.next_child < kids.size()) {
      // The counter moves on before the push, because push_back may move the stack's storage and
      // leave v dangling. The loop then starts over with a fresh reference.
      const std::size_t child = kids[v.next_child++];
      if (!placed[child]) {
        // Marked when pushed, not when finished, so uplinks that form a circle cannot push a
        // device twice.
        placed[child] = true;
        stack.push_back(Visit{child, v.depth + 1, row});
      }
      continue;
    }
    float at = v.start_row;
    if (kids.empty()) row += 1;
    else at = (v.start_row + row - 1) / 2;  // start - 0.5 when every child stood elsewhere already
    out.push_back(SketchNode{v.device, static_cast<float>(v.depth) * sketch_column + sketch_margin,
                             at * sketch_row + sketch_margin});
    stack.pop_back();
  }
}

}  // namespace

// A matching kind anywhere in the list wins over an address, hence two separate passes. In the
// second, an address ending in ".1" matches and one ending in ".11" does not.
std::optional<std::size_t> sketch_root(const nlohmann::json& devices) {
  const std::size_t n = device_count(devices);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string* kind = json_field_string(devices[i], "kind");
    if (!kind || kind->empty()) continue;
    const std::string lower = unicode_lower(*kind);
    if (lower.find("router") != std::string::npos || lower.find("gateway") != std::string::npos ||
        lower.find("usmerjevalnik") != std::string::npos)
      return i;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::string* ip = json_field_string(devices[i], "ip");
    if (ip && ip->size() >= 2 && ip->ends_with(".1")) return i;
  }
  return std::nullopt;
}

SketchIds sketch_ids(const nlohmann::json& devices) {
  SketchIds ids;
  const std::size_t n = device_count(devices);
  for (std::size_t i = 0; i < n; ++i) ids[json_field_text(devices[i], "id")] = i;
  return ids;
}

std::optional<std::size_t> sketch_parent_of(std::optional<std::size_t> root, const nlohmann::json& devices,
                                            const SketchIds& ids, std::size_t device) {
  // The root never gets a parent, even if it names an uplink, so its tree always starts in the
  // first column.
  if (root && *root == device) return std::nullopt;
  if (const std::string* uplink = json_field_string(devices[device], "uplinkId"))
    if (const auto it = ids.find(*uplink); it != ids.end() && it->second != device) return it->second;
  return root;
}

Sketch build_sketch(const nlohmann::json& devices) {
  Sketch sketch;
  const std::size_t n = device_count(devices);
  if (n == 0) return sketch;
  const std::optional<std::size_t> root = sketch_root(devices);
  const SketchIds ids = sketch_ids(devices);
  std::vector<std::optional<std::size_t>> parent(n);
  std::vector<std::vector<std::size_t>> children(n);
  std::vector<std::size_t> top;
  for (std::size_t i = 0; i < n; ++i) {
    parent[i] = sketch_parent_of(root, devices, ids, i);
    if (parent[i]) children[*parent[i]].push_back(i);
    else top.push_back(i);
  }
  const auto less = [&](std::size_t a, std::size_t b) { return device_order_less(devices, a, b); };
  // The stable sort keeps devices that compare equal in list order, so the same list gives the
  // same sketch.
  for (std::vector<std::size_t>& list : children)
    if (list.size() > 1) std::stable_sort(list.begin(), list.end(), less);
  std::stable_sort(top.begin(), top.end(), less);

  std::vector<bool> placed(n, false);
  float row = 0;
  for (const std::size_t t : top) layout_subtree(t, children, row, placed, sketch.nodes);
  // Devices whose uplinks form a circle hang below no top device and are still unplaced here.
  // Those already placed return at once, so each device ends up with exactly one node.
  for (std::size_t i = 0; i < n; ++i) layout_subtree(i, children, row, placed, sketch.nodes);

  // These pointers go into sketch.nodes, which must not grow from here on.
  std::vector<const SketchNode*> at(n, nullptr);
  for (const SketchNode& node : sketch.nodes) at[node.device] = &node;
  for (const SketchNode& node : sketch.nodes) {
    if (!parent[node.device] || !at[*parent[node.device]]) continue;
    const SketchNode& p = *at[*parent[node.device]];
    // The line runs from the middle of the parent's right side to the middle of the child's left
    // side. A parent at x 20 ends at 220 and its child starts at 270, which leaves a gap of 50.
    sketch.edges.push_back(SketchEdge{p.x + sketch_box_width, p.y + sketch_box_height / 2, node.x,
                                      node.y + sketch_box_height / 2});
  }
  return sketch;
}

}  // namespace vv::lan
