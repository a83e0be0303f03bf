#pragma once
// The accessible elements a frame publishes: one per widget that carries a
// visible text. Free of system headers.
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/geometry.h"

namespace vv::a11y {

struct Node {
  std::string name;
  std::uint64_t id = 0;
  gfx::Rect rect;
};

struct TextAt {
  const std::string* text;
  gfx::Rect rect;
};

struct WidgetAt {
  std::uint64_t id;
  gfx::Rect rect;
};

// Private-use characters (icon glyphs) removed, each text trimmed, empty ones
// skipped, the rest joined with single spaces.
std::string join_texts(const std::vector<std::string>& texts);

// Nodes of a frame from its widgets (in registration order) and its recorded texts.
std::vector<Node> build_nodes(const std::vector<WidgetAt>& widgets, const std::vector<TextAt>& texts);

}  // namespace vv::a11y
