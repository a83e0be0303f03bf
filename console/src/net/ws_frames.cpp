/*
 * Turns messages into masked client frames, turns received bytes back into messages, and checks
 * the server's reply to the opening handshake. Encoding keeps no state, whereas WsParser holds
 * unparsed bytes in buf_ from pos_ on and gathers the fragments of one message in assembling_.
 * Each call of next() gives at most one message; an empty optional means that more bytes have to
 * be fed first. For the handshake, the key that was sent goes through SHA-1 and base64, and the
 * result is compared with the server's header.
 */
#include "net/ws_frames.h"

#include <cstring>

#include "base/utf.h"

namespace vv::net {
namespace {

Error protocol(std::string what) { return make_error("WebSocket protocol error: " + what); }

// n must be from 1 to 31, since a shift by 32 is undefined; the calls here use 1, 5 and 30.
std::uint32_t rol(std::uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

}  // namespace

std::string encode_frame(Opcode op, std::string_view payload, std::array<std::uint8_t, 4> mask) {
  std::string out;
  // The largest head is 14 bytes: two fixed, eight of extended length and four of mask.
  out.reserve(payload.size() + 14);
  // The top bit marks a final frame, so each message goes out as one frame, never in fragments.
  out.push_back(static_cast<char>(0x80 | static_cast<std::uint8_t>(op)));
  const std::uint64_t n = payload.size();
  // The shortest length form must be used. A payload of 300 bytes gives the marker 126 and then 01
  // 2C; the 0x80 in the marker byte says that a mask follows.
  if (n < 126) {
    out.push_back(static_cast<char>(0x80 | n));
  } else if (n <= 0xFFFF) {
    out.push_back(static_cast<char>(0x80 | 126));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(n & 0xFF));
  } else {
    out.push_back(static_cast<char>(0x80 | 127));
    for (int i = 7; i >= 0; --i) out.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }
  for (auto b : mask) out.push_back(static_cast<char>(b));
  const std::size_t start = out.size();
  out.resize(start + payload.size());
  // Eight bytes at a time: the key repeats every four, so a word of it twice
  // masks a word of payload (every data byte going out passes here).
  std::uint64_t key = 0;
  // Filled byte by byte in memory order, so the XOR comes out the same on any byte order.
  for (int i = 0; i < 8; ++i) reinterpret_cast<std::uint8_t*>(&key)[i] = mask[i & 3];
  char* to = out.data() + start;
  std::size_t i = 0;
  for (; i + 8 <= payload.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, payload.data() + i, 8);
    word ^= key;
    std::memcpy(to + i, &word, 8);
  }
  // i is a multiple of eight here, so the mask carries on in step: of 13 bytes, the last five take
  // mask bytes 0, 1, 2, 3, 0.
  for (; i < payload.size(); ++i) to[i] = static_cast<char>(payload[i] ^ mask[i & 3]);
  return out;
}

// Gives an error, an empty optional or one message. pos_ moves only when a whole frame is present,
// so an incomplete one is parsed again from its head on the next call. After an error the parser
// is not reset, and the caller must stop using it.
Result<std::optional<WsMessage>> WsParser::next() {
  // Drops consumed bytes once they are the larger part of the buffer.
  const auto compact = [this] {
    if (pos_ == buf_.size()) {
      buf_.clear();
      pos_ = 0;
    } else if (pos_ > 65536 && pos_ * 2 > buf_.size()) {
      // Erasing moves the rest to the front, so it waits until less is moved than dropped: with
      // 70000 of 100000 bytes consumed, 30000 move.
      buf_.erase(0, pos_);
      pos_ = 0;
    }
  };
  for (;;) {
    // This view and the payload taken from it point into buf_, so compact() may run only after the
    // payload has been copied.
    const std::string_view in = std::string_view(buf_).substr(pos_);
    if (in.size() < 2) return std::optional<WsMessage>();
    const auto b0 = static_cast<std::uint8_t>(in[0]);
    const auto b1 = static_cast<std::uint8_t>(in[1]);
    const bool fin = b0 & 0x80;
    // These bits have a meaning only under an agreed extension, and the handshake request offers
    // none.
    if (b0 & 0x70) return protocol("reserved bits set");
    const auto op = static_cast<Opcode>(b0 & 0x0F);
    const bool control = (b0 & 0x08) != 0;
    if (op != Opcode::Continuation && op != Opcode::Text && op != Opcode::Binary && op != Opcode::Close &&
        op != Opcode::Ping && op != Opcode::Pong)
      return protocol("unknown opcode");
    if (b1 & 0x80) return protocol("masked frame from the server");
    std::uint64_t len = b1 & 0x7F;
    std::size_t head = 2;
    if (len == 126) {
      if (in.size() < 4) return std::optional<WsMessage>();
      len = (static_cast<std::uint8_t>(in[2]) << 8) | static_cast<std::uint8_t>(in[3]);
      head = 4;
    } else if (len == 127) {
      if (in.size() < 10) return std::optional<WsMessage>();
      len = 0;
      for (int i = 2; i < 10; ++i) len = (len << 8) | static_cast<std::uint8_t>(in[i]);
      if (len >> 63) return protocol("frame length");
      head = 10;
    }
    if (control && (len > 125 || !fin)) return protocol("invalid control frame");
    // Tested before waiting for the payload, so an oversized length fails at once instead of
    // filling the buffer, and head + len below cannot overflow.
    if (len > kMaxWsFrame) return protocol("frame larger than 16 MiB");
    if (in.size() < head + len) return std::optional<WsMessage>();
    const std::string_view payload = in.substr(head, static_cast<std::size_t>(len));
    pos_ += head + static_cast<std::size_t>(len);
    WsMessage msg;
    // Control frames may arrive between the fragments of a message, so this branch leaves
    // fragmented_ and assembling_ alone.
    if (control) {
      if (op == Opcode::Close) {
        msg.kind = WsMessage::Close;
        // A code takes two bytes, so a Close payload is either empty or at least that long.
        if (payload.size() == 1) return protocol("close frame of one byte");
        if (payload.size() >= 2) {
          msg.close_code = static_cast<std::uint16_t>((static_cast<std::uint8_t>(payload[0]) << 8) |
                                                      static_cast<std::uint8_t>(payload[1]));
          msg.data = std::string(payload.substr(2));
          if (!is_valid_utf8(msg.data)) return protocol("close reason not UTF-8");
        }
      } else {
        msg.kind = op == Opcode::Ping ? WsMessage::Ping : WsMessage::Pong;
        msg.data = std::string(payload);
      }
    } else if (op == Opcode::Continuation) {
      if (!fragmented_) return protocol("continuation without a message");
      // The frame limit alone would not bound a message made of many fragments.
      if (assembling_.size() + payload.size() > kMaxWsMessage) return protocol("message larger than 64 MiB");
      assembling_.append(payload);
      if (!fin) {
        compact();
        continue;
      }
      // Continuation frames carry no type of their own; it comes from the first fragment.
      msg.kind = *fragmented_ == Opcode::Text ? WsMessage::Text : WsMessage::Binary;
      msg.data = std::move(assembling_);
      // A moved-from string has unspecified contents, so it is emptied explicitly.
      assembling_.clear();
      fragmented_.reset();
    } else {
      if (fragmented_) return protocol("new message inside a fragmented one");
      if (!fin) {
        fragmented_ = op;
        assembling_.assign(payload);
        compact();
        continue;
      }
      msg.kind = op == Opcode::Text ? WsMessage::Text : WsMessage::Binary;
      msg.data = std::string(payload);
    }
    // Checked on the whole message, because a character may be split between two fragments.
    if (msg.kind == WsMessage::Text && !is_valid_utf8(msg.data)) return protocol("text message not UTF-8");
    compact();
    return std::optional<WsMessage>(std::move(msg));
  }
}

std::string base64_encode(std::string_view bytes) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                            static_cast<std::uint8_t>(bytes[i + 2]);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
  }
  // The leftover bytes are placed at the top of the 24 bits and '=' fills the group: "M" becomes
  // "TQ==".
  if (bytes.size() - i == 1) {
    const std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) | (static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
  }
  return out;
}

// Returns the 20 raw digest bytes, not hex text.
std::string sha1(std::string_view bytes) {
  std::uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  std::string msg(bytes);
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  // Padding leaves eight bytes for the bit length: 3 bytes of input get 0x80 and 52 zeros and fill
  // one block, while 56 bytes need a second one.
  msg.push_back(static_cast<char>(0x80));
  while (msg.size() % 64 != 56) msg.push_back('\0');
  for (int i = 7; i >= 0; --i) msg.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  for (std::size_t off = 0; off < msg.size(); off += 64) {
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
      w[i] = (static_cast<std::uint8_t>(msg[off + 4 * i]) << 24) | (static_cast<std::uint8_t>(msg[off + 4 * i + 1]) << 16) |
             (static_cast<std::uint8_t>(msg[off + 4 * i + 2]) << 8) | static_cast<std::uint8_t>(msg[off + 4 * i + 3]);
    for (int i = 16; i < 80; ++i) w[i] = rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      if (i < 20) { f = (b & c) | (~b & d); k = 0x5A827999; }
      else if (i < 40) { f = b ^ c ^ d; k = 0x6ED9EBA1; }
      else if (i < 60) { f = (b & c) | (b & d) | (c & d); k = 0x8F1BBCDC; }
      else { f = b ^ c ^ d; k = 0xCA62C1D6; }
      const std::uint32_t tmp = rol(a, 5) + f + e + k + w[i];
      e = d; d = c; c = rol(b, 30); b = a; a = tmp;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
  }
  std::string out;
  for (auto v : h)
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return out;
}

std::string websocket_accept(std::string_view key) {
  // RFC 6455 fixes this suffix. The 20-byte digest becomes 28 characters.
  return base64_encode(sha1(std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11"));
}

Status check_upgrade_reply(const ResponseHead& head, std::string_view key) {
  const auto failed = [](std::string what) { return make_error("WebSocket handshake failed: " + what); };
  if (head.status != 101) return failed("HTTP status " + std::to_string(head.status) + " instead of 101");
  // Tokens are looked up because Connection may list several, as in "keep-alive, Upgrade".
  if (!has_token(head.header("upgrade").value_or(""), "websocket") ||
      !has_token(head.header("connection").value_or(""), "upgrade"))
    return failed("missing upgrade headers");
  // A missing header becomes an empty text, which can never equal the 28 characters expected.
  if (head.header("sec-websocket-accept").value_or("") != websocket_accept(key))
    return failed("wrong Sec-WebSocket-Accept");
  return {};
}

}  // namespace vv::net
