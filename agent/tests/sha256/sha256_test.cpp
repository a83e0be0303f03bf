#include <gtest/gtest.h>

#include <random>
#include <string>

#include "sha256/sha256.h"
#include "sha256/sha256_blocks.h"

namespace vv::sha256 {
namespace {

std::string hex_of(std::string_view s) { return to_hex(digest(s)); }

TEST(Sha256, KnownAnswers) {
  EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex_of(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // 55, 56 and 64 bytes: the padding's edge cases.
  EXPECT_EQ(hex_of(std::string(55, 'a')), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  EXPECT_EQ(hex_of(std::string(56, 'a')), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(hex_of(std::string(64, 'a')), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

TEST(Sha256, EmptyPiecesWithoutData) {
  // An empty view carries no pointer; hashing it (alone or between pieces)
  // changes nothing. The sanitizer replay of the fuzz corpus checks memcpy.
  EXPECT_EQ(to_hex(digest(std::string_view{})), hex_of(""));
  State s = init();
  update(s, nullptr, 0);
  update(s, "ab", 2);
  update(s, nullptr, 0);
  update(s, "c", 1);
  EXPECT_EQ(to_hex(finish(s)), hex_of("abc"));
}

TEST(Sha256, PiecewiseUpdateEqualsOneShot) {
  std::mt19937 rng(7);
  std::string data(300, '\0');
  for (auto& c : data) c = static_cast<char>(rng());
  for (std::size_t len : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 200u, 300u}) {
    const std::string part = data.substr(0, len);
    const Digest whole = digest(part);
    for (std::size_t cut = 0; cut <= len; cut += 7) {
      State s = init();
      update(s, part.data(), cut);
      update(s, part.data() + cut, len - cut);
      EXPECT_EQ(finish(s), whole) << len << " cut " << cut;
    }
  }
}

TEST(Sha256, ShaInstructionsMatchPortableRounds) {
#if defined(__GNUC__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sha")) GTEST_SKIP() << "no SHA instructions on this CPU";
#endif
  std::mt19937 rng(11);
  std::string blocks(64 * 33, '\0');
  for (auto& c : blocks) c = static_cast<char>(rng());
  std::uint32_t a[8], b[8];
  for (int i = 0; i < 8; ++i) a[i] = b[i] = rng();
  compress_blocks_portable(a, reinterpret_cast<const std::uint8_t*>(blocks.data()), 33);
  compress_blocks_shani(b, reinterpret_cast<const std::uint8_t*>(blocks.data()), 33);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(Base64, DecodingRules) {
  struct Case { std::string in; std::optional<std::string> out; };
  const Case cases[] = {
      {"TWFu", "Man"},
      {"TWE=", "Ma"},
      {"TWE", "Ma"},                    // no padding is fine
      {"TQ==", "M"},
      {"TQ=garbage!", "M"},             // the first "=" ends it
      {"  TWFu\n", "Man"},              // blanks and a line feed at the ends
      {"\xC2\xA0TWFu\xE3\x80\x80", "Man"},  // Unicode white space at the ends
      {"TW\nFu", std::nullopt},         // a line break inside
      {"TW Fu", std::nullopt},
      {"TWF*", std::nullopt},
      {"TWFuY", "Man"},                 // left-over bits dropped
      {"", ""},
      {"-_", std::nullopt},             // URL alphabet is not base64 here
  };
  for (const auto& c : cases) {
    const auto got = base64_decode(c.in);
    ASSERT_EQ(got.has_value(), c.out.has_value()) << c.in;
    if (got) {
      EXPECT_EQ(std::string(got->begin(), got->end()), *c.out) << c.in;
    }
  }
}

TEST(Hex, DecodingRules) {
  EXPECT_EQ(hex_decode("00ffA0").value(), (std::vector<std::uint8_t>{0x00, 0xff, 0xa0}));
  EXPECT_TRUE(hex_decode("").value().empty());
  EXPECT_FALSE(hex_decode("abc"));
  EXPECT_FALSE(hex_decode("0g"));
  EXPECT_FALSE(hex_decode(" 0"));
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(DerSignature, ToRaw) {
  // r = 0x80 0x01 (top bit set: a leading zero in DER), s = 0x05.
  auto raw = der_signature_to_raw(bytes({0x30, 0x08, 0x02, 0x03, 0x00, 0x80, 0x01, 0x02, 0x01, 0x05}));
  ASSERT_TRUE(raw);
  EXPECT_EQ((*raw)[30], 0x80);
  EXPECT_EQ((*raw)[31], 0x01);
  EXPECT_EQ((*raw)[63], 0x05);
  EXPECT_EQ((*raw)[0], 0x00);
  // Bytes after the sequence are ignored; so are bytes after s inside it.
  EXPECT_TRUE(der_signature_to_raw(bytes({0x30, 0x07, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02, 0xAA, 0xBB})));
  // The 0x81 length form is accepted.
  EXPECT_TRUE(der_signature_to_raw(bytes({0x30, 0x81, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02})));

  std::vector<std::uint8_t> r33{0x30, 0x26, 0x02, 0x21};
  for (int i = 0; i < 33; ++i) r33.push_back(0x7F);  // 33 bytes without a leading zero
  r33.insert(r33.end(), {0x02, 0x01, 0x01});
  const std::vector<std::uint8_t> bad[] = {
      {},
      bytes({0x31, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02}),        // not a SEQUENCE
      bytes({0x30, 0x82, 0x00, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x02}),  // long length form
      bytes({0x30, 0x01, 0x02}),                                      // length 1
      bytes({0x30, 0x08, 0x02, 0x01, 0x01}),                          // content does not fit
      bytes({0x30, 0x06, 0x03, 0x01, 0x01, 0x02, 0x01, 0x02}),        // r not an INTEGER
      bytes({0x30, 0x06, 0x02, 0x01, 0x01, 0x04, 0x01, 0x02}),        // s not an INTEGER
      bytes({0x30, 0x05, 0x02, 0x01, 0x01, 0x02, 0x02, 0x02}),        // s runs past the sequence
      r33,
  };
  for (const auto& b : bad) EXPECT_FALSE(der_signature_to_raw(b)) << b.size();
}

}  // namespace
}  // namespace vv::sha256
