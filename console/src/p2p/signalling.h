#pragma once
// The peer side's signalling texts: the 0xF2 message, the agent's trickled
// candidate JSON and the console's server-reflexive candidate message. Pure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::p2p {

constexpr std::uint8_t signal_offer = 1;
constexpr std::uint8_t signal_answer = 2;
constexpr std::uint8_t signal_candidate = 3;
constexpr std::size_t max_trickle_candidate = 2048;

// 0xF2, the kind, the text's bytes.
std::string encode_signal(std::uint8_t kind, std::string_view text);

// The "candidate" string of the agent's trickle JSON when it is 1 to 2,048
// bytes and its third word is "udp" in any letter case.
std::optional<std::string> trickle_candidate(std::string_view json_text);
// The fifth to ninth words of a candidate (address, port, "typ", type) for the log.
std::string trickle_log_words(std::string_view candidate);

// The candidate text with white space trimmed, any leading "a=" removed and
// "candidate:" put in front when missing.
std::string normalised_candidate(std::string_view sdp_text);
// The trickle message (kind 3) for a local server-reflexive candidate.
std::string srflx_candidate_message(std::string_view sdp_text, std::string_view mid);

// The text after "a=mid:" on the first line of the offer that begins with it, or "0".
std::string offer_mid(std::string_view offer);

}  // namespace vv::p2p
