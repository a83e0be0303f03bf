#pragma once
// The session quality report: the window samples the session once a second
// into its quality accumulators, and at the end the report adds the last
// interval and is sent to the server.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "remote/session_state.h"

namespace vv::remote {

inline constexpr const char* console_version = "1.4.72";
inline constexpr double report_rate_cap = 240;

// The window's side of the sampling: when it last sampled and the
// presented-pictures count at that moment.
struct QualitySampling {
  SteadyInstant last{};
  std::uint64_t presented_then = 0;
};

// One sample of dt seconds under the accumulators' lock (the caller holds it).
// Pictures count only while connected with a known picture kind, unless the
// caller says the connection does not matter (the report's last interval).
void add_quality_sample(QualityStats& q, const SessionShared& s, double dt, std::uint64_t presented_delta,
                        bool needs_connection);

// The report; q is the session's accumulators, locked by the caller. Takes the
// ICE statistics' lock inside it.
nlohmann::json session_stats_json(QualitySampling& sampling, const SessionShared& s, const std::string& session_id,
                                  QualityStats& q, SteadyInstant now);

}  // namespace vv::remote
