#pragma once
// Clipping a page's drawing to its rectangle.
#include <string_view>

#include "gfx/geometry.h"
#include "gfx/text_style.h"
#include "kit/ui.h"
#include "kit/widgets.h"

namespace vv::pages {

// Clips drawing and input to a rectangle (within any clip already set) until it goes out of scope.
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

}  // namespace vv::pages
