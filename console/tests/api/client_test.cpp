// The REST client against the private test server.
#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>

#include "api/api.h"
#include "base/files.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/checked.h"

namespace vv::api {
namespace {

using testing_support::test_server;

// Shared setup for tests that talk to one running server. The helpers steer that server through
// its control routes, which bypass the client under test, so they add nothing to the client's own
// request statistics.
class ClientTest : public ::testing::Test {
 protected:
  // Runs once before the first test. The data directory is set before the log opens, and the
  // static string makes the directory just once per process.
  static void SetUpTestSuite() {
    static const std::wstring dir = testing_support::make_temp_dir(L"api");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  // A failed assertion here skips the test body. The reset comes first so that counters and
  // scripted replies from an earlier test cannot leak in; the refresh delay is then set to zero,
  // and tests that need a slow refresh raise it themselves.
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    test_server().control("POST", "/__test/reset");
    test_server().control("POST", "/__test/auth/refresh-delay", {{"seconds", 0}});
  }
  // Gets tokens straight from the control route and stores them as an auth reply, so a test starts
  // signed in without going through a sign-in request. The client has no token listener yet; tests
  // that need one set it afterwards.
  static Client signed_in(const std::string& base) {
    Client client = testing_support::checked(connect(base));
    const auto tokens = test_server().control("POST", "/__test/auth/issue");
    EXPECT_TRUE(store_auth_reply(client, tokens));
    return client;
  }
  // A counter the server does not list counts as 0, so a test can expect zero events or poll for
  // the first one.
  static int counter(const char* name) {
    auto c = test_server().control("GET", "/__test/counters");
    return c.contains(name) ? c[name].get<int>() : 0;
  }
  // Gives an empty string when the log cannot be read. The log is opened once for the suite, so
  // the text may hold lines from earlier tests, and searches need something specific to their own
  // request.
  static std::string log_text() { return files::read_all(log::file_path(0)).value_or(""); }
};

// Both workers start with the same expired access token. The half-second refresh delay keeps the
// first refresh open long enough for the second worker to run into it, and both requests must
// still succeed from that one refresh.
TEST_F(ClientTest, TwoWorkersWithAnExpiredTokenCauseOneRefresh) {
  Client client = signed_in(test_server().http());
  const std::string old_refresh = client->refresh_token;
  std::string listened;
  // The listener receives the new refresh token, which is compared below with the one the client
  // holds.
  client->token_listener = [&](const std::string& token) { listened = token; };
  test_server().control("POST", "/__test/auth/expire");
  test_server().control("POST", "/__test/auth/refresh-delay", {{"seconds", 0.5}});
  // Both results start as errors, so a worker that never stored its answer would fail the checks
  // below.
  ApiResult a = plain_error("-"), b = plain_error("-");
  std::thread t1([&] { a = request(client, "GET", "/api/net/protected"); });
  std::thread t2([&] { b = request(client, "GET", "/api/net/protected"); });
  t1.join();
  t2.join();
  ASSERT_TRUE(a.ok()) << a.error().message;
  ASSERT_TRUE(b.ok()) << b.error().message;
  EXPECT_EQ(a.value(), nlohmann::json({{"ok", true}}));
  EXPECT_EQ(counter("refresh"), 1);
  EXPECT_NE(client->refresh_token, old_refresh);
  EXPECT_EQ(listened, client->refresh_token);
  EXPECT_EQ(current_user(client)["username"], "tehnik");
}

// Covers a refresh that is already under way when the user signs out. Its late answer must neither
// bring the session back nor reach the listener, which would otherwise hand on a token of a
// session that has ended.
TEST_F(ClientTest, SignOutDisarmsTheListenerBeforeALateRefreshAnswers) {
  Client client = signed_in(test_server().http());
  const std::string refresh_token = client->refresh_token;
  std::atomic<int> saves{0};
  // Called from the worker thread if at all, hence the atomic counter.
  client->token_listener = [&](const std::string&) { saves.fetch_add(1); };
  test_server().control("POST", "/__test/auth/refresh-delay", {{"seconds", 0.5}});
  Status refreshed = plain_error("-");
  // The worker gets its own copy of the refresh token, taken before the sign-out clears the
  // client.
  std::thread worker([&] { refreshed = refresh_tokens(client, refresh_token); });
  // The refresh is on the wire (the server counted it) when the technician signs out.
  for (int i = 0; i < 500 && counter("refresh") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The polling above gives up after about 5 s (500 turns of 10 ms). Without this check the test
  // could sign out before the refresh had started and pass without testing the overlap.
  ASSERT_EQ(counter("refresh"), 1);
  // Signing out hands back the tokens it removed, so the caller still has the refresh token after
  // the client has forgotten it. The join comes next because the checks below need the late answer
  // to have been handled.
  const DroppedTokens dropped = sign_out_locally(client);
  worker.join();
  EXPECT_EQ(dropped.refresh, refresh_token);
  // The refresh reports failure although the server was left to answer it, because the client was
  // signed out in the meantime.
  EXPECT_FALSE(refreshed.ok());
  EXPECT_EQ(saves.load(), 0);
  EXPECT_TRUE(access_token(client).empty());
  EXPECT_TRUE(current_user(client).is_null());
  // Nothing arms the listener again on a signed-out client.
  const auto tokens = test_server().control("POST", "/__test/auth/issue");
  EXPECT_FALSE(store_auth_reply(client, tokens));
  EXPECT_EQ(saves.load(), 0);
}

// The access token is expired and the refresh token revoked, so the request meets a 401, tries one
// refresh and gives up. The caller gets a 401 with the text that asks for a new sign-in.
TEST_F(ClientTest, RevokedRefreshTokenEndsInTheUnauthorisedError) {
  Client client = signed_in(test_server().http());
  const std::string before = client->access_token;
  test_server().control("POST", "/__test/auth/expire");
  test_server().control("POST", "/__test/auth/revoke");
  ApiResult r = request(client, "GET", "/api/net/protected");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 401);
  EXPECT_EQ(r.error().message, "Prijava je potekla. Prijavite se znova.");
  EXPECT_EQ(counter("refresh"), 1);
  // One call to the route shows that the request is not repeated once the refresh has failed.
  EXPECT_EQ(counter("protected"), 1);
  EXPECT_EQ(client->access_token, before);  // a failed refresh keeps the old tokens
}

// Makes one success, one HTTP error and one failed connection, then checks the log line of each
// and that the passwords and tokens used are absent from the log.
TEST_F(ClientTest, RequestLogLinesHaveTheirFormAndNoSecrets) {
  Client client = signed_in(test_server().http());
  // Both values are distinctive strings, so finding either in the log can only mean that the
  // request body was written there.
  const nlohmann::json body = {{"password", "Skrivnost.77"}, {"refreshToken", "rt-skrivni"}};
  ASSERT_TRUE(request(client, "POST", "/api/net/protected", body).ok());
  ASSERT_FALSE(request(client, "GET", "/api/net/status/409?code=device_busy").ok());
  // Nothing listens on this port, so the request ends without an HTTP status and its log line
  // carries a text in the status place.
  auto refused = testing_support::checked(connect("http://127.0.0.1:" + std::to_string(test_server().closed_port())));
  ASSERT_FALSE(request(refused, "DELETE", "/api/x").ok());
  const std::string text = log_text();
  // The UTF-8 bytes of the middle dot that separates the fields at the end of a log line.
  const std::string dot = " \xC2\xB7 ";
  // The 12 B field is not the size of the request body, whose JSON is more than 50 bytes long.
  EXPECT_TRUE(std::regex_search(text, std::regex("\\| api +\\| .*\\| POST /api/net/protected -> 200" + dot + "\\d+ ms" + dot +
                                                 "12 B" + dot + "ID 0f8fad5b-d9cb-469f-a165-70867728950e\n")))
      << text;
  // An HTTP error is logged at WARN with the Slovenian text, while the failed connection below is
  // logged at ERROR.
  EXPECT_TRUE(std::regex_search(text, std::regex("\\| WARN +\\| api +\\| .*GET /api/net/status/409\\?code=device_busy -> 409" +
                                                 dot + "\\d+ ms" + dot + "Podatki so se medtem spremenili")))
      << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\\| ERROR \\| api +\\| .*DELETE /api/x -> ni povezave" + dot + "\\d+ ms" + dot +
                                                 "Strežnik ni dosegljiv: povezava s strežnikom je blokirana")))
      << text;
  EXPECT_EQ(text.find(client->access_token), std::string::npos);
  EXPECT_EQ(text.find("Skrivnost.77"), std::string::npos);
  EXPECT_EQ(text.find("rt-skrivni"), std::string::npos);
}

// Covers three groups: replies with an error status, requests that got no usable reply, and
// replies whose body breaks off or is malformed.
TEST_F(ClientTest, FailuresGiveTheirSlovenianTexts) {
  Client client = signed_in(test_server().http());
  // The code from the body is kept for the caller, while the message comes from the status.
  ApiResult busy = request(client, "GET", "/api/net/status/409?code=device_busy");
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error().message, "Podatki so se medtem spremenili. Osvežite in poskusite znova.");
  EXPECT_EQ(busy.error().code, "device_busy");
  EXPECT_EQ(busy.error().status, 409);

  // An HTML page, such as a proxy might send, holds no usable title, so the text for 503 is used.
  ApiResult html = request(client, "GET", "/api/net/status/503?kind=html");
  EXPECT_EQ(html.error().message, "Strežnik ali naprava trenutno ni dosegljiva.");

  struct Case { std::string base; std::string path; std::string reason; };
  const std::string raw = "http://127.0.0.1:" + std::to_string(test_server().raw_port());
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(test_server().closed_port()), "/api/x", "povezava s strežnikom je blokirana"},
      {"https://ni-ga.invalid", "/api/x", "imena strežnika ni mogoče razrešiti (DNS)"},
      {raw, "/malformed", "strežnik je vrnil nepričakovan odgovor"},
      {raw, "/huge-header", "strežnik je vrnil nepričakovan odgovor"},
      {raw, "/negative-length", "strežnik je vrnil nepričakovan odgovor"},
      {raw, "/absurd-length", "strežnik je vrnil nepričakovan odgovor"},
      {raw, "/no-reply", "strežnik je zaprl povezavo brez odgovora."},
      {test_server().https("untrusted"), "/health", "varno povezavo (TLS) prekinja"},
  };
  for (const auto& c : cases) {
    // Connecting succeeds even for a closed port or a name that cannot be resolved, so an
    // unreachable server shows up with the first request.
    auto cl = connect(c.base);
    ASSERT_TRUE(cl.ok()) << c.base;
    ApiResult r = request(cl.value(), "GET", c.path);
    ASSERT_FALSE(r.ok()) << c.base << c.path;
    // Status 0 marks a failure without a usable HTTP reply, which lets callers tell it from an
    // error the server sent.
    EXPECT_EQ(r.error().status, 0);
    // A search with rfind from position 0 matches just at the start, so this checks the prefix and
    // leaves the rest of the sentence open.
    EXPECT_EQ(r.error().message.rfind("Strežnik ni dosegljiv: " + c.reason, 0), 0u) << r.error().message;
  }
  // Here the reply starts properly and the chunked body is broken. It must surface as an error,
  // not as a short or empty success.
  for (const char* path : {"/truncated-chunk", "/bad-chunk"}) {
    ApiResult r = request(testing_support::checked(connect(raw)), "GET", path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error().status, 0);
  }
}

// The raw call takes the access token from the request itself and returns an outcome, not an
// ApiResult, so the test turns the failure into text on its own.
TEST_F(ClientTest, RawRequestTimesOutAfterSixSeconds) {
  Client client = signed_in(test_server().http());
  RawRequest req{client, "/api/net/slow?seconds=9", client->access_token};
  const auto start = std::chrono::steady_clock::now();
  SendOutcome out = get_raw_with_failover(client, req);
  const auto took = std::chrono::steady_clock::now() - start;
  // The kind is asserted first because the failure is meaningful just for this kind.
  ASSERT_EQ(out.kind, SendOutcome::TransportFailure);
  EXPECT_EQ(transport_error_text(out.failure), "Strežnik ni dosegljiv: strežnik ni odgovoril pravočasno.");
  // The slow route answers after 9 s: a reply at all would be a Reply, not this failure.
  EXPECT_GE(took, std::chrono::milliseconds(5900));
}

// The client holds no tokens here, so this also shows that a request works before sign-in.
TEST_F(ClientTest, TrustedTlsServerAnswers) {
  auto client = connect(test_server().https("trusted"));
  ASSERT_TRUE(client.ok());
  ApiResult r = request(client.value(), "GET", "/health");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r.value(), nlohmann::json({{"ok", true}}));
}

// The limit is inclusive: 10 * 1024 * 1024 = 10485760 bytes pass and one more byte fails. The
// accepted body reads as null because it is not JSON, so a null value does not mean that nothing
// arrived.
TEST_F(ClientTest, TextBodiesStopAtTenMebibytes) {
  Client client = signed_in(test_server().http());
  ApiResult exact = request(client, "GET", "/api/net/big?size=10485760");
  ASSERT_TRUE(exact.ok()) << exact.error().message;
  EXPECT_TRUE(exact.value().is_null());
  const std::string before = log_text();
  ApiResult over = request(client, "GET", "/api/net/big?size=10485761");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().status, 0);
  EXPECT_EQ(log_text().find("size=10485761"), std::string::npos);  // no log line for a reading failure
}

// Checks what is sent when there is no body, and that a body built by the caller arrives intact.
TEST_F(ClientTest, BodiesAndMethods) {
  Client client = signed_in(test_server().http());
  auto post = request(client, "POST", "/api/net/echo");
  ASSERT_TRUE(post.ok());
  // A POST without a body still states a length of 0, while the DELETE below sends no
  // Content-Length header.
  EXPECT_EQ(post.value()["contentLength"], "0");
  auto del = request(client, "DELETE", "/api/net/echo");
  ASSERT_TRUE(del.ok()) << del.error().message;
  EXPECT_TRUE(del.value()["contentLength"].is_null());
  auto empty = post_body(client, "/api/net/created", "application/octet-stream", "");
  ASSERT_TRUE(empty.ok());
  // A success with an empty body is a null value, not an error.
  EXPECT_TRUE(empty.value().is_null());
  const std::string boundary = "granica42";
  // The line break before the closing boundary belongs to the delimiter, so the part counts 1000
  // bytes, not 1002.
  const std::string form = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"paket\"; filename=\"a.zip\"\r\n\r\n" +
                           std::string(1000, 'z') + "\r\n--" + boundary + "--\r\n";
  auto multi = post_body(client, "/api/net/multipart", "multipart/form-data; boundary=" + boundary, form);
  ASSERT_TRUE(multi.ok()) << multi.error().message;
  EXPECT_EQ(multi.value()["parts"][0]["size"], 1000);
  EXPECT_EQ(multi.value()["parts"][0]["filename"], "a.zip");
}

// The sink gets the body in pieces of a fixed size, whatever sizes the network delivers, and the
// progress callback gets the running total after them.
TEST_F(ClientTest, DownloadsReachTheSinkInPieces) {
  Client client = signed_in(test_server().http());
  test_server().control("POST", "/__test/auth/expire");  // the download refreshes once too
  std::vector<std::size_t> pieces;
  std::vector<std::uint64_t> totals;
  std::string data;
  // Two full pieces and one byte exercise both the full-piece path and the remainder.
  const std::size_t piece = download_piece_bytes;
  Status st = download(client, "/api/net/download?size=" + std::to_string(2 * piece + 1),
                       [&](std::string_view p) { pieces.push_back(p.size()); data.append(p); return Status{}; },
                       [&](std::uint64_t t) { totals.push_back(t); });
  ASSERT_TRUE(st.ok()) << st.error().message;
  EXPECT_EQ(pieces, (std::vector<std::size_t>{piece, piece, 1}));
  EXPECT_EQ(totals, (std::vector<std::uint64_t>{piece, 2 * piece, 2 * piece + 1}));
  // Byte i of the served file is i % 251. As 251 is prime, a lost or swapped piece shifts the
  // pattern unless its length is a multiple of 251.
  for (std::size_t i = 0; i < data.size(); ++i) ASSERT_EQ(static_cast<unsigned char>(data[i]), i % 251) << i;

  pieces.clear();
  // An empty file succeeds without a call to the sink, so a sink that creates its target on the
  // first piece would create none. The progress callback may be null.
  ASSERT_TRUE(download(client, "/api/net/download?size=0", [&](std::string_view p) { pieces.push_back(p.size()); return Status{}; }, nullptr).ok());
  EXPECT_TRUE(pieces.empty());

  // An error returned by the sink ends the download and reaches the caller with its own message,
  // not wrapped in a connection text.
  Status refused = download(client, "/api/net/download?size=300000&chunked=1",
                            [&](std::string_view) { return Status(make_error("Disk je poln.")); }, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "Disk je poln.");
}

// Sends a file in ranges, has the server refuse one of them, and resumes from the offset the
// server reports, not from one the client remembers.
TEST_F(ClientTest, InterruptedRangedUploadResumesWhereTheServerSays) {
  Client client = signed_in(test_server().http());
  std::string file(3000000, '\0');
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 251);
  // With 3,000,000 bytes the ranges start at 0, 1048576 and 2097152, and the last one holds
  // 902,848 bytes.
  const std::size_t chunk = 1048576;
  const auto put = [&](std::uint64_t offset) {
    RawRequest req{client, "/api/net/upload/u1", client->access_token};
    req.offset = offset;
    req.total = file.size();
    // substr stops at the end of the file, which makes the last range shorter without a special
    // case.
    req.body = file.substr(offset, chunk);
    return put_range_with_failover(client, req);
  };
  ASSERT_EQ(put(0).kind, SendOutcome::Reply);
  // The scripted 503 stands in for the upload route's own answer, so this range is not stored.
  test_server().control("POST", "/__test/script", {{"method", "PUT"}, {"path", "/api/net/upload/u1"}, {"status", 503}});
  EXPECT_EQ(put(chunk).kind, SendOutcome::HttpError);  // interrupted
  auto state = request(client, "GET", "/api/net/upload/u1");
  ASSERT_TRUE(state.ok()) << state.error().message;
  std::uint64_t offset = state.value()["received"].get<std::uint64_t>();
  // Just the first range counts as received, so the refused one has to be sent again.
  EXPECT_EQ(offset, chunk);
  while (offset < file.size()) {
    SendOutcome out = put(offset);
    ASSERT_EQ(out.kind, SendOutcome::Reply);
    // The next offset comes from the reply, so the loop ends when the server has the whole file.
    offset = nlohmann::json::parse(testing_support::checked(read_body_text(*out.response)))["received"].get<std::uint64_t>();
  }
  auto done = request(client, "GET", "/api/net/upload/u1");
  ASSERT_TRUE(done.ok()) << done.error().message;
  EXPECT_EQ(done.value()["received"], 3000000);
  EXPECT_EQ(done.value()["intact"], true);
  // Both ends of a range are inclusive: the first chunk covers 0 to 1048575, and the last byte is
  // 2999999, one below the total.
  EXPECT_EQ(done.value()["ranges"][0], "bytes 0-1048575/3000000");
  EXPECT_EQ(done.value()["ranges"].back(), "bytes 2097152-2999999/3000000");
}

// These downloads use a ticket in place of the access token. A refused ticket returns its 401
// directly: new tokens would not change the ticket, so no refresh is tried although the client
// holds a refresh token.
TEST_F(ClientTest, ViewerTicketDownloadsHaveALimitAndNoRefresh) {
  Client client = signed_in(test_server().http());
  auto exact = get_with_viewer_ticket(client, "/api/net/ticket?size=1000", "listek-ok", 1000);
  ASSERT_TRUE(exact.ok()) << exact.error().message;
  EXPECT_EQ(exact->size(), 1000u);
  // One byte over the limit gives an error and no part of the body.
  auto over = get_with_viewer_ticket(client, "/api/net/ticket?size=1001", "listek-ok", 1000);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message, "Odgovor je prevelik.");
  auto refused = get_with_viewer_ticket(client, "/api/net/ticket?size=10", "napacen", 1000);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().status, 401);
  EXPECT_EQ(counter("ticket_refused"), 1);
  EXPECT_EQ(counter("refresh"), 0);
}

// Follows redirects within the origin, to another host, from HTTPS to HTTP and in a circle. The
// access token is dropped after a redirect even when the origin stays the same.
TEST_F(ClientTest, RedirectsNeverCarryTheTokenOrABodyElsewhere) {
  Client client = signed_in(test_server().http());
  // The same server under another loopback address counts as a different origin.
  const std::string other = test_server().http("127.0.0.2") + "/api/net/echo";
  auto same = request(client, "GET", "/api/net/redirect?to=/api/net/echo");
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same.value()["authorization"], false);
  auto cross = request(client, "GET", "/api/net/redirect?to=" + net::percent_encode(other));
  ASSERT_TRUE(cross.ok());
  EXPECT_EQ(cross.value()["method"], "GET");
  EXPECT_EQ(cross.value()["authorization"], false);
  const nlohmann::json body = {{"a", 1}};
  // Status 307 keeps the method and the body: {"a":1} is 7 bytes long.
  auto kept = request(client, "POST", "/api/net/redirect?status=307&to=/api/net/echo", body);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept.value()["method"], "POST");
  EXPECT_EQ(kept.value()["length"], 7);
  // To another origin the same 307 fails, because following it would hand the body to a different
  // host.
  auto refused = request(client, "POST", "/api/net/redirect?status=307&to=" + net::percent_encode(other), body);
  ASSERT_FALSE(refused.ok());
  auto downgrade = testing_support::checked(connect(test_server().https("trusted")));
  auto down = request(downgrade, "GET", "/api/net/redirect?to=" + net::percent_encode(test_server().http() + "/health"));
  ASSERT_FALSE(down.ok());
  EXPECT_NE(down.error().message.find("HTTPS na HTTP"), std::string::npos) << down.error().message;
  // The encoding keeps the inner address, with its own query, together as the value of the outer
  // parameter.
  auto loop = request(client, "GET", "/api/net/redirect?to=" + net::percent_encode("/api/net/redirect?to=/api/net/redirect"));
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().message, "Strežnik ni dosegljiv: preveč preusmeritev.");
}

// Unlike the access token, the ticket is sent again after a redirect within the same origin. It is
// left out when the redirect leads to another one, and that request still succeeds without it.
TEST_F(ClientTest, TheViewerTicketStaysWithItsOrigin) {
  Client client = signed_in(test_server().http());
  const std::string other = test_server().http("127.0.0.2") + "/api/net/echo";
  auto same = get_with_viewer_ticket(client, "/api/net/redirect?to=/api/net/echo", "listek-ok", 4096);
  ASSERT_TRUE(same.ok()) << same.error().message;
  EXPECT_EQ(nlohmann::json::parse(same.value())["ticket"], true);
  auto cross = get_with_viewer_ticket(client, "/api/net/redirect?to=" + net::percent_encode(other), "listek-ok", 4096);
  ASSERT_TRUE(cross.ok()) << cross.error().message;
  EXPECT_EQ(nlohmann::json::parse(cross.value())["ticket"], false);
}

// Uses HttpClient directly, below the failover and the Slovenian texts, because those texts are
// chosen by the failure kind set at this level.
TEST_F(ClientTest, TransportFailuresAreKindedWhereTheyHappen) {
  HttpClient http(HttpSettings{"test", std::chrono::milliseconds(3000), 5, net::resolver_resolve});
  const std::string raw = "http://127.0.0.1:" + std::to_string(test_server().raw_port());
  struct Case { std::string url; FailureKind kind; };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(test_server().closed_port()) + "/", FailureKind::Connection},
      {test_server().https("untrusted") + "/health", FailureKind::Tls},
      {raw + "/malformed", FailureKind::MalformedReply},
      {raw + "/huge-header", FailureKind::MalformedReply},
      {test_server().http() + "/api/net/slow?seconds=5", FailureKind::TimedOut},
  };
  for (const auto& c : cases) {
    HttpRequest req;
    req.method = "GET";
    req.url = c.url;
    // Shorter than the 5 s of the slow route, so that case ends by time-out.
    req.timeout = std::chrono::milliseconds(1500);
    HttpOutcome out = http.send(req);
    ASSERT_FALSE(out.response.has_value()) << c.url;
    EXPECT_EQ(out.failure.kind, c.kind) << c.url << ": " << out.failure.description;
  }
}

// Reads and writes try the socket first and wait only when it has nothing:
// a peer that stops sending or reading still ends them at the deadline.
TEST_F(ClientTest, ASilentPeerEndsReadsAndWritesAtTheDeadline) {
  HttpClient http(HttpSettings{"test", std::chrono::milliseconds(3000), 5, net::resolver_resolve});
  const std::string raw = "http://127.0.0.1:" + std::to_string(test_server().raw_port());
  const auto started = std::chrono::steady_clock::now();
  // Counts from the start of the test; the write part below has its own start time so that the
  // reading time is not added to it.
  const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };

  HttpRequest get;
  get.method = "GET";
  get.url = raw + "/stalled-body";
  get.timeout = std::chrono::milliseconds(1500);
  HttpOutcome out = http.send(get);
  // The headers arrive in time, so the send succeeds and the time-out appears later, while the
  // body is read.
  ASSERT_TRUE(out.response.has_value()) << out.failure.description;
  std::string body(65536, '\0');
  std::size_t got = 0;
  Error failed;
  for (;;) {
    auto n = out.response->read_some(body.data(), body.size());
    if (!n) {
      failed = n.error();
      break;
    }
    // A read of 0 bytes means the end of the body. Here it would present a stalled reply as
    // complete.
    ASSERT_NE(n.value(), 0u);
    got += n.value();
  }
  // Bytes that came before the stall are delivered, and the error follows on a later read.
  EXPECT_EQ(got, 1000u);
  EXPECT_EQ(failed.sys_code, static_cast<std::uint32_t>(WSAETIMEDOUT)) << failed.message;
  // The bound is well above the 1.5 s time-out to allow for a busy machine, yet would still catch
  // a read that hangs.
  EXPECT_LT(seconds(), 6.0);

  // A body far larger than the socket buffers, to a peer that reads none of it.
  const std::string large(64 << 20, 'x');
  HttpRequest put;
  put.method = "PUT";
  put.url = raw + "/no-read";
  put.timeout = std::chrono::milliseconds(1500);
  put.body = large;
  const auto put_started = std::chrono::steady_clock::now();
  HttpOutcome refused = http.send(put);
  EXPECT_FALSE(refused.response.has_value());
  EXPECT_EQ(refused.failure.kind, FailureKind::TimedOut) << refused.failure.description;
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - put_started).count(), 6.0);
}

// The first request opens the connection and the other 19 find it in the pool. This holds as long
// as each reply is read to its end before the next request starts.
TEST_F(ClientTest, SequentialRequestsReuseOneConnection) {
  Client client = signed_in(test_server().http());
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(request(client, "GET", "/api/net/protected").ok());
  const HttpStats s = client->http_client.stats();
  EXPECT_EQ(s.requests, 20u);
  EXPECT_EQ(s.reused, 19u);
  EXPECT_EQ(s.connections, 1u);
}

// Feeds hand-written replies to the store function to check which shapes it accepts: tokens nested
// or at the top level, with or without a user.
TEST_F(ClientTest, PermissionsAndStoredReplies) {
  auto client = testing_support::checked(connect(test_server().http()));
  // An empty refresh token makes the whole reply unusable, and the access token beside it is not
  // stored either.
  EXPECT_FALSE(store_auth_reply(client, {{"tokens", {{"accessToken", "a"}, {"refreshToken", ""}}}}));
  EXPECT_TRUE(client->access_token.empty());
  // The user beside nested tokens is taken too.
  EXPECT_TRUE(store_auth_reply(client, {{"tokens", {{"accessToken", "a"}, {"refreshToken", "r"}}}, {"user", {{"x", 1}}}}));
  EXPECT_EQ(current_user(client), (nlohmann::json{{"x", 1}}));
  // Inside the token object it wins over the one beside it.
  EXPECT_TRUE(store_auth_reply(client, {{"tokens", {{"accessToken", "a1"}, {"refreshToken", "r1"}, {"user", {{"y", 2}}}}},
                                        {"user", {{"x", 1}}}}));
  EXPECT_EQ(current_user(client), (nlohmann::json{{"y", 2}}));
  EXPECT_TRUE(store_auth_reply(client, {{"accessToken", "a2"}, {"refreshToken", "r2"}, {"user", {{"permissions", {"devices.view"}}}}}));
  // Permission names are compared with regard to case.
  EXPECT_TRUE(has_permission(client, "devices.view"));
  EXPECT_FALSE(has_permission(client, "Devices.View"));
  // A refresh reply without a user keeps the permissions.
  EXPECT_TRUE(store_auth_reply(client, {{"tokens", {{"accessToken", "a3"}, {"refreshToken", "r3"}}}}));
  EXPECT_EQ(client->access_token, "a3");
  EXPECT_TRUE(has_permission(client, "devices.view"));
}

}  // namespace
}  // namespace vv::api
