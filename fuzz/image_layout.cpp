// Size and layout arithmetic fed by outside numbers: picture sizes, pixel
// buffers, table rows and scrolling, the chart scale, window fitting, hit
// testing and the test-hook texts.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "gfx/image_checks.h"
#include "kit/chart_scale.h"
#include "kit/table_layout.h"
#include "kit/window_math.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const auto buffer = in.take<std::uint64_t>();
  const auto w = in.take<std::uint32_t>();
  const auto h = in.take<std::uint32_t>();
  // 128 bits hold the exact product. With w and h both 2^31 the need is 2^64, which would wrap to
  // 0 in 64 bits and make an empty buffer look large enough.
  const unsigned __int128 need = static_cast<unsigned __int128>(w) * h * 4;
  fuzz::require(gfx::pixel_buffer_ok(buffer, w, h) == (buffer >= need), "exact pixel buffer check");
  (void)gfx::announced_size_ok(w, h);
  (void)gfx::decoded_size_ok(w, h, in.take<std::uint32_t>());

  const auto rows = in.take<std::uint64_t>();
  const auto scroll = in.take<float>();
  const auto body = in.take<float>();
  const auto row_h = in.take<float>();
  // The floats are raw, so NaN, infinities and negative heights arrive here, and the range must
  // still lie within the rows.
  const kit::RowRange r = kit::visible_rows(scroll, body, row_h, rows);
  fuzz::require(r.first <= r.last && r.last <= rows, "visible rows inside the table");

  // The remainder gives 0 to 6 columns, so a table without any is covered too.
  std::vector<kit::ColumnSpec> cols(in.take<std::uint8_t>() % 7);
  std::vector<std::optional<float>> user;
  for (auto& c : cols) {
    c.title = in.take<std::uint8_t>() & 1 ? "x" : "";
    c.flex = in.take<float>();
    c.fixed = in.take<float>();
    c.min = in.take<float>();
    const auto u = in.take<float>();
    // NaN stands for a column the user has not resized. One entry is pushed per column, which
    // keeps user as long as cols.
    user.push_back(std::isnan(u) ? std::nullopt : std::optional<float>(u));
  }
  std::vector<float> widths;
  const float x = in.take<float>(), y = in.take<float>(), tw = in.take<float>(), th = in.take<float>();
  const kit::TableGeometry g = kit::table_geometry(x, y, tw, th, rows, row_h, cols, user, widths);
  fuzz::require(widths.size() == cols.size(), "one width per column");
  // The same range check again, now with the scroll clamped to the geometry and the body height
  // taken from it.
  const kit::RowRange r2 = kit::visible_rows(kit::clamp_scroll_y(scroll, g), g.body_h, row_h, rows);
  fuzz::require(r2.first <= r2.last && r2.last <= rows, "visible rows inside the table");
  (void)kit::hbar_thumb(g, in.take<float>());

  // 0 to 80 samples. Once the input runs out, the remaining ones are zeros.
  std::vector<float> samples(in.take<std::uint8_t>() % 81);
  for (auto& s : samples) s = in.take<float>();
  const auto shown = kit::chart_samples(samples);
  // One byte serves four switches: bit 1 for the chart scale, 2 for its tone, 4 for maximized and
  // 8 for resizable. A value of 5 sets the scale's switch and maximized.
  const std::uint8_t flags = in.take<std::uint8_t>();
  (void)kit::chart_scale_max(shown, flags & 1);
  (void)kit::chart_tone(shown, flags & 2);

  (void)kit::dips_to_pixels(in.take<float>(), in.take<float>());
  kit::HitInput hit;
  hit.x = in.take<float>();
  hit.y = in.take<float>();
  hit.width = in.take<float>();
  hit.height = in.take<float>();
  hit.unit = in.take<float>();
  hit.maximized = flags & 4;
  (void)kit::hit_test(hit);
  kit::FitInput fit;
  // A braced list is evaluated left to right, so the order in which input bytes fill the fields is
  // fixed.
  fit.size = {in.take<float>(), in.take<float>()};
  fit.min_size = {in.take<float>(), in.take<float>()};
  fit.work = {in.take<std::int32_t>(), in.take<std::int32_t>()};
  fit.dpi = in.take<float>();
  fit.resizable = flags & 8;
  (void)kit::fit_percent(kit::compute_fit(fit));

  // This must follow all the takes, as it is whatever they left, possibly nothing. Each byte
  // becomes one wide character, without UTF-8 decoding.
  const std::string_view hook = in.rest();
  const std::wstring wide(hook.begin(), hook.end());
  (void)kit::parse_test_work(wide);
  (void)kit::parse_test_size(wide);
  (void)kit::parse_test_dpi(wide);
  return 0;
}
