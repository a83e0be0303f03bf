/*
 * Checks the tunnel's binary frames byte by byte: one kind byte, a four-byte connection id with
 * the low byte first, then the payload. An open frame's payload is itself a two-byte port followed
 * by the host, so reading one takes two decoders in turn.
 */
#include "lan/tunnel_frame.h"

#include <gtest/gtest.h>

namespace vv::lan {
namespace {

std::string bytes(std::initializer_list<unsigned> v) {
  std::string out;
  for (unsigned b : v) out.push_back(static_cast<char>(b));
  return out;
}

TEST(TunnelFrame, OpenCarriesThePortLittleEndianAndTheHostToTheEnd) {
  // 8291 is 0x2063, so 0x63 goes first.
  EXPECT_EQ(encode_tunnel_open(1, 8291, "192.168.1.1"), bytes({0x8E, 1, 0, 0, 0, 0x63, 0x20}) + "192.168.1.1");
  EXPECT_EQ(encode_tunnel_open(0x01020304, 3389, "").size(), 7u);
  EXPECT_EQ(encode_tunnel_open(0x01020304, 3389, ""), bytes({0x8E, 4, 3, 2, 1, 0x3D, 0x0D}));
}

TEST(TunnelFrame, CloseIsFiveBytesAndDataKeepsItsPayload) {
  EXPECT_EQ(encode_tunnel_close(7), bytes({0x90, 7, 0, 0, 0}));
  // The explicit length keeps the leading zero byte from ending the string.
  const std::string payload("\0\xFFx", 3);
  EXPECT_EQ(encode_tunnel_data(0xFFFFFFFF, payload), bytes({0x8F, 0xFF, 0xFF, 0xFF, 0xFF}) + payload);
}

TEST(TunnelFrame, DecodingNeedsTheHeaderAndAllowsAnEmptyPayload) {
  EXPECT_FALSE(decode_tunnel_frame(bytes({13, 1, 0, 0})));
  const auto empty = decode_tunnel_frame(bytes({13, 2, 1, 0, 0}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->kind, 13);
  // Bytes 2 and 1 give 2 + 1 * 256 = 258.
  EXPECT_EQ(empty->connection, 258u);
  EXPECT_TRUE(empty->payload.empty());
  const std::string open = encode_tunnel_open(9, 22, "[fe80::1]");
  const auto frame = decode_tunnel_frame(open);
  ASSERT_TRUE(frame);
  const auto o = decode_tunnel_open(frame->payload);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->port, 22);
  EXPECT_EQ(o->host, "[fe80::1]");
  // One byte is too short for the port.
  EXPECT_FALSE(decode_tunnel_open("\x01"));
}

}  // namespace
}  // namespace vv::lan
