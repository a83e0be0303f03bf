#pragma once
// The error of a server call and the Slovenian texts made from HTTP error
// replies, bare statuses and failures below HTTP. Pure logic.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv::api {

using ApiError = vv::Error;
// The reply body as JSON (null when empty or not JSON), or the error.
using ApiResult = vv::Result<nlohmann::json>;

// Set where the failure is understood: the name did not resolve, no address
// took the connection (refused, unreachable, no answer in time), the TLS
// handshake failed, the reply did not come in time, or it was not HTTP.
enum class FailureKind { NameResolution, Connection, Tls, TimedOut, MalformedReply, Other };

// No usable reply: the kind decides the fail-over; the kind and the words of the
// English description, which names the cause, choose the text.
struct TransportFailure {
  FailureKind kind = FailureKind::Other;
  std::string description;
};

ApiError http_error(std::uint16_t status, std::string_view body);
// A successful reply's body as the request's value: null when empty or not
// JSON (as before), an error when it is JSON nested deeper than the limit.
ApiResult reply_json(std::string_view body);
std::string status_text(std::uint16_t status);
std::string transport_error_text(const TransportFailure& failure);

inline ApiError plain_error(std::string message) { return ApiError{std::move(message), std::nullopt, 0, 0}; }

}  // namespace vv::api
