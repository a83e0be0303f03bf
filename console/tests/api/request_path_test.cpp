// Placeholders of request paths: one segment per value, one pass, nothing left over.
#include <gtest/gtest.h>

#include <map>

#include "api/request_path.h"
#include "net/url.h"

namespace vv::api {
namespace {

// Shows what a value may and may not do to a path: slashes, question marks, hashes, braces and
// blanks are percent-encoded, so none can end its segment, while text of the pattern outside a
// placeholder is copied as it stands.
TEST(RequestPath, EveryValueBecomesExactlyOneSegment) {
  const std::map<std::string, std::string, std::less<>> values = {
      {"id", "a/b?c#d"}, {"dev", "{id}"}, {"code", "SR-12"}, {"dot", ".."}, {"one", "."},
      {"name", "Čebela Ž"}, {"pct", "50%"}, {"plain", "abc-1_2.3~"}};
  const PathValues lookup = [&](std::string_view name) -> std::optional<std::string> {
    auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  // For ".." each dot becomes %2E and then its percent sign is encoded again, giving %252E%252E.
  // Names that are empty, begin with a digit or hold a hyphen are not placeholders, so those
  // braces stay literal, as do the braces of the JSON argument.
  const struct {
    const char* pattern;
    const char* filled;
  } cases[] = {
      {"/api/x/{id}/y", "/api/x/a%2Fb%3Fc%23d/y"},
      {"/api/devices/{dev}/notes/{id}", "/api/devices/%7Bid%7D/notes/a%2Fb%3Fc%23d"},  // no second pass
      {"/api/x/{dot}/{one}", "/api/x/%252E%252E/%252E"},
      {"/api/x/{name}", "/api/x/%C4%8Cebela%20%C5%BD"},
      {"/api/x/{pct}", "/api/x/50%25"},
      {"web:/admin/#servis={plain}", "web:/admin/#servis=abc-1_2.3~"},
      {"/api/x?pageSize=500", "/api/x?pageSize=500"},
      {R"(cmd:eventlog.query|{"log":"System","maxEvents":200})", R"(cmd:eventlog.query|{"log":"System","maxEvents":200})"},
      {"/api/{", "/api/{"},
      {"/api/{}/{1a}/{a-b}", "/api/{}/{1a}/{a-b}"},
      {"{code}-label", "SR-12-label"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    auto r = fill_path(c.pattern, lookup);
    ASSERT_TRUE(r.ok()) << r.error().message;
    EXPECT_EQ(r.value(), c.filled);
  }
  // Text mode inserts the values raw, for output that is not a URL.
  auto text = fill_path("{name}|{id}", lookup, PathFill::Text);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "Čebela Ž|a/b?c#d");
}

// A URL parser takes "%2E" for a dot as well: a value made of dots must still
// reach the server as one segment under the same parent, never climb the path.
TEST(RequestPath, ADotValueStaysOneSegmentThroughTheUrlParser) {
  for (const char* id : {".", ".."}) {
    SCOPED_TRACE(id);
    const auto filled = id_path("/api/devices/{id}/commands/x", id);
    ASSERT_TRUE(filled.ok());
    // Both ways of building the path must agree. With a segment of plain %2E%2E the parser would
    // drop "devices" and leave /api/commands/x.
    for (const std::string& path : {filled.value(), "/api/devices/" + path_segment(id) + "/commands/x"}) {
      const auto url = net::parse_url("https://server.test" + path);
      ASSERT_TRUE(url.ok());
      EXPECT_EQ(url->path, path);
    }
  }
}

TEST(RequestPath, AMissingOrEmptyValueIsAnErrorNotARequest) {
  const PathValues lookup = [](std::string_view name) -> std::optional<std::string> {
    if (name == "empty") return std::string();
    if (name == "id") return std::string("7");
    return std::nullopt;
  };
  // In the second pattern {id} is already filled when {empty} fails, so a half-filled path must
  // not come back.
  for (const char* pattern : {"/api/x/{missing}", "/api/x/{id}/{empty}", "/api/x/{id}/{deviceId}/y"}) {
    SCOPED_TRACE(pattern);
    auto r = fill_path(pattern, lookup);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().status, 0);
    EXPECT_NE(r.error().message.find("»"), std::string::npos);
  }
  // A null lookup matters only once a placeholder asks for a value.
  EXPECT_FALSE(fill_path("/api/{id}", nullptr).ok());
  EXPECT_EQ(fill_path("/api/plain", nullptr).value_or("?"), "/api/plain");
}

}  // namespace
}  // namespace vv::api
