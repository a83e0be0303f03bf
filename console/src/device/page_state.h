#pragma once
// The device page's own state and its tabs, and the small records every page
// state is made of (pictures).
//
// Sections: small types; the device page's state; the device tabs.
#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "device/action_records.h"

namespace vv::device {

// One live-metrics sample: processor %, memory %, received KB/s, graphics %.
struct MetricSample {
  float cpu = 0, ram = 0, net_rx = 0, gpu = 0;
};
inline constexpr std::size_t max_metric_samples = 120;

// A picture drawn on a page (screen preview, wall thumbnail) with its pixel size.
struct PagePicture {
  Microsoft::WRL::ComPtr<ID2D1Bitmap> bitmap;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The renderer's device generation the bitmap was made on: a picture of a
  // lost device is dropped, never drawn (gfx::Renderer::device_generation).
  std::uint32_t generation = 0;
};

// The device page's own live data; the page engine's state (pages::PageState)
// holds the open device's header and tab lists.
struct DevicePageState {
  // live metrics
  std::vector<MetricSample> metric_samples;  // oldest first, at most 120
  nlohmann::json latest_metrics;             // null before the first event
  // the screen preview, enlarged over the page
  std::optional<PagePicture> preview_picture;
  bool preview_enlarged = false;
};

// ---- the fourteen tabs of the device page ----
inline constexpr std::array<std::string_view, 14> device_tab_captions = {
    "Pregled", "Meritve v živo", "Procesi", "Programi", "Ukaz", "Varna sprememba", "Pregledi",
    "Storitve", "Dnevniki dogodkov", "Datoteke", "Sporočila", "Opombe", "Zgodovina", "Diagnostika"};
inline constexpr std::size_t files_tab = 9;
inline constexpr std::size_t checks_tab = 6;

// The tabs the device page draws itself (the others are tables of the page table).
bool is_custom_device_tab(std::string_view caption);
// The index of a caption, compared exactly; none for any other text.
std::optional<std::size_t> device_tab_index(std::string_view caption);

}  // namespace vv::device
