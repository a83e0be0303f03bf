// The product mark on a 64 x 64 grid: tile gradient, glow, sheen, the letter K
// and the status dot.
#include "gfx/logo.h"

#include <cmath>

#include "gfx/draw_internal.h"

namespace vv::gfx {
namespace {

constexpr GradientStop tile_stops[] = {{0.0f, 0xFF93ACFF}, {0.5f, 0xFF5577F0}, {1.0f, 0xFF2A40B8}};
constexpr GradientStop glow_stops[] = {{0.0f, 0x9938BDF8}, {1.0f, 0x0038BDF8}};
constexpr GradientStop sheen_stops[] = {{0.0f, 0x4DFFFFFF}, {1.0f, 0x00FFFFFF}};

struct Grid {
  float x, y, unit;
  D2D1_POINT_2F at(float u, float v) const { return D2D1::Point2F(x + u * unit, y + v * unit); }
};

// A corner at p between the straight runs from a and to b, rounded by a
// clockwise arc of radius r: the line ends where the arc begins.
void rounded_corner(ID2D1GeometrySink* sink, const Grid& g, float ax, float ay, float px, float py, float bx, float by,
                    float r) {
  float d1x = px - ax, d1y = py - ay, d2x = bx - px, d2y = by - py;
  const float l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
  d1x /= l1, d1y /= l1, d2x /= l2, d2y /= l2;
  const float turn = std::acos(std::clamp(d1x * d2x + d1y * d2y, -1.0f, 1.0f));
  const float t = r * std::tan(turn / 2);
  sink->AddLine(g.at(px - d1x * t, py - d1y * t));
  sink->AddArc(D2D1::ArcSegment(g.at(px + d2x * t, py + d2y * t), D2D1::SizeF(r * g.unit, r * g.unit), 0.0f,
                                D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL));
}

ComPtr<ID2D1PathGeometry> letter_k(ID2D1Factory* factory, const Grid& g) {
  ComPtr<ID2D1PathGeometry> path;
  ComPtr<ID2D1GeometrySink> sink;
  if (FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
  // One stroke: the lower arm up to the stem, up the stem, back down it to
  // the foot, up again and out along the upper arm. Both arms turn at a point
  // on the stem, so they meet it; the two turns there are right turns
  // (clockwise arcs), and the returns at the stem's ends lie under the round caps.
  sink->BeginFigure(g.at(45, 47), D2D1_FIGURE_BEGIN_HOLLOW);
  rounded_corner(sink.Get(), g, 45, 47, 21, 32, 21, 17, 5);
  sink->AddLine(g.at(21, 17));
  sink->AddLine(g.at(21, 47));
  rounded_corner(sink.Get(), g, 21, 47, 21, 32, 44, 17, 5);
  sink->AddLine(g.at(44, 17));
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  if (FAILED(sink->Close())) return nullptr;
  return path;
}

}  // namespace

void draw_logo(ID2D1DeviceContext* context, ID2D1SolidColorBrush* brush, float x, float y, float size) {
  const Grid g{x, y, size / 64.0f};
  const Rect square{x, y, size, size};

  fill_gradient_on(context, square, 15 * g.unit, 1.0f, 1.0f, tile_stops, 3);

  if (const ComPtr<ID2D1GradientStopCollection> stops = make_stops(context, glow_stops, 2)) {
    ComPtr<ID2D1RadialGradientBrush> glow;
    const auto props = D2D1::RadialGradientBrushProperties(g.at(50, 51), D2D1::Point2F(0, 0), 12 * g.unit, 12 * g.unit);
    if (SUCCEEDED(context->CreateRadialGradientBrush(props, stops.Get(), &glow)))
      context->FillEllipse(D2D1::Ellipse(g.at(50, 51), 12 * g.unit, 12 * g.unit), glow.Get());
  }

  fill_gradient_on(context, square, 15 * g.unit, 0.0f, 0.45f, sheen_stops, 2);

  ComPtr<ID2D1Factory> factory;
  context->GetFactory(&factory);
  ComPtr<ID2D1StrokeStyle> round;
  const auto style = D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                 D2D1_LINE_JOIN_ROUND, 10.0f, D2D1_DASH_STYLE_SOLID, 0.0f);
  const ComPtr<ID2D1PathGeometry> k = letter_k(factory.Get(), g);
  if (k && SUCCEEDED(factory->CreateStrokeStyle(style, nullptr, 0, &round))) {
    brush->SetColor(to_colour(0xFFFFFFFF));
    context->DrawGeometry(k.Get(), brush, 5.6f * g.unit, round.Get());
  }

  brush->SetColor(to_colour(0xFF2F49C8));
  context->FillEllipse(D2D1::Ellipse(g.at(43, 45.4f), 7 * g.unit, 7 * g.unit), brush);
  brush->SetColor(to_colour(0xFF34D399));
  context->FillEllipse(D2D1::Ellipse(g.at(43, 45.4f), 4.6f * g.unit, 4.6f * g.unit), brush);
}

}  // namespace vv::gfx
