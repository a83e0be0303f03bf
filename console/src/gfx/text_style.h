#pragma once
// How a text asks for its font, and the key under which the renderer caches the
// matching text format; free of system headers.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vv::gfx {

// family: 0 text, 1 display, 2 icons, 3 monospace.
struct TextStyle {
  float size = 13.0f;
  std::uint32_t weight = 400;
  std::uint8_t family = 0;
};

enum : std::uint8_t { align_left = 0, align_center = 1, align_right = 2 };

// Candidate families in order of preference; the last is used when none is installed.
struct FamilyCandidates {
  std::array<std::wstring_view, 2> names;
  std::uint8_t count;
};
inline constexpr std::array<FamilyCandidates, 4> font_families{{
    {{L"Segoe UI Variable Text", L"Segoe UI"}, 2},
    {{L"Segoe UI Variable Display", L"Segoe UI"}, 2},
    {{L"Segoe Fluent Icons", L"Segoe MDL2 Assets"}, 2},
    {{L"Consolas", L""}, 1},
}};

// Sizes are cached in sixteenths of a DIP: truncated, negative and NaN as 0,
// beyond the range as the maximum.
std::uint32_t size_sixteenths(float size);

struct TextFormatKey {
  std::uint32_t size16 = 0;
  std::uint32_t weight = 0;
  std::uint8_t family = 0;
  std::uint8_t alignment = 0;
  bool wrap = false;
  friend bool operator==(const TextFormatKey&, const TextFormatKey&) = default;
};

TextFormatKey text_format_key(const TextStyle& style, std::uint8_t alignment, bool wrap);

struct TextFormatKeyHash {
  std::size_t operator()(const TextFormatKey& k) const {
    std::uint64_t h = k.size16;
    h = h * 1000003u ^ k.weight;
    h = h * 1000003u ^ (std::uint64_t{k.family} << 16 | std::uint64_t{k.alignment} << 8 | k.wrap);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// One line of text as drawn once into a bitmap: the text, its format, its
// colour and the box in whole pixels.
struct TextBitmapKey {
  std::string text;
  TextFormatKey format;
  std::uint32_t colour = 0;
  std::uint32_t width_px = 0;
  std::uint32_t height_px = 0;
  friend bool operator==(const TextBitmapKey&, const TextBitmapKey&) = default;
};

struct TextBitmapKeyHash {
  std::size_t operator()(const TextBitmapKey& k) const {
    std::uint64_t h = std::hash<std::string>{}(k.text);
    h = h * 1000003u ^ TextFormatKeyHash{}(k.format);
    h = h * 1000003u ^ k.colour;
    h = h * 1000003u ^ (std::uint64_t{k.width_px} << 32 | k.height_px);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// A wrapped paragraph's layout: the text, its format, the wrapping width and
// the uniform line spacing (0: the font's own), both in hundredths of a DIP.
struct ParagraphKey {
  std::string text;
  TextFormatKey format;
  std::int32_t width100 = 0;
  std::int32_t line100 = 0;
  friend bool operator==(const ParagraphKey&, const ParagraphKey&) = default;
};

struct ParagraphKeyHash {
  std::size_t operator()(const ParagraphKey& k) const {
    std::uint64_t h = std::hash<std::string>{}(k.text);
    h = h * 1000003u ^ TextFormatKeyHash{}(k.format);
    h = h * 1000003u ^ (std::uint64_t{static_cast<std::uint32_t>(k.width100)} << 32 | static_cast<std::uint32_t>(k.line100));
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

}  // namespace vv::gfx
