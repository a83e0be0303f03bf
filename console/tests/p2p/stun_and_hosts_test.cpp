// The console's own STUN request and answer reading, and the choice of host
// addresses among the computer's adapters.
#include <gtest/gtest.h>

#include "p2p/host_filter.h"
#include "p2p/stun_binding.h"

namespace vv::p2p {
namespace {

// Twelve different values, so a shifted or swapped id byte shows up in the comparison.
constexpr StunTxid txid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Takes ints so that values above 127 can be written without a narrowing error. It appends byte by
// byte, so zeros stay in the string instead of ending it.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

// Builds the 20-byte STUN header: two type bytes, the body length with the high byte first, the
// four cookie bytes and the 12-byte id. The length is whatever the caller passes, not a measured
// one, which lets a case declare 0 in front of a real attribute.
std::string header(int type0, int type1, const StunTxid& id, std::size_t body) {
  std::string h = bytes({type0, type1, static_cast<int>(body >> 8), static_cast<int>(body & 0xFF), 0x21, 0x12, 0xA4, 0x42});
  h.append(reinterpret_cast<const char*>(id.data()), id.size());
  return h;
}


std::string xor_attr(int family, std::uint32_t ip, std::uint16_t port) {
  // The port is masked with the upper half of the cookie and the address with the whole cookie.
  // Port 40000 is 0x9C40 and goes out as 0xBD52; address 0xCB007109 goes out as 0xEA12D54B.
  const std::uint16_t xp = port ^ 0x2112;
  const std::uint32_t xi = ip ^ 0x2112A442;
  return bytes({0x00, 0x20, 0x00, 0x08, 0x00, family, xp >> 8, xp & 0xFF, static_cast<int>(xi >> 24),
                static_cast<int>((xi >> 16) & 0xFF), static_cast<int>((xi >> 8) & 0xFF), static_cast<int>(xi & 0xFF)});
}

TEST(StunBinding, RequestIsTwentyBytesWithCookieAndId) {
  EXPECT_EQ(encode_stun_binding(txid), bytes({0, 1, 0, 0, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
}

// Each rejected datagram departs from the plain answer in one respect, so a failing name points at
// the check concerned. The case with a declared length of 0 is still found, so reading must be
// bounded by the datagram's real size.
TEST(StunBinding, AnswersAreReadOnlyWhenEverythingFits) {
  const std::uint32_t ip = 0xCB007109;  // 203.0.113.9
  // The same address and port as in the good answers, but unmasked and under type 0x0001. It must
  // not serve as a substitute for the masked attribute.
  const std::string mapped = bytes({0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x9C, 0x40, 203, 0, 113, 9});
  // The length says 3 while the value takes 4 bytes with its padding. The next attribute starts at
  // offset 8; a reader that forgets the padding would look for it at 7.
  const std::string software = bytes({0x80, 0x22, 0x00, 0x03, 'a', 'b', 'c', 0});
  StunTxid other = txid;
  // Only the last byte differs, so comparing just part of the id would not pass.
  other[11] = 99;
  struct Case {
    const char* name;
    std::string datagram;
    bool found;
  } cases[] = {
      {"plain answer", header(1, 1, txid, 12) + xor_attr(1, ip, 40000), true},
      {"after another attribute", header(1, 1, txid, 20) + software + xor_attr(1, ip, 40000), true},
      {"length field not checked", header(1, 1, txid, 0) + xor_attr(1, ip, 40000), true},
      {"another socket's id", header(1, 1, other, 12) + xor_attr(1, ip, 40000), false},
      {"only MAPPED-ADDRESS", header(1, 1, txid, 12) + mapped, false},
      {"IPv6 family", header(1, 1, txid, 12) + xor_attr(2, ip, 40000), false},
      {"an error answer", header(1, 0x11, txid, 12) + xor_attr(1, ip, 40000), false},
      {"a request", header(0, 1, txid, 12) + xor_attr(1, ip, 40000), false},
      {"attribute runs past the end", header(1, 1, txid, 12) + xor_attr(1, ip, 40000).substr(0, 10), false},
      {"header only", header(1, 1, txid, 0), false},
      {"over 2048 bytes", header(1, 1, txid, 12) + xor_attr(1, ip, 40000) + std::string(2100, '\0'), false},
  };
  for (const auto& c : cases) {
    const auto a = read_binding_response(c.datagram, txid);
    EXPECT_EQ(a.has_value(), c.found) << c.name;
    // The optional is read only when it holds a value, so a missing answer is reported by the line
    // above instead of being dereferenced.
    if (a && c.found) {
      EXPECT_EQ(a->ip, ip) << c.name;
      EXPECT_EQ(a->port, 40000) << c.name;
    }
  }
}

TEST(HostAddresses, SkipsVirtualDownLoopbackAndLinkLocal) {
  auto adapter = [](bool up, std::uint32_t type, const wchar_t* name, const wchar_t* desc,
                    std::vector<std::uint32_t> ips) { return AdapterRecord{up, type, name, desc, std::move(ips)}; };
  const std::uint32_t lan = 0xC0000201, lan2 = 0xC0000202, wifi = 0xC6336401;
  const std::vector<AdapterRecord> adapters = {
      adapter(true, 71, L"Wi-Fi", L"Intel Wireless", {wifi, 0xA9FE0A01 /*169.254.10.1*/, 0xA9010203 /*169.1.2.3*/}),
      adapter(true, 6, L"vEthernet (WSL)", L"Hyper-V Virtual Ethernet Adapter", {0xAC100001}),
      adapter(true, 6, L"Ethernet 2", L"Hyper-V Virtual Ethernet Adapter #2", {0xAC100002}),
      adapter(true, 6, L"Ethernet 3", L"TAP-Windows Adapter V9", {0x0A080001}),
      adapter(true, 6, L"Npcap Loopback Adapter", L"Npcap Loopback Adapter", {0x0A090001}),
      adapter(false, 6, L"Ethernet 4", L"Realtek", {0x0A0A0001}),
      adapter(true, 24, L"Loopback Pseudo-Interface 1", L"", {0x7F000001}),
      adapter(true, 131, L"Teredo", L"Microsoft Teredo Tunneling", {0x0A0B0001}),
      adapter(true, 6, L"ETHERNET", L"Realtek PCIe GbE", {lan, 0x7F000001, 0, wifi, lan2}),
      adapter(true, 6, L"Tailscale", L"Tailscale Tunnel", {0x64400001}),
  };
  const std::vector<std::uint32_t> want = {wifi, 0xA9010203, lan, lan2};
  EXPECT_EQ(usable_host_addresses(adapters), want);
  EXPECT_TRUE(usable_host_addresses({}).empty());
}

}  // namespace
}  // namespace vv::p2p
