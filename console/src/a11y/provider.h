#pragma once
// The UI Automation fragment tree of one toolkit window: a pane root and one
// button element per node that window published. Providers keep no widget
// state: every call reads a fresh copy of their window's snapshot.
#include <cstdint>
#include <optional>

#include "a11y/snapshot.h"
#include "a11y/uia_interfaces.h"

namespace vv::a11y {

struct FoundNode {
  Node node;
  std::size_t index = 0;
  float dpi = 96;
};
std::optional<FoundNode> find_node(HWND window, std::uint64_t id);

// 3 (append), the id's upper and lower 32 bits.
HRESULT make_runtime_id(std::uint64_t id, SAFEARRAY** out);

// New providers with one reference, owned by the caller.
IRawElementProviderSimple* new_root_provider(HWND window);
IRawElementProviderSimple* new_element_provider(HWND window, std::uint64_t id);

// A node's rectangle in screen pixels: the client origin plus DIPs x DPI / 96.
UiaRect screen_rect(const gfx::Rect& rect, POINT client_origin, float dpi);

}  // namespace vv::a11y
