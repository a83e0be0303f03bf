/*
 * Draws figures made of Bézier curves and straight lines through a Direct2D path built anew for
 * each call. Filling closes the figure, stroking leaves it open; both skip drawing if there is no
 * context, the renderer is in its dry mode or the path cannot be built.
 */
#include "kit/widget_draw.h"

#include "gfx/row_cache.h"

namespace vv::kit {

using gfx::ComPtr;

namespace {

// Curves come first, then lines, each going on from the point where the last one ended. Any
// failure returns null.
ComPtr<ID2D1PathGeometry> make_path(gfx::Renderer& r, Point start, std::span<const Bezier> curve,
                                    std::span<const Point> lines, bool closed) {
  ComPtr<ID2D1PathGeometry> path;
  if (!r.d2d_factory || FAILED(r.d2d_factory->CreatePathGeometry(&path))) return nullptr;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(path->Open(&sink))) return nullptr;
  sink->BeginFigure(D2D1::Point2F(start.x, start.y), closed ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
  for (const auto& b : curve)
    sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(b.c1.x, b.c1.y), D2D1::Point2F(b.c2.x, b.c2.y),
                                        D2D1::Point2F(b.end.x, b.end.y)));
  for (const auto& p : lines) sink->AddLine(D2D1::Point2F(p.x, p.y));
  sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  // Direct2D can draw a path only after its sink has closed without error.
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

}  // namespace

void fill_path(gfx::Renderer& r, Point start, std::span<const Bezier> curve, std::span<const Point> lines,
               std::uint32_t colour) {
  if (!r.context || r.dry) return;
  gfx::stop_row(r);  // paths are not kept as row data
  const auto path = make_path(r, start, curve, lines, true);
  if (!path) return;
  // The brush is shared by the renderer, so its colour is set right before use.
  gfx::set_brush(r, colour);
  r.context->FillGeometry(path.Get(), r.brush.Get());
}

void stroke_path(gfx::Renderer& r, Point start, std::span<const Bezier> curve, std::span<const Point> lines,
                 float width, std::uint32_t colour) {
  if (!r.context || r.dry) return;
  gfx::stop_row(r);
  const auto path = make_path(r, start, curve, lines, false);
  if (!path) return;
  gfx::set_brush(r, colour);
  r.context->DrawGeometry(path.Get(), r.brush.Get(), width);
}

}  // namespace vv::kit
