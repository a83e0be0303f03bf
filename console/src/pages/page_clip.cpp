#include "pages/page_clip.h"

#include "gfx/renderer.h"
#include "gfx/text.h"

namespace vv::pages {

PageClip::PageClip(kit::Ui& ui, const gfx::Rect& rect) : ui_(ui), outer_(ui.clip) {
  gfx::push_clip(ui.renderer, rect);
  // Inside another clip only the common part is seen, so only it takes the pointer.
  ui.clip = outer_ ? gfx::intersect(rect, *outer_) : rect;
}

PageClip::~PageClip() {
  gfx::pop_clip(ui_.renderer);
  ui_.clip = outer_;
}

}  // namespace vv::pages
