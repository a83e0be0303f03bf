#include <gtest/gtest.h>

#include "net/url.h"
#include "product_config.h"

namespace vv::net {
namespace {

const char* kNeedHttps = "Vpišite naslov HTTPS strežnika. HTTP je dovoljen samo za lokalni preizkus.";

TEST(ServerUrl, NormalisesAcceptedAddresses) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"https://Streznik.Example.COM:8443/reriziv/", "https://streznik.example.com:8443/reriziv"},
      {"  https://example.com  ", "https://example.com"},
      {"\xC2\xA0\thttps://example.com\xE3\x80\x80\xE2\x80\x83", "https://example.com"},
      {"https://example.com:443/", "https://example.com"},
      {"http://127.0.0.2:5000", "http://127.0.0.2:5000"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"http://LOCALHOST:80", "http://localhost"},
      {"https://[0:0:0:0:0:ffff:7f00:1]:8443", "https://[::ffff:7f00:1]:8443"},
      {"https://example.com/a/./b/../c//", "https://example.com/a/c"},
  };
  for (const auto& c : cases) {
    auto r = validate_server_url(c.in);
    ASSERT_TRUE(r.ok()) << c.in << ": " << r.error().message;
    EXPECT_EQ(r.value(), c.out) << c.in;
  }
}

TEST(ServerUrl, RefusesWithTheRightText) {
  struct Case { const char* in; const char* text; };
  const Case cases[] = {
      {"http://10.0.0.5", kNeedHttps},
      {"http://localhost.:8080", kNeedHttps},
      {"https://ana@example.com", kNeedHttps},
      {"https://ana:geslo@example.com", kNeedHttps},
      {"https://example.com/?", kNeedHttps},
      {"https://example.com/#", kNeedHttps},
      {"ftp://example.com", kNeedHttps},
      {"mailto:ana@example.com", kNeedHttps},
      {"ni naslov", "Naslov strežnika ni veljaven."},
      {"https://", "Naslov strežnika ni veljaven."},
      {"https://example.com:99999", "Naslov strežnika ni veljaven."},
      {"https://[::1", "Naslov strežnika ni veljaven."},
      {"https://ex ample.com", "Naslov strežnika ni veljaven."},
  };
  for (const auto& c : cases) {
    auto r = validate_server_url(c.in);
    ASSERT_FALSE(r.ok()) << c.in;
    EXPECT_EQ(r.error().message, c.text) << c.in;
    EXPECT_EQ(r.error().status, 0);
  }
}

TEST(ServerUrl, ParsesIpv4TheWhatwgWay) {
  EXPECT_EQ(parse_url("http://127.1:80/")->host, "127.0.0.1");
  EXPECT_EQ(parse_url("http://0x7f.0.0.1/")->host, "127.0.0.1");
  EXPECT_FALSE(parse_url("http://256.0.0.1/").ok());
  EXPECT_FALSE(parse_url("http://1.2.3.4.5/").ok());
}

TEST(ServerUrl, AlternativeBaseOnlyForTheDefaultServerOffPort443) {
  const std::string host = VV_DEFAULT_SERVER_HOST;
  EXPECT_EQ(alternative_base_url("https://" + host + ":8443"), "https://" + host + ":443");
  EXPECT_EQ(alternative_base_url("https://" + host + ":8443/pot/"), "https://" + host + ":443");
  EXPECT_EQ(alternative_base_url("https://" + host), std::nullopt);
  EXPECT_EQ(alternative_base_url("https://" + host + ":443"), std::nullopt);
  EXPECT_EQ(alternative_base_url("http://" + host + ":8443"), std::nullopt);
  EXPECT_EQ(alternative_base_url("https://drug.example.com:8443"), std::nullopt);
}

TEST(RequestPath, OneLeadingSlashAndNothingThatSplitsTheLine) {
  const struct {
    std::string path;
    bool ok;
  } cases[] = {
      {"/", true},           {"/relay/viewer/s-1?t=a%2Fb", true}, {"/hub?id=1&x=č", true}, {"", false},
      {"relay", false},      {"//host/x", false},                 {"/a b", false},         {"/a\tb", false},
      {"/a\r\nb", false},  {"/a\\b", false},                  {"/a\x7F", false},      {std::string("/a\0", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_request_path(c.path), c.ok) << c.path;
}

TEST(FormEncoding, EncodesReservedAndNonAsciiBytes) {
  EXPECT_EQ(percent_encode("a b/č?&=~"), "a%20b%2F%C4%8D%3F%26%3D~");
  EXPECT_EQ(form_encode({{"iskanje", "Žan & Ana"}, {"stran", "2"}}), "iskanje=%C5%BDan+%26+Ana&stran=2");
}

}  // namespace
}  // namespace vv::net
