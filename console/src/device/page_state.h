#pragma once
// The device page's own state and its tabs, and the small records every page
// state is made of (pictures).
//
// Sections: small types; the device page's state; the device tabs.
#include <d2d1.h>
#include <wrl/client.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "base/worker.h"
#include "device/action_records.h"
#include "device/file_listing.h"
#include "device/view_cache.h"
#include "kit/table_layout.h"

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

// The device page's own tabs' state; the page engine's state (pages::PageState)
// holds the open device's header and tab lists. Built fresh with every page
// state: leaving the device drops its replies still under way.
struct DevicePageState {
  // The devices shown lately, owned by the main window's state (null: none kept).
  DeviceViewCache* views = nullptr;

  // live metrics
  std::vector<MetricSample> metric_samples;  // oldest first, at most 120
  nlohmann::json latest_metrics;             // null before the first event
  std::optional<std::chrono::steady_clock::time_point> metrics_requested_at;

  // "Ukaz"
  std::string script_text;
  std::string script_output;
  Pending<api::ApiResult> script_reply;

  // "Datoteke"
  kit::TableState file_table;
  std::uint64_t file_grid_look = 0;  // what the grid's last frame was drawn from
  Pending<Result<std::vector<FilePlace>>> places_reply;
  std::vector<FilePlace> places;
  Pending<api::ApiResult> listing_reply;
  std::string current_path;
  std::optional<std::string> parent_path;
  std::vector<nlohmann::json> file_entries;  // display order
  Pending<Result<std::string>> download_reply;
  std::string files_status;

  // "Diagnostika"
  Pending<api::ApiResult> diagnostics_reply;
  std::optional<nlohmann::json> diagnostics_result;  // {"error": text} after a failure

  // "Pregled": its two records, scrolling and the screen preview
  float overview_scroll = 0;
  float overview_height = 0;
  bool overview_loaded = false;
  Pending<api::ApiResult> wake_reply;
  std::optional<nlohmann::json> wake_record;
  Pending<api::ApiResult> agent_update_reply;
  std::optional<nlohmann::json> agent_update_record;
  Pending<api::ApiResult> preview_reply;
  std::string preview_caption;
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
