#pragma once
// What the dashboard shows, apart from its drawing: the counts of the
// server's summary, the red and amber issues with the headline, the inbox
// rows built from the loaded devices, the alerts and the management jobs,
// and the small texts of its cards. Pure: every value is read by key, and a
// missing key or one of another type counts as absent.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::fleet {

using DashboardSummary = nlohmann::json;

// A whole number as the server sent it; anything else is 0.
std::int64_t summary_count(const DashboardSummary& summary, std::string_view key);

std::string component_caption(const nlohmann::json& component);

// The server health's detail line of the monitoring page: "Pomnilnik 1,5 GB · "
// (when "workingSetBytes" is above 0), then "povezanih računalnikov {} · konzol {}".
std::string server_health_line(const nlohmann::json& health);

struct DashboardIssues {
  std::vector<std::string> red, amber;
};
DashboardIssues dashboard_issues(const DashboardSummary& summary);

enum class HeadlineLevel : std::uint8_t { Success = 0, Warning = 1, Danger = 2 };
struct DashboardHeadline {
  HeadlineLevel level = HeadlineLevel::Success;
  std::string title;
  std::string line;
};
DashboardHeadline dashboard_headline(const DashboardSummary& summary);

enum class TriageAction : std::uint8_t { OpenDevice = 0, Decide = 1 };
struct TriageRow {
  std::string title;
  std::string detail;
  std::string device_id;
  std::string label;  // the device's label ("name (customer)") of an approval row
  TriageAction action = TriageAction::OpenDevice;
  int level = 0;  // 0 notice, 1-2 warning, 3 critical
};

inline constexpr std::int64_t offline_row_after_s = 259'199;   // more than this: three days
inline constexpr std::int64_t offline_level2_from_s = 777'600;  // nine days
inline constexpr std::size_t triage_rows_folded = 8;

// The inbox, sorted: level descending, then title and device id by bytes.
std::vector<TriageRow> triage_rows(const std::vector<nlohmann::json>& devices, const std::vector<nlohmann::json>& alerts,
                                   const std::vector<nlohmann::json>& jobs, std::int64_t now_unix_seconds);
std::size_t triage_shown(std::size_t rows, bool show_all);
// The label an "Odpri napravo" press hands on: the title up to its first colon.
std::string triage_open_label(const TriageRow& row);

// "{} · {}" with the name and the customer when the customer is not blank.
std::string name_and_customer(const nlohmann::json& record);
// Records of a list whose "health" is exactly "Warning" or "Critical", from `pos` on.
std::optional<std::size_t> next_unhealthy_device(const nlohmann::json& list, std::size_t& pos);
// "{} s", "{} min", "{} h {} min", or "poteka" without a whole "durationSeconds".
std::string session_duration_text(const nlohmann::json& session);
// The JSON text of "healthScore" (null when missing).
std::string health_score_text(const nlohmann::json& record);
// The share of devices on line for the first tile's bar, 0 to 1 (0 below one device).
float online_share(const DashboardSummary& summary);

}  // namespace vv::fleet
