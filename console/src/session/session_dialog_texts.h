#pragma once
// The contents of the session tools' dialogs: the connection diagnostics
// text, the collaborators as choices, and the port-forward entry read back.
// Pure.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::session {

struct DiagnosticsInput {
  bool connected = false;
  std::uint32_t width = 0, height = 0;  // the picture, 0 before the first
  std::uint8_t quality = 100;
  std::uint8_t frame_rate = 60;  // 0: no limit
  bool tiles_only = false;
  std::uint8_t picture_kind = 0;  // 1 H.264, 2 tiles
  bool direct = false;
  std::uint64_t rtt_ms = 0;  // 0: not measured
  std::uint64_t skipped = 0;
  bool h264_failed = false;
  bool h264_available = true;
  // The means over the statistics ring.
  std::size_t records = 0;
  double received = 0, decoded = 0, presented = 0, mbits = 0;
};

std::string diagnostics_text(const DiagnosticsInput& in);

// (user id, "name" or "name (ima nadzor)") for each collaborator, in order.
kit::ChoiceOptions collaborator_rows(const nlohmann::json& collaborators);

struct ForwardRequest {
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t local_port = 0;
};
// "host:port" split at its last colon and the local port; none when either
// port is not a number of 0..65535 or the host is empty.
std::optional<ForwardRequest> parse_forward_request(std::string_view target, std::string_view local_port);

}  // namespace vv::session
