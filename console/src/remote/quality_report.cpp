/*
 * Turns periodic samples of a session into running totals, and those totals into one JSON report.
 * Each sample adds its time to the session, to the path in use and, if pictures were presented, to
 * the picture time. The report first takes a last sample up to now, so it changes both the totals
 * and the sampling point. Values that were never measured are left out of the report instead of
 * appearing as zero.
 */
#include "remote/quality_report.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace vv::remote {
namespace {

// JSON has no form for NaN or infinity, so these become null.
nlohmann::json number(double v) { return std::isfinite(v) ? nlohmann::json(v) : nlohmann::json(nullptr); }

const char* ice_state_name(std::uint8_t state) {
  static constexpr const char* names[] = {"New", "Checking", "Connected", "Completed", "Disconnected"};
  return state < std::size(names) ? names[state] : nullptr;
}

// Null until the first offer, which makes the caller leave out the whole "ice" part.
nlohmann::json ice_json(p2p::IceStats& ice) {
  std::lock_guard lock(ice.lock);
  if (ice.offers == 0) return nullptr;
  std::uint64_t by_type[4] = {0, 0, 0, 0};
  // The type indexes a four-element array, so larger values are skipped.
  for (const auto& [type, address] : ice.remote_candidates)
    if (type < 4) ++by_type[type];
  const char* state = ice_state_name(ice.state);
  return {{"offers", ice.offers},
          {"localHost", ice.local_host},
          {"localSrflx", ice.local_srflx},
          {"remoteHost", by_type[0]},
          {"remoteSrflx", by_type[2]},
          {"remoteRelay", by_type[3]},
          {"answered", ice.answered},
          {"channelOpen", ice.channel_open},
          {"stunMapped", ice.local_srflx > 0},
          {"state", state ? nlohmann::json(state) : nlohmann::json(nullptr)},
          {"packetsSent", ice.packets_sent},
          {"packetsReceived", ice.packets_received}};
}

}  // namespace

// The order of the returns decides what counts: session time always grows, path time needs a known
// picture kind, and picture time needs pictures. One second with 30 pictures and one idle second
// therefore average 30 per second, not 15.
void add_quality_sample(QualityStats& q, const SessionShared& s, double dt, std::uint64_t presented_delta,
                        bool needs_connection) {
  q.session_seconds += dt;
  const std::uint8_t kind = s.picture_kind.load();
  if (needs_connection && !s.connected.load()) return;
  if (kind == 0 || dt == 0) return;
  q.picture_kind = kind;
  (s.direct_path.load() ? q.direct_seconds : q.relay_seconds) += dt;
  if (presented_delta == 0) return;
  q.pictures_presented += presented_delta;
  q.picture_seconds += dt;
  const double rate = static_cast<double>(presented_delta) / dt;
  if (std::isnan(rate)) return;
  // The first rate is taken as it is, since there is no earlier minimum to compare with.
  if (!q.lowest_rate_known || rate < q.lowest_frame_rate) q.lowest_frame_rate = rate;
  q.lowest_rate_known = true;
}

nlohmann::json session_stats_json(QualitySampling& sampling, const SessionShared& s, const std::string& session_id,
                                  QualityStats& q, SteadyInstant now) {
  const double dt = std::max(0.0, std::chrono::duration<double>(now - sampling.last).count());
  const std::uint64_t presented = s.pictures_presented.load();
  // The inner minimum keeps the unsigned difference from wrapping: a count of 5 after 8 gives 0.
  // The last interval counts even if the connection is already gone.
  add_quality_sample(q, s, dt, presented - std::min(presented, sampling.presented_then), false);
  sampling.last = now;
  sampling.presented_then = presented;

  nlohmann::json report = {{"sessionId", session_id},
                           {"console", console_version},
                           {"seconds", number(q.session_seconds)},
                           {"directSeconds", number(q.direct_seconds)},
                           {"reconnects", s.reconnect_count.load()}};
  if (s.ice)
    if (nlohmann::json ice = ice_json(*s.ice); !ice.is_null()) report["ice"] = std::move(ice);
  const bool direct = q.direct_seconds > 0, relay = q.relay_seconds > 0;
  if (direct || relay) {
    report["path"] = direct && relay ? "mixed" : direct ? "p2p" : "relay";
    // The kind is that of the latest counted sample, even if the session used both.
    report["codec"] = q.picture_kind == 1 ? "H.264" : "Ploščice";
  }
  if (q.lowest_rate_known) {
    // The division is safe from zero: lowest_rate_known is set only after a nonzero dt was added
    // to picture_seconds.
    report["fpsAvg"] = number(std::min(static_cast<double>(q.pictures_presented) / q.picture_seconds, report_rate_cap));
    report["fpsMin"] = number(std::min(q.lowest_frame_rate, report_rate_cap));
  }
  // Bytes to megabits per second: 75,000,000 bytes over 60 seconds give 10.
  if (q.session_seconds > 0)
    report["mbpsAvg"] = number(static_cast<double>(s.bytes_received.load()) * 8 / q.session_seconds / 1000000);
  if (q.rtt_count > 0) {
    report["rttAvg"] = number(static_cast<double>(q.rtt_sum) / static_cast<double>(q.rtt_count));
    report["rttMax"] = q.rtt_max;
  }
  return report;
}

}  // namespace vv::remote
