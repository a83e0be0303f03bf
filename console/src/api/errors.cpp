/*
 * Turns reply bodies, HTTP statuses and transport failures into JSON values or Slovenian messages.
 * An error body's own title and detail win over the fixed text for its status, and a failure below
 * HTTP gets one cause chosen from its kind and description. The client uses reply_json or
 * http_error once a body is read, and transport_error_text when no reply came. No state is kept
 * between calls.
 */
#include "api/errors.h"

#include <initializer_list>

#include "base/json_text.h"
#include "base/utf.h"

namespace vv::api {
std::string status_text(std::uint16_t status) {
  switch (status) {
    case 401: return "Prijava je potekla. Prijavite se znova.";
    case 403: return "Za to nimate dovoljenja.";
    case 404: return "Ni najdeno. Morda je bilo izbrisano ali pa ni med vašimi strankami.";
    case 409: return "Podatki so se medtem spremenili. Osvežite in poskusite znova.";
    case 413: return "Datoteka je večja, kot jo strežnik dovoli.";
    case 429: return "Preveč zahtev. Počakajte minuto in poskusite znova.";
    case 502:
    case 503:
    case 504: return "Strežnik ali naprava trenutno ni dosegljiva.";
    default: return "Strežnik je vrnil napako HTTP " + std::to_string(status) + ".";
  }
}

ApiResult reply_json(std::string_view body) {
  auto parsed = parse_json(body);
  if (parsed) return std::move(parsed).value();
  // Asked only after parsing has failed, to tell excessive nesting, which is an error, from text
  // that is not JSON, such as an HTML page, which becomes null.
  if (!json_depth_ok(body)) return plain_error("Odgovor strežnika ni berljiv: " + parsed.error().message);
  return nlohmann::json(nullptr);
}

ApiError http_error(std::uint16_t status, std::string_view body) {
  auto parsed = parse_json(body);
  // The status stays in the error in both returns, because request_with looks for 401 there.
  if (!parsed) return ApiError{status_text(status), std::nullopt, status, 0};
  const nlohmann::json& value = *parsed;
  std::string title, detail;
  std::optional<std::string> code;
  if (value.is_object()) {
    if (auto it = value.find("title"); it != value.end() && it->is_string()) title = it->get<std::string>();
    if (auto it = value.find("detail"); it != value.end() && it->is_string()) detail = it->get<std::string>();
    if (auto it = value.find("code"); it != value.end() && it->is_string()) code = it->get<std::string>();
  }
  std::string message;
  // Blank texts count as missing. Title "A" and detail "B" give "A B", a detail alone gives "B",
  // and neither gives the status text.
  if (!trim_white_view(title).empty()) message = title;
  if (!trim_white_view(detail).empty()) message += (message.empty() ? "" : " ") + detail;
  if (message.empty()) message = status_text(status);
  return ApiError{std::move(message), std::move(code), status, 0};
}

std::string transport_error_text(const TransportFailure& failure) {
  // The first rule that applies: the DNS kind, a TLS cause named in the
  // description, an unreadable reply, a refused connection, a time-out named
  // in the description, else the description itself. The Tls and TimedOut
  // kinds name their cause in the description already; they count as named.
  const std::string lower = ascii_lower(failure.description);
  const auto names = [&](std::initializer_list<std::string_view> words) {
    for (auto w : words)
      if (lower.find(w) != std::string::npos) return true;
    return false;
  };
  // The order decides: a Connection failure whose description mentions "certificate" gets the TLS
  // text, while one that says "timed out" gets the blocked-connection text, since its kind is
  // tested before those words.
  std::string reason;
  if (failure.kind == FailureKind::NameResolution)
    reason = "imena strežnika ni mogoče razrešiti (DNS); omrežje morda blokira ta naslov";
  else if (failure.kind == FailureKind::Tls || names({"tls", "certificate", "schannel"}))
    reason = "varno povezavo (TLS) prekinja požarni zid, proxy ali napačna ura računalnika";
  else if (failure.kind == FailureKind::MalformedReply)
    reason = "strežnik je vrnil nepričakovan odgovor (stran požarnega zida ali proxyja namesto strežnika)";
  else if (failure.kind == FailureKind::Connection)
    reason = "povezava s strežnikom je blokirana (požarni zid, filter omrežja ali VPN) ali strežnik ne odgovarja";
  else if (failure.kind == FailureKind::TimedOut || names({"timed out", "timeout"}))
    reason = "strežnik ni odgovoril pravočasno";
  else
    reason = failure.description;
  return "Strežnik ni dosegljiv: " + reason + ".";
}

}  // namespace vv::api
