#pragma once
// The scripted test runner's pure rules: splitting the script and its steps,
// the gallery's targets and steps, the texts it writes. Free of system headers.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/geometry.h"

namespace vv::shell {

// KX_TEST_SCRIPT split at every ";", empty pieces kept (each is a pause).
std::deque<std::string> split_test_script(std::string_view script);

// One step: the verb before the first ":", the argument after it.
struct TestCommand {
  std::string_view verb;
  std::string_view argument;
};
TestCommand split_test_command(std::string_view step);

// An unsigned 32-bit decimal, or none.
std::optional<std::uint32_t> parse_step_number(std::string_view text);

// "wheel:{id}:{notches}": the widget's id text and signed notches (positive
// away from the user, as the wheel turns); none when either is missing.
struct WheelStep {
  std::string_view id;
  int notches = 0;
};
std::optional<WheelStep> parse_wheel_step(std::string_view argument);

// "PASS expect {}" when a drawn text holds the argument, else "FAIL expect {}".
std::string expect_line(std::span<const std::string> drawn, std::string_view text);

// "clickn at (x, y)" with the widget's position, each value with its point and every digit it needs.
std::string clickn_line(gfx::Rect at);

// The sidebar label with letters and digits kept (ASCII in lower case), every other character "-".
std::string gallery_page_name(std::string_view label);

struct PlacedWidget {
  std::uint64_t id = 0;
  gfx::Rect rect;
};
// Widgets of the page area (left edge beyond 260, top beyond 60), in order, each once, at most 12.
std::vector<std::uint64_t> gallery_targets(std::span<const PlacedWidget> widgets);
// Nine steps for each target: click, two pauses, the picture, Escape twice, the page again, two pauses.
std::vector<std::string> gallery_steps(std::size_t targets, std::string_view folder, std::string_view label);

}  // namespace vv::shell
