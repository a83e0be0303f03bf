#pragma once
// The console's own STUN use: one Binding Request per host socket to the STUN
// server, and the reading of its answer into the socket's outside address.
// Pure; the peer thread sends, receives and makes the transaction ids.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "rtc/address.h"

namespace vv::p2p {

using StunTxid = std::array<std::uint8_t, 12>;

// The 20-byte Binding Request without attributes.
std::string encode_stun_binding(const StunTxid& txid);

// The outside address when the datagram is a Binding Success Response with
// this transaction id and an IPv4 XOR-MAPPED-ADDRESS; the sender is checked
// by the caller.
std::optional<rtc::SocketAddr> read_binding_response(std::string_view datagram, const StunTxid& txid);

}  // namespace vv::p2p
