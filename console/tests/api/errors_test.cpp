/*
 * Checks how replies and transport failures become results and Slovenian messages, using tables
 * and no server. An error status goes through http_error, the body of a success through
 * reply_json, and a request without a reply through transport_error_text. Messages are compared in
 * full, so a change to the wording or punctuation has to be made here too. Several rows fit more
 * than one rule on purpose and pin down which rule wins.
 */
#include <gtest/gtest.h>

#include "api/errors.h"

namespace vv::api {
namespace {

// Title and detail are joined by a space. A blank title is skipped, including one made of Unicode
// spaces, but a detail that is used keeps its own spaces. When neither is present, or the body is
// not a JSON object, the text comes from the status. The code must be a string: 7 is dropped,
// while an empty string is kept as an empty code.
TEST(HttpError, BuildsTheMessageFromTitleDetailOrStatus) {
  struct Case {
    std::uint16_t status;
    const char* body;
    const char* message;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {500, R"({"title":"Napaka","detail":"Baza ne odgovarja."})", "Napaka Baza ne odgovarja.", std::nullopt},
      {400, R"({"title":"   ","detail":"Manjka ime."})", "Manjka ime.", std::nullopt},
      {400, "{\"title\":\"\\u00a0\\u3000\",\"detail\":\" x \"}", " x ", std::nullopt},
      {409, R"({"code":"device_busy"})", "Podatki so se medtem spremenili. Osvežite in poskusite znova.", "device_busy"},
      {409, R"({"code":""})", "Podatki so se medtem spremenili. Osvežite in poskusite znova.", ""},
      {403, R"({"code":7})", "Za to nimate dovoljenja.", std::nullopt},
      {503, "<html>proxy</html>", "Strežnik ali naprava trenutno ni dosegljiva.", std::nullopt},
      {418, "", "Strežnik je vrnil napako HTTP 418.", std::nullopt},
      {401, R"({"title":"Napačno geslo."})", "Napačno geslo.", std::nullopt},
      {404, "[1,2]", "Ni najdeno. Morda je bilo izbrisano ali pa ni med vašimi strankami.", std::nullopt},
      {413, "null", "Datoteka je večja, kot jo strežnik dovoli.", std::nullopt},
  };
  for (const auto& c : cases) {
    const ApiError e = http_error(c.status, c.body);
    EXPECT_EQ(e.message, c.message) << c.body;
    EXPECT_EQ(e.code, c.code) << c.body;
    EXPECT_EQ(e.status, c.status);
  }
}

TEST(ReplyJson, BodyOfASuccessfulReply) {
  // Empty or not JSON reads as null as before; nested past the limit is an error.
  struct Case { std::string body; const char* value; const char* error; };
  // At 3000 levels this is far beyond the limit of 64, and the brackets are balanced, so depth
  // alone makes it fail.
  const std::string deep = std::string(3000, '[') + std::string(3000, ']');
  const Case cases[] = {
      {R"({"a":[1,2]})", R"({"a":[1,2]})", nullptr},
      {"", "null", nullptr},
      {"<html>", "null", nullptr},
      {deep, nullptr, "Odgovor strežnika ni berljiv: JSON je gnezden pregloboko (več kot 64 ravni)."},
  };
  for (const auto& c : cases) {
    const ApiResult r = reply_json(c.body);
    // Rows with a value must succeed and those without must fail. The output is cut to 40
    // characters because the deep body has 6000.
    ASSERT_EQ(r.ok(), c.value != nullptr) << c.body.substr(0, 40);
    if (c.value) EXPECT_EQ(r->dump(), c.value);
    else EXPECT_EQ(r.error().message, c.error);
  }
  // An error reply nested too deep falls back to the status text.
  EXPECT_EQ(http_error(500, "{\"title\":" + deep + "}").message, status_text(500));
}

// The order matters where rules overlap. "Schannel says no" counts as TLS although its kind is a
// malformed reply, and "connect to h:443: timed out" counts as blocked because the connection kind
// is tested before the time-out words.
TEST(TransportText, TheFirstRuleThatAppliesChoosesTheReason) {
  // DNS kind, then a TLS word in the description (any case), then the unreadable
  // reply, the refused connection, a time-out word, else the description itself.
  const char* dns = "imena strežnika ni mogoče razrešiti (DNS); omrežje morda blokira ta naslov";
  const char* tls = "varno povezavo (TLS) prekinja požarni zid, proxy ali napačna ura računalnika";
  const char* odd = "strežnik je vrnil nepričakovan odgovor (stran požarnega zida ali proxyja namesto strežnika)";
  const char* blocked = "povezava s strežnikom je blokirana (požarni zid, filter omrežja ali VPN) ali strežnik ne odgovarja";
  const char* late = "strežnik ni odgovoril pravočasno";
  struct Case { FailureKind kind; const char* description; const char* reason; };
  const Case cases[] = {
      {FailureKind::NameResolution, "TLS lookup", dns},
      {FailureKind::Tls, "TLS handshake: 0x80090325", tls},
      {FailureKind::Connection, "TLS handshake failed", tls},
      {FailureKind::Connection, "bad CERTIFICATE chain", tls},
      {FailureKind::MalformedReply, "Schannel says no", tls},
      {FailureKind::Other, "Timed Out, bad certificate", tls},
      {FailureKind::Other, "branje odgovora ni uspelo (TLS stream truncated)", tls},
      {FailureKind::MalformedReply, "status line", odd},
      {FailureKind::MalformedReply, "timed out inside the header", odd},
      {FailureKind::Connection, "connection refused (10061)", blocked},
      {FailureKind::Connection, "connect to h:443: timed out", blocked},
      {FailureKind::TimedOut, "timed out waiting for the reply", late},
      {FailureKind::Other, "send: TIMEOUT", late},
      {FailureKind::Other, "read: connection timed out", late},
      {FailureKind::Other, "too many redirects", "too many redirects"},
      {FailureKind::Other, "", ""},
  };
  // The reason is placed between a fixed opening and a full stop, so an empty description leaves
  // nothing between the two.
  for (const auto& c : cases)
    EXPECT_EQ(transport_error_text({c.kind, c.description}), std::string("Strežnik ni dosegljiv: ") + c.reason + ".")
        << c.description;
}

}  // namespace
}  // namespace vv::api
