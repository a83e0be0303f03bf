/*
 * Checks the functions that turn JSON values, sizes and numbers into display text, and the helpers
 * that read server addresses, Base64 and the parts of a reply. display_text, plain_value_text and
 * value_text overlap but treat strings, booleans and empty array elements differently, so the same
 * inputs recur with different results. The functions are called directly with literal values and
 * no state passes between tests. Only the local time check depends on the machine, and it takes
 * its expected text from local_time_text.
 */
#include <gtest/gtest.h>

#include "present/time_text.h"
#include "present/value_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

// Status words are translated only in their exact spelling, so "suspended" stays as it is. Empty
// elements drop out of an array. In an object the first non-empty name-like field stands alone and
// untranslated; otherwise captioned pairs are joined. With count, enabled, items, note, size and
// type, four pairs show: the array is passed over and "type" no longer appears. A null still shows
// its caption, as in "Note: ".
TEST(ValueText, DisplayText) {
  struct Case {
    json value;
    const char* want;
  } cases[] = {
      {json(), ""},
      {true, "da"},
      {false, "ne"},
      {42, "42"},
      {-7, "-7"},
      {json(18446744073709551615ull), "18446744073709551615"},
      {0.5, "0.5"},
      {12.75, "12.75"},
      {2.0, "2.0"},
      {1e300, "1e+300"},
      {json::array(), ""},
      {json::array({true, nullptr, "x"}), "da, x"},
      {json::array({nullptr, "", json::array()}), ""},
      {"Active", "aktivna"},
      {"Expired", "potekla"},
      {"Suspended", "začasno ustavljena"},
      {"suspended", "suspended"},
      {"None", ""},
      {"", ""},
      {"2026-03-05 09:07:00Z", "2026-03-05 09:07:00Z"},  // a space at byte 10: not a time
      {"2026-03-05Tabc-----", "05.03.2026 abc--"},       // looks like a time, reads as none
      {json{{"name", ""}, {"title", "Naslov"}}, "Naslov"},
      {json{{"name", "Active"}}, "Active"},
      {json{{"hostname", "pc-01"}, {"label", 5}}, "pc-01"},
      {json{{"count", 3}, {"enabled", true}, {"items", json::array()}, {"note", nullptr}, {"size", 12}, {"type", "x"}},
       "Število: 3 · Vklopljeno: da · Note:  · Velikost: 12"},
      {json{{"deviceId", "0c3e6a1e-2f4b-4a7c-9d11-5b7e1c2a9f00"}, {"state", "Online"}}, "Stanje: Online"},
      {json{{"deviceId", "0c3e6a1e-2f4b-4a7c-9d11-5b7e1c2a9f0"}, {"state", "Online"}},  // 35 bytes, still hidden
       "Stanje: Online"},
      {json{{"deviceId", "0c3e6a1e-2f4b-4a7c-9d11"}, {"x", 1}}, "Device id: 0c3e6a1e-2f4b-4a7c-9d11 · X: 1"},
      {json{{"deviceId", "0c3e6a1e2f4b-4a7c-9d11-5b7e1c2a9f00xx"}}, "Device id: 0c3e6a1e2f4b-4a7c-9d11-5b7e1c2a9f00xx"},
      {json::object(), ""},
      {json{{"a", json::object()}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(display_text(c.value), c.want) << c.value.dump();

  // A time text shows in local time without seconds.
  const char* t = "2026-03-05T09:07:00Z";
  // display_text takes no zone, so the expected text is computed in the system's zone as well; a
  // literal would hold only on machines in one zone.
  EXPECT_EQ(display_text(t), *local_time_text(t, false));
}

TEST(ValueText, PlainAndFieldValues) {
  // plain_value_text leaves a lone string as it came, status word or time, but still turns
  // booleans into "da" and "ne". Elements of an array are translated, so "Active" inside one
  // becomes "aktivna".
  EXPECT_EQ(plain_value_text("Active"), "Active");
  EXPECT_EQ(plain_value_text("2026-03-05T09:07:00Z"), "2026-03-05T09:07:00Z");
  EXPECT_EQ(plain_value_text(json()), "");
  EXPECT_EQ(plain_value_text(true), "da");
  EXPECT_EQ(plain_value_text(2.0), "2.0");
  EXPECT_EQ(plain_value_text(json::array({"Active", 1})), "aktivna, 1");

  // value_text keeps a lone boolean as "false", though inside an array it becomes "ne". It also
  // keeps empty elements, hence "a, , b", where display_text leaves them out.
  EXPECT_EQ(value_text(false), "false");
  EXPECT_EQ(value_text(42), "42");
  EXPECT_EQ(value_text(0.5), "0.5");
  EXPECT_EQ(value_text(json()), "");
  EXPECT_EQ(value_text("Active"), "Active");
  EXPECT_EQ(value_text(json::array({"x", false})), "x, ne");
  EXPECT_EQ(value_text(json::array({"a", "", "b"})), "a, , b");
  EXPECT_EQ(value_text(json::array()), "");
  EXPECT_EQ(value_text(json{{"name", "Ana"}}), "Ana");
}

TEST(ValueText, CustomerLabel) {
  // The first part is the first non-empty string of company and customer, the second is the field
  // named by the argument. Numbers are not used, and the separator appears only between two parts.
  EXPECT_EQ(customer_label(json{{"company", ""}, {"customer", "Novak"}, {"site", "Pisarna"}}, "site"), "Novak · Pisarna");
  EXPECT_EQ(customer_label(json{{"company", "Kovač d.o.o."}, {"customer", 5}, {"name", "PC"}}, "name"), "Kovač d.o.o. · PC");
  EXPECT_EQ(customer_label(json{{"other", "x"}}, "site"), "");
  EXPECT_EQ(customer_label(json("Novak"), "site"), "");
}

// Bytes and KB are whole, MB and GB have one decimal, and GB is the largest unit. The unit is
// chosen before rounding, so 1048575 shows as "1024 KB" and not as 1.0 MB. Ties go to the even
// digit: 1536 / 1024 = 1.5 gives 2, and 2560 / 1024 = 2.5 gives 2 as well.
TEST(ValueText, SizeText) {
  struct Case {
    double bytes;
    const char* want;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1 KB"},
      {1536, "2 KB"},
      {2560, "2 KB"},  // a tie goes to the even digit
      {3584, "4 KB"},
      {1048575, "1024 KB"},
      {1048576, "1.0 MB"},
      {1572864, "1.5 MB"},
      {1e9, "953.7 MB"},
      {1073741824, "1.0 GB"},
      {5.0 * 1099511627776.0, "5120.0 GB"},
      {1048576.0 * 2.25, "2.2 MB"},  // 2.25 is exact: tie to even
      {1048576.0 * 2.75, "2.8 MB"},
      {1180591620717411303424.0 * 1073741824.0, "1180591620717411303424.0 GB"},  // 2^100 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(size_text(c.bytes), c.want) << c.bytes;
}

// Halves go away from zero here, unlike in size_text: 12.5 gives 13 and -2.5 gives -3. A small
// negative value must not leave a minus sign in front of the zero.
TEST(ValueText, WholeText) {
  struct Case {
    double value;
    const char* want;
  } cases[] = {
      {0, "0"},        {12.4, "12"},   {12.5, "13"},  {-2.5, "-3"}, {-0.4, "0"},
      {99.6, "100"},   {1e20, "100000000000000000000"},
      {1180591620717411303424.0, "1180591620717411303424"},  // 2^70, past a 64-bit integer
  };
  for (const auto& c : cases) EXPECT_EQ(whole_text(c.value), c.want) << c.value;
  // 1e308 has 309 digits, all written out without an exponent, so the text must not be limited to
  // a short buffer.
  EXPECT_EQ(whole_text(1e308).size(), 309u);
}

// The scheme must be lower case and sets the default port, 443 or 80. The host ends at a slash,
// colon, question mark or hash and is lowered. Once a colon is there, a full port number up to
// 65535 must follow; a plus sign is allowed, a minus is not. User names, bracketed addresses,
// underscores and letters outside ASCII are refused.
TEST(ValueText, ServerHost) {
  using Host = std::optional<std::pair<std::string, std::uint16_t>>;
  struct Case {
    const char* address;
    Host want;
  } cases[] = {
      {"https://10.1.2.3/api", Host{{"10.1.2.3", 443}}},
      {"http://10.0.0.5:8080", Host{{"10.0.0.5", 8080}}},
      {"https://Streznik.Example.COM:+8443?x", Host{{"streznik.example.com", 8443}}},
      {"http://a#frag", Host{{"a", 80}}},
      {"https://host:", std::nullopt},
      {"https://host:+", std::nullopt},
      {"https://host:-1", std::nullopt},
      {"https://host:65536", std::nullopt},
      {"https://host:65535", Host{{"host", 65535}}},
      {"https://host:80a", std::nullopt},
      {"HTTPS://host", std::nullopt},
      {"https://", std::nullopt},
      {"ftp://host", std::nullopt},
      {"https://user@host", std::nullopt},
      {"https://[::1]:443", std::nullopt},
      {"https://my_host", std::nullopt},
      {"https://strežnik.si", std::nullopt},
      {"http:/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(server_host(c.address), c.want) << c.address;
  // 253 characters is the limit for the whole host. The single label here is far longer than DNS
  // allows, so label length is not checked.
  EXPECT_EQ(server_host("https://" + std::string(253, 'a')), (Host{{std::string(253, 'a'), 443}}));
  EXPECT_EQ(server_host("https://" + std::string(254, 'a')), std::nullopt);
}

TEST(ValueText, DecodeBase64) {
  using Bytes = std::vector<std::uint8_t>;
  EXPECT_EQ(decode_base64("QQ=="), Bytes{0x41});
  EXPECT_EQ(decode_base64("Q Q\r\n=="), Bytes{0x41});
  // Q and R are 16 and 17, the bits 010000 010001. The first eight make 0x41 and the last four are
  // dropped although they are not zero.
  EXPECT_EQ(decode_base64("QR=="), Bytes{0x41});
  EXPECT_EQ(decode_base64(""), Bytes{});
  // "/+8A" gives the three bytes. The "-" and "_" of the URL alphabet add nothing.
  EXPECT_EQ(decode_base64("/+8A-_"), (Bytes{0xFF, 0xEF, 0x00}));
  EXPECT_EQ(decode_base64("SGVsbG8sIHN2ZXQh"), (Bytes{'H', 'e', 'l', 'l', 'o', ',', ' ', 's', 'v', 'e', 't', '!'}));
}

TEST(ValueText, ReplyHelpers) {
  // Only strings are taken, joined by newlines; other elements leave no empty line behind.
  EXPECT_EQ(string_elements(json::array({"a", 1, "b", nullptr})), "a\nb");
  EXPECT_EQ(string_elements(json::array({1})), "");
  // The first key that holds a string wins even when it is empty. display_text differs there, as
  // it moves on to the next name.
  EXPECT_EQ(record_name(json{{"name", ""}, {"displayName", "X"}}), std::optional<std::string>(""));
  EXPECT_EQ(record_name(json{{"name", 1}, {"displayName", "X"}}), std::optional<std::string>("X"));
  EXPECT_EQ(record_name(json("X")), std::nullopt);
  EXPECT_EQ(summary_name(json{{"summary", {{"hostname", "pc"}}}}), std::optional<std::string>("pc"));
  EXPECT_EQ(summary_name(json{{"summary", {{"displayName", ""}, {"hostname", "pc"}}}}), std::optional<std::string>(""));
  EXPECT_EQ(summary_name(json{{"summary", "pc"}}), std::nullopt);
  EXPECT_EQ(summary_name(json{{"displayName", "pc"}}), std::nullopt);

  // "items" goes before "rows", but only if it is an array. A reply that is itself an array gives
  // its own elements.
  EXPECT_EQ(reply_rows(json{{"items", 5}, {"rows", json::array({1})}}), std::vector<json>{json(1)});
  EXPECT_EQ(reply_rows(json{{"items", json::array({2})}, {"rows", json::array({1})}}), std::vector<json>{json(2)});
  EXPECT_EQ(reply_rows(json::array({3, 4})), (std::vector<json>{json(3), json(4)}));
  EXPECT_TRUE(reply_rows(json("x")).empty());
}

// Letters are lowered and č, š and ž lose their caron, while ć, đ, ä and ß stay. Each run of other
// characters becomes one space, with none at the ends, so "  PC-01_Žiga.si " gives "pc 01 ziga
// si".
TEST(ValueText, FoldForSearch) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Šolski  Računalnik", "solski racunalnik"},
      {"  PC-01_Žiga.si ", "pc 01 ziga si"},
      {"Pisarna", "pisarna"},
      {"PISARNA!", "pisarna"},
      {"Ćevapčići Đuro Ärger", "ćevapcići đuro ärger"},
      {"STRAẞE", "straße"},
      {"İzmir", "i zmir"},  // the combining dot of the lowered İ is no letter
      {"---", ""},
      {"", ""},
      {"a\tb\nc", "a b c"},
      {"x²", "x²"},
  };
  for (const auto& c : cases) EXPECT_EQ(fold_for_search(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vv::present
