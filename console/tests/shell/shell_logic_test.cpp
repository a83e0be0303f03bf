// Pure logic of the main window: multipart bytes, the start rules, the
// receiver status, the edit form's change list.
#include <gtest/gtest.h>

#include <deque>

#include "pages/action_form.h"
#include "pages/multipart.h"
#include "pages/request_workers.h"
#include "shell/shell_start.h"
#include "shell/shell_state.h"

namespace vv::shell {
namespace {

TEST(Multipart, BodyForOneFileIsExact) {
  // The boundary already starts with four dashes and each delimiter puts two more in front, which
  // gives six. The last delimiter also ends in two dashes, which closes the body.
  EXPECT_EQ(pages::multipart_body("----tnax6h4z2u", "a.txt", "abc"),
            "------tnax6h4z2u\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n"
            "abc\r\n"
            "------tnax6h4z2u--\r\n");
  EXPECT_EQ(pages::multipart_content_type("b1"), "multipart/form-data; boundary=b1");
}

// A quote would end the filename attribute and a line break would start a new header, so the
// quote, CR and LF become %22, %0D and %0A. Other bytes, such as those of "č", pass unchanged.
TEST(Multipart, FileNameCannotEndOrAddAHeader) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"a.txt", "a.txt"},
      {"po\"ročilo\".csv", "po%22ročilo%22.csv"},
      {"x\r\nContent-Type: text/html", "x%0D%0AContent-Type: text/html"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::multipart_file_name(c.name), c.shown) << c.name;
  const std::string body = pages::multipart_body("B", "x\"\r\nX-Evil: 1", "");
  EXPECT_EQ(body.find("\r\nX-Evil"), std::string::npos);
}

TEST(Multipart, BoundaryIsTheFixedOneUnlessTheBytesHoldIt) {
  std::uint64_t counter = 7;
  // Multiplying the counter by an odd constant modulo 2^64 gives a different word for each count.
  // The counter also shows how many words were drawn.
  const auto random = [&] { return counter++ * 0x2545f4914f6cdd1dull; };
  EXPECT_EQ(pages::multipart_boundary("abc", random), "----tnax6h4z2u");
  EXPECT_EQ(counter, 7u);  // no random word drawn
  // A file that holds the fixed boundary gets a random one, another each time.
  const std::string holds = "x\r\n------tnax6h4z2u--\r\n";
  const std::string a = pages::multipart_boundary(holds, random);
  const std::string b = pages::multipart_boundary(holds, random);
  EXPECT_NE(a, b);
  // Four dashes and "vv" take 6 characters, which leaves 16 for the part that varies.
  EXPECT_EQ(a.size(), 22u);
  EXPECT_TRUE(a.starts_with("----vv"));
  // ... and never one the bytes hold either.
  counter = 7;
  const std::string first = pages::multipart_boundary(holds, random);
  counter = 7;
  const std::string again = pages::multipart_boundary(holds + first, random);
  EXPECT_NE(again, first);
  EXPECT_EQ((holds + first).find(again), std::string::npos);
  // Even a source stuck on one value moves on.
  const auto stuck = [] { return std::uint64_t{42}; };
  const std::string stuck_first = pages::multipart_boundary(holds, stuck);
  EXPECT_NE(pages::multipart_boundary(holds + stuck_first, stuck), stuck_first);
}

// The id is percent-encoded before it goes into the path, so a slash, "?" or "#" cannot start a
// new part of the address. The ".." is encoded twice, to %252E%252E, because URL parsers treat a
// plain %2E%2E as a step up too. An id that reads "{id}" is encoded as well and not filled in
// again.
TEST(IdPath, ServerValuesStayOneSegment) {
  const struct {
    const char* id;
    const char* path;
  } cases[] = {
      {"dev-1", "/api/devices/dev-1/favorite"},
      {"a/b", "/api/devices/a%2Fb/favorite"},
      {"..", "/api/devices/%252E%252E/favorite"},
      {"x?y#z", "/api/devices/x%3Fy%23z/favorite"},
      {"50%", "/api/devices/50%25/favorite"},
      {"{id}", "/api/devices/%7Bid%7D/favorite"},
  };
  for (const auto& c : cases) EXPECT_EQ(pages::id_path("/api/devices/{id}/favorite", c.id).value_or("?"), c.path) << c.id;
  // An empty id would leave an empty segment and so address another path; no path is returned
  // instead.
  EXPECT_FALSE(pages::id_path("/api/devices/{id}/favorite", ""));
}

// The first role decides, even when more follow. A known role gets its Slovene caption, an unknown
// one is shown as received, and an empty list, a role that is not text or a null user gives an
// empty caption.
TEST(ShellStart, RoleCaptions) {
  EXPECT_EQ(first_role_caption({{"roles", {"Technician", "Owner"}}}), "Tehnik");
  EXPECT_EQ(first_role_caption({{"roles", {"Support"}}}), "Support");
  EXPECT_EQ(first_role_caption({{"roles", nlohmann::json::array()}}), "");
  EXPECT_EQ(first_role_caption({{"roles", {7}}}), "");
  EXPECT_EQ(first_role_caption(nullptr), "");
  EXPECT_EQ(pages::role_caption("Viewer"), "Samo ogled");
}

TEST(ShellStart, ServerHost) {
  EXPECT_EQ(host_of_base("https://https://streznik.example.com:8443"), "streznik.example.com");
  EXPECT_EQ(host_of_base("http://10.0.0.5"), "10.0.0.5");
  EXPECT_EQ(host_of_base("https://http://x:1"), "x");
}

// The backdrop needs a known build: 22621 is enough and 22000 is not. The second value switches it
// off when it is exactly "1"; "0", "yes", "11" and an empty text leave it on.
TEST(ShellStart, BackdropRule) {
  const struct {
    std::optional<std::uint32_t> build;
    std::optional<std::string> no_mica;
    bool on;
  } cases[] = {
      {22621, std::nullopt, true}, {22621, "1", false}, {22621, "0", true},   {22621, "yes", true},
      {22621, "11", true},         {22621, "", true},   {22000, std::nullopt, false}, {22000, "0", false},
      {std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(backdrop_on(c.build, c.no_mica), c.on) << c.build.value_or(0) << " " << c.no_mica.value_or("-");
}

TEST(ShellStart, StartLabelFromTheWorkspaceSetting) {
  settings::Settings s;
  EXPECT_EQ(start_label(s), "Poveži");
  s.workspace = "monitor";
  EXPECT_EQ(start_label(s), "Pregled");
  s.workspace = "all";
  EXPECT_EQ(start_label(s), "Naprave");
  s.saved_workspaces.push_back(settings::SavedWorkspace{"Pisarna", "Naprave", std::nullopt, "", {}});
  s.saved_workspaces.push_back(settings::SavedWorkspace{"Brez začetka", "", std::nullopt, "", {}});
  // A saved workspace is found by its name without regard to case or accents, so "brez zacetka"
  // finds "Brez začetka". When its start page is empty, or no saved name matches, the label falls
  // back to "Poveži".
  s.workspace = "custom:pisarna";
  EXPECT_EQ(start_label(s), "Naprave");
  s.workspace = "custom:brez zacetka";
  EXPECT_EQ(start_label(s), "Poveži");
  s.workspace = "custom:drugo";
  EXPECT_EQ(start_label(s), "Poveži");
}

// An entry counts as unread when it says "read": false outright. The first list holds two of
// those; the empty object and the number 1 add nothing, and a reply that is not an array counts 0.
TEST(ShellStart, UnreadNotifications) {
  EXPECT_EQ(count_unread(nlohmann::json::parse(R"([{"read":false},{"read":true},{"read":false},{},1])")), 2u);
  EXPECT_EQ(count_unread(nlohmann::json::parse(R"([{"id":1},{"id":2}])")), 0u);
  EXPECT_EQ(count_unread(nlohmann::json::object()), 0u);
}

TEST(ReceiverStatus, OfferedStartedAndDropped) {
  const std::string hash(64, 'A');
  RavikPanel p;
  // Wraps a JSON value as a successful reply. apply_receiver_status returns true when the caller
  // has to start the receiver now, not merely when the reply was understood.
  const auto ok = [](nlohmann::json v) { return api::ApiResult(std::move(v)); };
  EXPECT_FALSE(apply_receiver_status(p, ok({{"server", "r"}})));
  EXPECT_TRUE(p.offered);
  EXPECT_FALSE(p.expected_sha256);
  // The hash arrives in capitals and is stored in lower case, so a later comparison does not
  // depend on how the server writes it.
  EXPECT_TRUE(apply_receiver_status(p, ok({{"server", "r"}, {"receiver", {{"sha256", hash}, {"size", 10}}}})));
  EXPECT_EQ(p.expected_sha256, std::string(64, 'a'));
  EXPECT_EQ(p.expected_size, 10u);
  // Started once only.
  EXPECT_FALSE(apply_receiver_status(p, ok({{"server", "r"}, {"receiver", {{"sha256", hash}, {"size", 10}}}})));
  // Another error keeps it started; 401 stops it.
  EXPECT_FALSE(apply_receiver_status(p, api::ApiError{"x", std::nullopt, 500, 0}));
  EXPECT_TRUE(p.started);
  EXPECT_FALSE(p.offered);
  // A 401 clears the started mark, unlike the 500 before it, so the same hash can start the
  // receiver again below. A size of 0 is accepted there.
  EXPECT_FALSE(apply_receiver_status(p, api::ApiError{"x", std::nullopt, 401, 0}));
  EXPECT_FALSE(p.started);
  // A success without "server" drops everything; a later hash starts it again.
  EXPECT_TRUE(apply_receiver_status(p, ok({{"server", "r"}, {"receiver", {{"sha256", hash}, {"size", 0}}}})));
  EXPECT_FALSE(apply_receiver_status(p, ok(nlohmann::json::object())));
  EXPECT_FALSE(p.started);
  EXPECT_FALSE(p.offered);
  EXPECT_TRUE(apply_receiver_status(p, ok({{"server", "r"}, {"receiver", {{"sha256", hash}, {"size", 1}}}})));
}

TEST(ReceiverStatus, AReplyThatOffersNoPackageForgetsTheEarlierOne) {
  const nlohmann::json offered = {{"server", "r"}, {"receiver", {{"sha256", std::string(64, 'b')}, {"size", 7}}}};
  const nlohmann::json none[] = {
      {{"server", "r"}},
      {{"server", "r"}, {"receiver", {{"sha256", std::string(64, 'b')}}}},
      {{"server", "r"}, {"receiver", {{"size", 7}}}},
  };
  // Each reply gets a fresh panel that first took a full offer. A receiver without both hash and
  // size counts as no package, and the old hash must go, or the panel would expect a package the
  // server no longer offers.
  for (const auto& reply : none) {
    RavikPanel p;
    EXPECT_TRUE(apply_receiver_status(p, api::ApiResult(offered)));
    EXPECT_FALSE(apply_receiver_status(p, api::ApiResult(reply)));
    EXPECT_TRUE(p.offered);
    EXPECT_FALSE(p.expected_sha256) << reply.dump();
  }
}

// A usable package has a hash of exactly 64 hexadecimal digits and a whole size that is not
// negative. Each entry breaks one of these rules, and the panel then stays offered but does not
// start.
TEST(ReceiverStatus, UnusableHashOrSizeIsAbsent) {
  const nlohmann::json bad[] = {
      {{"sha256", std::string(63, 'a')}, {"size", 1}},
      {{"sha256", std::string(65, 'a')}, {"size", 1}},
      {{"sha256", std::string(63, 'a') + "g"}, {"size", 1}},
      {{"sha256", std::string(64, 'a')}, {"size", -1}},
      {{"sha256", std::string(64, 'a')}, {"size", 1.5}},
      {{"sha256", std::string(64, 'a')}},
  };
  for (const auto& receiver : bad) {
    RavikPanel p;
    EXPECT_FALSE(apply_receiver_status(p, api::ApiResult(nlohmann::json{{"server", "r"}, {"receiver", receiver}})))
        << receiver.dump();
    EXPECT_TRUE(p.offered);
    EXPECT_FALSE(p.expected_sha256) << receiver.dump();
  }
}

}  // namespace
}  // namespace vv::shell
