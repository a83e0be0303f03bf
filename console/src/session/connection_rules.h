#pragma once
// The small decisions of the connection thread, apart from its sockets: texts,
// retry waits, the first view settings, round trips from pongs, the test
// screen choice and the server's close reason. Pure.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::session {

inline constexpr std::chrono::milliseconds first_retry_wait{200};
inline constexpr std::chrono::milliseconds later_retry_wait{2000};
inline constexpr std::chrono::seconds ping_interval{3};
inline constexpr std::chrono::seconds pong_deadline{6};

inline constexpr std::string_view disconnected_status = "Povezava je prekinjena. Povezujem se znova …";

// "Povezujem se na strežnik …" before the first attempt, then the attempt number.
std::string connecting_progress(std::uint32_t attempts);
std::string connected_progress(std::uint16_t port);
std::chrono::milliseconds retry_wait(std::uint32_t attempts);

// The first view-settings word of a connection.
std::uint32_t first_view_settings(bool media_foundation, bool tiles_only, bool fell_back_to_tiles,
                                  std::uint32_t session_view_flags);

// The 8-byte little-endian payload of ping number seq.
std::string ping_payload(std::uint64_t seq);
// The round trip of a pong in whole milliseconds (at least 1), or none when it
// does not answer the pending ping in time.
std::optional<std::uint64_t> pong_round_trip(std::string_view payload, std::optional<std::uint64_t> pending_seq,
                                             std::chrono::steady_clock::duration elapsed);

// KX_TEST_SCREEN: digits with an optional leading plus, 0 to 255.
std::optional<std::uint8_t> parse_test_screen(std::string_view text);

// "Seja je končana." when the relay closed with the reason "ended"; the code is not read.
std::optional<std::string> close_reason_text(std::uint16_t code, std::string_view reason);

}  // namespace vv::session
