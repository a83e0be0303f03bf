/*
 * Gives the connection thread its decisions as plain functions: progress texts, retry waits, the
 * first view flags, ping matching and the reading of short texts. ping_payload serves both
 * directions, since pong_round_trip rebuilds the expected bytes with it and compares them. Nothing
 * is remembered here; the caller passes in the attempt count, the pending number and the elapsed
 * time.
 */
#include "session/connection_rules.h"

#include "session/session_messages.h"

namespace vv::session {

std::string connecting_progress(std::uint32_t attempts) {
  if (attempts == 0) return "Povezujem se na strežnik …";
  // The count is of attempts already made, so 1 shows as "poskus 2".
  return "Strežnik ne odgovarja, poskus " + std::to_string(attempts + 1) + " …";
}

std::string connected_progress(std::uint16_t port) {
  return "Povezan na strežnik (vrata " + std::to_string(port) + "). Računalnik pripravlja sliko …";
}

std::chrono::milliseconds retry_wait(std::uint32_t attempts) {
  // Counts 0 and 1 wait 200 ms; from 2 on the wait is 2 seconds.
  return attempts <= 1 ? first_retry_wait : later_retry_wait;
}

std::uint32_t first_view_settings(bool media_foundation, bool tiles_only, bool fell_back_to_tiles,
                                  std::uint32_t session_view_flags) {
  std::uint32_t flags = view_flag_base | session_view_flags;
  if (media_foundation && !tiles_only && !fell_back_to_tiles) flags |= view_flag_h264;
  return flags;
}

std::string ping_payload(std::uint64_t seq) {
  std::string out(8, '\0');
  // Number 258 gives the bytes 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((seq >> (8 * i)) & 0xFF);
  return out;
}

std::optional<std::uint64_t> pong_round_trip(std::string_view payload, std::optional<std::uint64_t> pending_seq,
                                             std::chrono::steady_clock::duration elapsed) {
  // The deadline itself is too late: a pong after exactly 6 seconds gives none.
  if (!pending_seq || payload.size() != 8 || elapsed >= pong_deadline) return std::nullopt;
  if (payload != ping_payload(*pending_seq)) return std::nullopt;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  // A round trip under a millisecond counts as 1.
  return ms < 1 ? 1 : static_cast<std::uint64_t>(ms);
}

std::optional<std::uint8_t> parse_test_screen(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Also catches a lone "+", which is empty by now.
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so value never passes 2559 and a long text cannot overflow it.
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

std::optional<std::string> close_reason_text(std::uint16_t, std::string_view reason) {
  if (reason == "ended") return std::string("Seja je končana.");
  return std::nullopt;
}

}  // namespace vv::session
