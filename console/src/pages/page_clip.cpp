#include "pages/page_clip.h"

#include "gfx/renderer.h"
#include "gfx/text.h"

namespace vv::pages {

PageClip::PageClip(kit::Ui& ui, const gfx::Rect& rect) : ui_(ui), outer_(ui.clip) {
  if (ui.renderer.context) ui.renderer.context->PushAxisAlignedClip(gfx::to_d2d(rect), D2D1_ANTIALIAS_MODE_ALIASED);
  ui.clip = rect;
}

PageClip::~PageClip() {
  if (ui_.renderer.context) ui_.renderer.context->PopAxisAlignedClip();
  ui_.clip = outer_;
}

}  // namespace vv::pages
