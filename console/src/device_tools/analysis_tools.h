#pragma once
// The three analysis tools of the checks tab: the timeline and availability,
// the disk and load trend, and the comparison with another device. Each has
// its state record (kept by the checks tab per device), the worker that makes
// its requests, and its drawer; drawers are called once per frame while their
// tool is selected and return the height they used.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "device_tools/compare_model.h"
#include "device_tools/load_trend_model.h"
#include "device_tools/timeline_model.h"
#include "kit/ui.h"

namespace vv::device_tools {

// The rows of the checks tab's tool list that these tools draw.
namespace tool_rows {
inline constexpr std::size_t safe_reboot = 0, compare = 1, timeline = 2, load_trend = 5;
}

// ---- timeline and availability ----

struct TimelineState {
  Availability availability;
  Pending<api::ApiResult> worker;
  std::vector<TimelineEntry> entries;
  std::string error;
  bool started = false;
};

// The five GETs; the events' failure is the result, the others put null.
api::ApiResult timeline_requests(const api::Client& client, std::string_view device_id);
void timeline_thread(api::Client client, std::string device_id, Answer<api::ApiResult> answer);
// A worker's message applied to the state (now: the system clock).
void apply_timeline_reply(TimelineState& state, api::ApiResult reply, std::string_view device_id, std::int64_t now);
float draw_timeline_tool(kit::Ui& ui, TimelineState& state, const api::Client& client, std::string_view device_id,
                         float x, float y, float width);

// ---- disk and load trend ----

struct LoadTrendReply {
  std::variant<std::string, std::array<nlohmann::json, 2>> value;  // error text, or metrics and extra
};

struct LoadTrendState {
  Pending<LoadTrendReply> worker;
  std::vector<StatusLine> lines;
  std::string error;
  bool started = false;
};

inline constexpr std::size_t max_stored_snapshots = 12;
LoadTrendReply load_trend_requests(const api::Client& client, std::string_view device_id, std::string_view from);
void load_trend_thread(api::Client client, std::string device_id, std::string from, Answer<LoadTrendReply> answer);
void start_load_trend(kit::Ui& ui, const api::Client& client, std::string_view device_id, LoadTrendState& state);
void apply_load_trend_reply(LoadTrendState& state, LoadTrendReply reply, const TrendClock& clock);
float draw_load_trend_tool(kit::Ui& ui, LoadTrendState& state, const api::Client& client,
                           std::string_view device_id, float x, float y, float width);

// ---- comparison with another device ----

struct ProgramsNotRequested {};
struct ProgramsFailed {
  std::string error;
};
using ProgramComparison = std::variant<ProgramsNotRequested, ProgramsFailed, ProgramLists>;

struct ChosenDevice {
  std::string id;
  std::string name;
};

struct CompareState {
  Pending<api::ApiResult> search_worker;
  bool search_started = false;
  std::string query;
  std::vector<CompareCandidate> candidates;
  std::string error;
  std::optional<ChosenDevice> chosen;
  Pending<api::ApiResult> records_worker;
  std::array<nlohmann::json, 2> records;
  Pending<api::ApiResult> programs_worker;
  ProgramComparison programs;
};

api::ApiResult device_list_request(const api::Client& client);
// [open record, other record], or the first failure.
api::ApiResult compare_devices_requests(const api::Client& client, std::string_view open_id, std::string_view other_id);
// [open list, other list] of "software.list", or the first failure.
api::ApiResult compare_software_requests(const api::Client& client, std::string_view open_id,
                                         std::string_view other_id);
void compare_devices_thread(api::Client client, std::string open_id, std::string other_id,
                            Answer<api::ApiResult> answer);
void compare_software_thread(api::Client client, std::string open_id, std::string other_id,
                             Answer<api::ApiResult> answer);
// The three kinds of arrived replies applied to the state.
void apply_compare_replies(CompareState& state, std::string_view open_id);
float draw_compare_tool(kit::Ui& ui, CompareState& state, const api::Client& client, std::string_view device_id,
                        std::string_view device_name, float x, float y, float width);

// ---- shared by the drawers ----

// Whether any worker of these tools runs (the checks tab keeps frames coming).
bool tools_busy(const TimelineState& t, const LoadTrendState& l, const CompareState& c);

}  // namespace vv::device_tools
