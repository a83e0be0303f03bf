// Session messages: encoders, then the minimum-length table, then decoders.
#include "session/session_messages.h"

#include <algorithm>

#include "base/utf.h"
#include "lan/tunnel_frame.h"

namespace vv::session {
namespace {

void put_u16(MessageBytes& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

// The lowest byte goes first whatever the machine's own order: 0x12345678 is written as 78 56 34
// 12.
void put_u32(MessageBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// length is the whole message with its kind byte and only reserves memory; the caller still has to
// append every field, and a wrong number does not change the bytes sent.
MessageBytes start(SessionMessageKind kind, std::size_t length) {
  MessageBytes out;
  out.reserve(length);
  out.push_back(static_cast<char>(kind_byte(kind)));
  return out;
}

// The cast matters where char is signed: a kind such as 0xF2 would otherwise turn negative and
// match nothing. The index is not tested, so callers check the length first.
std::uint8_t byte_at(std::string_view m, std::size_t i) { return static_cast<std::uint8_t>(m[i]); }

Error too_short(std::string_view m) {
  const unsigned kind = m.empty() ? 0u : byte_at(m, 0);
  return make_error("Sporočilo seje vrste " + std::to_string(kind) + " je prekratko (" + std::to_string(m.size()) +
                    " B).");
}

Error wrong_kind(std::string_view m, SessionMessageKind wanted) {
  const unsigned kind = m.empty() ? 0u : byte_at(m, 0);
  return make_error("Sporočilo seje vrste " + std::to_string(kind) + " ni vrste " +
                    std::to_string(kind_byte(wanted)) + ".");
}

// The kind must match and the message must reach the kind's minimum.
std::optional<Error> check(std::string_view m, SessionMessageKind kind) {
  // The kind is compared first, as the minimum belongs to the wanted kind. An empty message is
  // reported as a wrong kind with number 0, without reading a byte. A kind without an entry in the
  // table passes at any length from 1.
  if (m.empty() || byte_at(m, 0) != kind_byte(kind)) return wrong_kind(m, kind);
  const auto minimum = incoming_minimum_length(kind_byte(kind));
  if (minimum && m.size() < *minimum) return too_short(m);
  return std::nullopt;
}

}  // namespace

// ---- encoders ----

MessageBytes encode_message(std::uint8_t kind, std::string_view payload) {
  // The payload is appended as it is, with no length field: its end is the end of the message.
  MessageBytes out;
  out.reserve(1 + payload.size());
  out.push_back(static_cast<char>(kind));
  out.append(payload);
  return out;
}

MessageBytes encode_pointer_move(std::uint16_t x, std::uint16_t y) {
  MessageBytes out = start(SessionMessageKind::PointerMove, 5);
  put_u16(out, x);
  put_u16(out, y);
  return out;
}

MessageBytes encode_mouse_button(std::uint16_t x, std::uint16_t y, std::uint8_t button, std::uint8_t pressed) {
  MessageBytes out = start(SessionMessageKind::PointerButton, 7);
  put_u16(out, x);
  put_u16(out, y);
  out.push_back(static_cast<char>(button));
  out.push_back(static_cast<char>(pressed));
  return out;
}

MessageBytes encode_wheel(std::int16_t delta, bool horizontal) {
  MessageBytes out = start(SessionMessageKind::Wheel, 4);
  // A negative delta travels as two's complement: -120 becomes 0xFF88, sent as 88 FF.
  put_u16(out, static_cast<std::uint16_t>(delta));
  out.push_back(horizontal ? 1 : 0);
  return out;
}

MessageBytes encode_key(std::uint16_t scan_code, std::uint8_t flags) {
  MessageBytes out = start(SessionMessageKind::Key, 4);
  put_u16(out, scan_code);
  out.push_back(static_cast<char>(flags));
  return out;
}

MessageBytes encode_action(std::uint8_t code, std::uint8_t argument) {
  MessageBytes out = start(SessionMessageKind::Action, 3);
  out.push_back(static_cast<char>(code));
  out.push_back(static_cast<char>(argument));
  return out;
}

MessageBytes encode_frame_ack(std::uint32_t frame) {
  MessageBytes out = start(SessionMessageKind::FrameAck, 5);
  put_u32(out, frame);
  return out;
}

MessageBytes encode_view_settings(std::uint32_t flags) {
  MessageBytes out = start(SessionMessageKind::ViewSettings, 5);
  put_u32(out, flags);
  return out;
}

MessageBytes encode_drawing_point(bool start_stroke, std::uint16_t x, std::uint16_t y) {
  MessageBytes out = start(SessionMessageKind::Drawing, 6);
  // The second byte tells the drawing messages apart: 1 starts a stroke, 0 continues it, and
  // encode_drawing_clear uses 2.
  out.push_back(start_stroke ? 1 : 0);
  put_u16(out, x);
  put_u16(out, y);
  return out;
}

MessageBytes encode_drawing_clear() {
  // A clear carries no coordinates, so it is 2 bytes where a point of the same kind has 6.
  MessageBytes out = start(SessionMessageKind::Drawing, 2);
  out.push_back(2);
  return out;
}

// The forward frames are the tunnel frames, carried as session messages.
MessageBytes encode_forward_open(std::uint32_t connection, std::uint16_t port, std::string_view host) {
  // The tunnel encoder writes the whole frame, the kind byte included, so a change of its layout
  // also changes these session messages.
  return lan::encode_tunnel_open(connection, port, host);
}

MessageBytes encode_forward_data(std::uint32_t connection, std::string_view payload) {
  return lan::encode_tunnel_data(connection, payload);
}

MessageBytes encode_forward_close(std::uint32_t connection) { return lan::encode_tunnel_close(connection); }

MessageBytes encode_relay_mode(bool direct) {
  MessageBytes out = start(SessionMessageKind::RelayMode, 2);
  out.push_back(direct ? 1 : 0);
  return out;
}

// ---- readers and the minimum table ----

std::optional<std::uint16_t> read_u16(std::string_view m, std::size_t offset) {
  // The offset is compared before the subtraction, which would wrap for an offset past the end and
  // let the read through.
  if (offset > m.size() || m.size() - offset < 2) return std::nullopt;
  return static_cast<std::uint16_t>(byte_at(m, offset) | (byte_at(m, offset + 1) << 8));
}

std::optional<std::uint32_t> read_u32(std::string_view m, std::size_t offset) {
  if (offset > m.size() || m.size() - offset < 4) return std::nullopt;
  std::uint32_t v = 0;
  // Read from the highest byte down, so each shift makes room for the next lower one; the exact
  // reverse of put_u32.
  for (int i = 3; i >= 0; --i) v = (v << 8) | byte_at(m, offset + static_cast<std::size_t>(i));
  return v;
}

// The decoders dereference read_u16 and read_u32 without a test because check has enforced these
// lengths. A decoder that reads a field further back needs its minimum raised with it: reading
// byte 18 takes at least 19. Kinds without an entry have no minimum, which is not the same as
// being refused.
std::optional<std::size_t> incoming_minimum_length(std::uint8_t kind) {
  switch (kind) {
    case 1: return 19;
    case 2: return 7;
    case 4: return 1;
    case 5: return 2;
    case 7: return 10;
    case 8: return 5;
    case 9: return 7;
    case 10: return 1;
    case 11: return 2;
    case 12: return 4;
    case 13: return 5;
    case 14: return 5;
    case 15: return 2;
    case 16: return 1;
    case 17: return 1;
    case 19: return 5;
    case 20: return 2;
    case 21: return 2;
    case 0xF2: return min_signal_length;
    case 0xF3: return 13;
    case 0xF4: return 2;
    default: return std::nullopt;
  }
}

// ---- decoders ----

Result<ScreenInfo> decode_screen(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Screen)) return *e;
  // Bytes 9 to 17 are passed over; the last field is taken from byte 18.
  return ScreenInfo{*read_u32(m, 1), *read_u32(m, 5), byte_at(m, 18)};
}

Result<TilesMessage> decode_tiles(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Tiles)) return *e;
  TilesMessage out;
  out.frame = *read_u32(m, 1);
  out.count = *read_u16(m, 5);
  // Reserve only what the bytes present can hold, whatever the count claims.
  out.tiles.reserve(std::min<std::size_t>(out.count, (m.size() - 7) / 12));
  std::size_t at = 7;
  for (std::uint16_t i = 0; i < out.count; ++i) {
    // at never passes the end, as it starts within the checked minimum and moves only over bytes
    // already tested, so the subtraction cannot wrap. A cut list is no error: the tiles read so
    // far are returned with damaged set, and the caller must look at that flag.
    if (m.size() - at < 12) {
      out.damaged = true;
      break;
    }
    TileRef t;
    t.x = *read_u16(m, at);
    t.y = *read_u16(m, at + 2);
    t.width = *read_u16(m, at + 4);
    t.height = *read_u16(m, at + 6);
    const std::uint32_t length = *read_u32(m, at + 8);
    at += 12;
    // The length is compared with what is left instead of being added to at first, so a huge value
    // cannot overflow the sum. The tile whose image is cut is dropped whole.
    if (length > m.size() - at) {
      out.damaged = true;
      break;
    }
    t.image = m.substr(at, length);
    at += length;
    out.tiles.push_back(t);
  }
  return out;
}

Result<StatusMessage> decode_status(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Status)) return *e;
  // The text is shortened first and repaired afterwards, so the repair handles no more than the
  // kept part.
  return StatusMessage{byte_at(m, 1), to_valid_utf8(utf8_head(m.substr(2), status_text_limit))};
}

Result<CursorShape> decode_cursor_shape(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::CursorShape)) return *e;
  return CursorShape{*read_u16(m, 1), *read_u16(m, 3), *read_u16(m, 5), *read_u16(m, 7), m.substr(9)};
}

Result<CursorPosition> decode_cursor_position(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::CursorPosition)) return *e;
  return CursorPosition{*read_u16(m, 1), *read_u16(m, 3)};
}

Result<H264Picture> decode_h264(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::H264)) return *e;
  // Only the lowest bit of byte 5 counts, so 1 and 3 both give true; the other bits are ignored.
  return H264Picture{*read_u32(m, 1), (byte_at(m, 5) & 1) != 0, byte_at(m, 6), m.substr(7)};
}

// The limit is one more than the text has bytes, so the whole text is kept.
Result<std::string> decode_text(std::string_view m) { return decode_text(m, m.size(), false); }

// No particular kind is demanded, so the caller must have sorted by kind already; the minimum of
// whatever kind byte 0 names still applies. keep_end keeps the last part of a long text instead of
// the first.
Result<std::string> decode_text(std::string_view m, std::size_t limit, bool keep_end) {
  if (m.empty()) return too_short(m);
  const auto minimum = incoming_minimum_length(byte_at(m, 0));
  if (minimum && m.size() < *minimum) return too_short(m);
  const std::string_view text = m.substr(1);
  return to_valid_utf8(keep_end ? utf8_tail(text, limit) : utf8_head(text, limit));
}

// The view points into m, so it must not outlive the caller's bytes. As in decode_text, the kind
// itself is not compared.
Result<std::string_view> decode_payload(std::string_view m) {
  if (m.empty()) return too_short(m);
  const auto minimum = incoming_minimum_length(byte_at(m, 0));
  if (minimum && m.size() < *minimum) return too_short(m);
  return m.substr(1);
}

Result<AudioMessage> decode_audio(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Audio)) return *e;
  return AudioMessage{byte_at(m, 1), byte_at(m, 2), m.substr(3)};
}

Result<ForwardData> decode_forward_data(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::ForwardData)) return *e;
  return ForwardData{*read_u32(m, 1), m.substr(5)};
}

Result<ForwardClose> decode_forward_close(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::ForwardClose)) return *e;
  // The text behind the connection number may be missing: a message of exactly 5 bytes gives an
  // empty one.
  return ForwardClose{*read_u32(m, 1), to_valid_utf8(m.substr(5))};
}

Result<CameraMessage> decode_camera(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Camera)) return *e;
  return CameraMessage{*read_u32(m, 1), m.substr(5)};
}

Result<bool> decode_direct_path(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::DirectPathAvailable)) return *e;
  // Only the value 1 means true; 0 and values above 1 both read as false, not as an error.
  return byte_at(m, 1) == 1;
}

Result<SignalMessage> decode_signal(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::Signal)) return *e;
  // The upper limit is tested before the text is examined or copied, so an oversized message costs
  // neither.
  if (m.size() > max_signal_length) return make_error("Signalno sporočilo je predolgo (" + std::to_string(m.size()) + " B).");
  const std::uint8_t signal = byte_at(m, 1);
  if (signal != 2 && signal != 3) return make_error("Signalno sporočilo vrste " + std::to_string(signal) + " ni odgovor ali kandidat.");
  const std::string_view text = m.substr(2);
  // Unlike the status and close texts, invalid UTF-8 is refused here, not repaired, so an accepted
  // text is byte for byte what was sent.
  if (!is_valid_utf8(text)) return make_error("Signalno sporočilo ni veljaven UTF-8.");
  return SignalMessage{signal, std::string(text)};
}

Result<bool> decode_relay_mode(std::string_view m) {
  if (auto e = check(m, SessionMessageKind::RelayMode)) return *e;
  // The length must match exactly, where the other decoders set only a minimum and let further
  // bytes pass or take them as payload.
  if (m.size() != 2) return make_error("Sporočilo o poti slik mora imeti 2 B, ima " + std::to_string(m.size()) + " B.");
  return byte_at(m, 1) == 1;
}

}  // namespace vv::session
