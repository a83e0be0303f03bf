#pragma once
// Findings drawn as status lines: a dot and the level's caption in its
// colour, the title with the detail under it. The checks tab and the device
// tools draw every list of findings this way.
#include <cstdint>
#include <span>
#include <string_view>

#include "gfx/geometry.h"
#include "gfx/text_style.h"

#include "checks/row_heights.h"
#include "checks/script_findings.h"
#include "kit/ui.h"

namespace vv::checks {

std::uint32_t level_colour(const kit::Palette& palette, FindingLevel level);

// From (x, y) over width; returns the height drawn.
float draw_status_lines(kit::Ui& ui, std::span<const ScriptFinding> lines, float x, float y, float width);
float draw_status_lines(kit::Ui& ui, std::span<const FindingView> lines, float x, float y, float width);

// The rows of one long list of findings, kept between frames so a frame lays
// out only the rows near the view.
struct FindingRows {
  OutputFindings findings;  // the list measured; kept, so no other list can take its text's place
  float width = 0;
  float dpi = 0;
  RowHeights rows;
};

// The same lines drawn only where they meet view (its top and bottom count);
// rows near it are measured once and kept in rows. Returns the height of all.
float draw_status_lines(kit::Ui& ui, const OutputFindings& lines, float x, float y, float width,
                        const gfx::Rect& view, FindingRows& rows);

}  // namespace vv::checks
