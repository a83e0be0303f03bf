/*
 * Parses the test script's text and writes new steps in the same syntax. A script is cut into
 * steps, each step into verb and argument, and the wheel argument once more into id and count. The
 * gallery goes the other way: the widgets of a drawn page become a target list, and each target's
 * index goes into a "clickn" step that the runner looks up in that list. Parsed commands and wheel
 * steps are views into the caller's text, which must outlive them.
 */
#include "shell/test_script.h"

#include <algorithm>
#include <charconv>

#include "base/float_text.h"
#include "base/unicode_case.h"

namespace vv::shell {
namespace {

constexpr float page_left = 260;
constexpr float page_top = 60;
constexpr std::size_t max_targets = 12;

}  // namespace

std::deque<std::string> split_test_script(std::string_view script) {
  std::deque<std::string> steps;
  for (;;) {
    const std::size_t semi = script.find(';');
    // Without a further ";" this takes the whole rest, so "a;;b" gives "a", "" and "b", and an
    // empty script gives one empty step.
    steps.emplace_back(script.substr(0, semi));
    if (semi == std::string_view::npos) return steps;
    script.remove_prefix(semi + 1);
  }
}

TestCommand split_test_command(std::string_view step) {
  const std::size_t colon = step.find(':');
  if (colon == std::string_view::npos) return {step, {}};
  return {step.substr(0, colon), step.substr(colon + 1)};
}

std::optional<std::uint32_t> parse_step_number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number in range: "12x", "-1" and "4294967296" all give none.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<WheelStep> parse_wheel_step(std::string_view argument) {
  // The last colon splits, so an id may hold colons itself: "a:b:-3" gives id "a:b" and -3
  // notches.
  const std::size_t colon = argument.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  const std::string_view count = argument.substr(colon + 1);
  int notches = 0;
  const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), notches);
  if (ec != std::errc() || end != count.data() + count.size() || count.empty()) return std::nullopt;
  return WheelStep{argument.substr(0, colon), notches};
}

std::string expect_line(std::span<const std::string> drawn, std::string_view text) {
  const bool found =
      std::any_of(drawn.begin(), drawn.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; });
  return std::string(found ? "PASS" : "FAIL") + " expect " + std::string(text);
}

std::string clickn_line(gfx::Rect at) {
  return "clickn at (" + float_point_text(at.x) + ", " + float_point_text(at.y) + ")";
}

std::string gallery_page_name(std::string_view label) {
  std::string out;
  for (std::size_t i = 0; i < label.size();) {
    std::size_t len = 1;
    const char32_t cp = utf8_code_point(label, i, len);
    // Works by code point, so a letter of several bytes is kept whole: "Naprave 2" becomes
    // "naprave-2".
    if (cp >= 'A' && cp <= 'Z') out.push_back(static_cast<char>(cp - 'A' + 'a'));
    else if (is_unicode_letter(cp) || is_unicode_digit(cp)) out.append(label.substr(i, len));
    else out.push_back('-');
    // Moves on by at least one byte, so the loop ends even for a length of 0.
    i += std::max<std::size_t>(len, 1);
  }
  return out;
}

std::vector<std::uint64_t> gallery_targets(std::span<const PlacedWidget> widgets) {
  std::vector<std::uint64_t> out;
  for (const PlacedWidget& w : widgets) {
    if (out.size() == max_targets) break;
    // Both limits are strict: a widget at exactly x 260 or y 60 is left out.
    if (!(w.rect.x > page_left && w.rect.y > page_top)) continue;
    if (std::find(out.begin(), out.end(), w.id) == out.end()) out.push_back(w.id);
  }
  return out;
}

std::vector<std::string> gallery_steps(std::size_t targets, std::string_view folder, std::string_view label) {
  std::vector<std::string> steps;
  const std::string page = gallery_page_name(label);
  for (std::size_t i = 0; i < targets; ++i) {
    // Pads to two digits so the pictures sort in target order: 3 becomes "03", 11 stays "11".
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    steps.push_back("clickn:" + std::to_string(i));
    steps.emplace_back("w");
    steps.emplace_back("w");
    steps.push_back("shot:" + std::string(folder) + "/" + page + "-" + n + ".png");
    // Both key steps come before "page", which the runner holds back while a dialog is open.
    steps.emplace_back("key:27");
    steps.emplace_back("key:27");
    steps.push_back("page:" + std::string(label));
    steps.emplace_back("w");
    steps.emplace_back("w");
  }
  return steps;
}

}  // namespace vv::shell
