#pragma once
// Small drawing pieces the fleet pages share.
#include <string_view>

#include "gfx/geometry.h"
#include "gfx/text_style.h"
#include "kit/ui.h"
#include "kit/widgets.h"

namespace vv::shell {

// A text button of a given style, its label centred; true when clicked.
bool styled_button(kit::Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                   kit::ButtonStyle style, const gfx::TextStyle& text_style, bool enabled);

// Clips drawing and input to a rectangle until it goes out of scope.
class PageClip {
 public:
  PageClip(kit::Ui& ui, const gfx::Rect& rect);
  ~PageClip();
  PageClip(const PageClip&) = delete;
  PageClip& operator=(const PageClip&) = delete;

 private:
  kit::Ui& ui_;
  std::optional<gfx::Rect> outer_;
};

}  // namespace vv::shell
