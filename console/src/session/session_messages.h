#pragma once
// The binary session messages exchanged with the agent: the first byte is the
// kind, integers are little-endian, texts are UTF-8 running to the end.
// Encoders for the console's messages, decoders for the agent's. Pure: every
// decoder checks each length and count against the bytes present, so a short
// or lying message is an error value, never a read past its end.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sound/audio_config.h"

namespace vv::session {

// A session message as owned bytes; std::string because the WebSocket carries
// its payloads that way, so a message moves to the socket without a copy.
using MessageBytes = std::string;

enum class SessionMessageKind : std::uint8_t {
  // agent to console
  Screen = 1,
  Tiles = 2,
  ClipboardText = 4,
  Status = 5,
  CursorShape = 7,
  CursorPosition = 8,
  H264 = 9,
  Chat = 10,
  ClipboardImage = 11,
  Audio = 12,
  ForwardData = 13,
  ForwardClose = 14,
  CustomerVoice = 15,
  TerminalOutput = 16,
  TerminalClosed = 17,
  Camera = 19,
  DirectPathAvailable = 20,
  CopiedFiles = 21,
  // console to agent
  PointerMove = 0x81,
  PointerButton = 0x82,
  Wheel = 0x83,
  Key = 0x84,
  TypeOut = 0x85,
  ClipboardTextOut = 0x86,
  Action = 0x87,
  FrameAck = 0x88,
  ViewSettings = 0x8A,
  ChatOut = 0x8B,
  Drawing = 0x8C,
  ClipboardImageOut = 0x8D,
  ForwardOpen = 0x8E,
  ForwardDataOut = 0x8F,
  ForwardCloseOut = 0x90,
  Voice = 0x91,
  TerminalOpen = 0x92,
  TerminalLine = 0x93,
  TerminalClose = 0x94,
  FilesForClipboard = 0x95,
  // the direct path: signalling and data-channel chunks
  Signal = 0xF2,
  DataChannelChunk = 0xF3,
  RelayMode = 0xF4,
};

constexpr std::uint8_t kind_byte(SessionMessageKind k) { return static_cast<std::uint8_t>(k); }

enum class ActionCode : std::uint8_t {
  CtrlAltDel = 1,
  LockComputer = 2,
  KeyFrame = 3,
  SelectMonitor = 4,  // argument: monitor index, 255 = all monitors
  Quality = 5,        // argument: percent
  KeysReleased = 6,
  FrameRate = 7,  // argument: frames per second, 0 = no limit
  BlockInput = 8,
  UnblockInput = 9,
  LogOff = 10,
  Sleep = 11,
  Restart = 12,
  ShutDown = 13,
  WindowsSignInDone = 17,
  BlankScreen = 18,
  ShowScreen = 19,
  VoiceOn = 20,
  VoiceOff = 21,
};

constexpr std::uint8_t all_monitors = 255;

// Bits of the 32-bit view-settings word.
constexpr std::uint32_t view_flag_base = 0x03;  // bits 0 and 1, always set
constexpr std::uint32_t view_flag_h264 = 0x04;
constexpr std::uint32_t view_flag_sound = 0x08;
constexpr std::uint32_t view_flag_voice = 0x10;
constexpr std::uint32_t view_flag_camera = 0x20;

// Largest payload of one forward-data message; the sender splits longer data.
constexpr std::size_t max_forward_payload = 32768;
// Limits of an incoming signalling message (0xF2), kind byte included.
constexpr std::size_t min_signal_length = 3;
constexpr std::size_t max_signal_length = 32768;

// ---- encoders (console to agent) ----
MessageBytes encode_message(std::uint8_t kind, std::string_view payload);
MessageBytes encode_pointer_move(std::uint16_t x, std::uint16_t y);
MessageBytes encode_mouse_button(std::uint16_t x, std::uint16_t y, std::uint8_t button, std::uint8_t pressed);
MessageBytes encode_wheel(std::int16_t delta, bool horizontal);
MessageBytes encode_key(std::uint16_t scan_code, std::uint8_t flags);  // bit 0 released, bit 1 extended
MessageBytes encode_action(std::uint8_t code, std::uint8_t argument);
MessageBytes encode_frame_ack(std::uint32_t frame);
MessageBytes encode_view_settings(std::uint32_t flags);
MessageBytes encode_drawing_point(bool start_stroke, std::uint16_t x, std::uint16_t y);
MessageBytes encode_drawing_clear();
MessageBytes encode_forward_open(std::uint32_t connection, std::uint16_t port, std::string_view host);
MessageBytes encode_forward_data(std::uint32_t connection, std::string_view payload);
MessageBytes encode_forward_close(std::uint32_t connection);
MessageBytes encode_relay_mode(bool direct);  // 0xF4 from the console

// ---- decoders (agent to console) ----

// The minimum length of an incoming kind (kind byte included); none for kinds
// the console does not read (unlisted, and 3, 6, 18).
std::optional<std::size_t> incoming_minimum_length(std::uint8_t kind);

struct ScreenInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t monitors = 0;
};
Result<ScreenInfo> decode_screen(std::string_view m);

// One tile of a tiles message; the image points into the message.
struct TileRef {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
  std::string_view image;
};
struct TilesMessage {
  std::uint32_t frame = 0;
  std::uint16_t count = 0;      // as the message says
  std::vector<TileRef> tiles;   // the complete tiles before any damage
  bool damaged = false;         // a tile header or image ran past the end
};
// The framing rule: tiles before the damage are kept and the message is
// still usable (it is acknowledged); only a message under 7 bytes fails.
Result<TilesMessage> decode_tiles(std::string_view m);

struct StatusMessage {
  std::uint8_t code = 0;  // 2: the customer ended the session
  std::string text;       // lossy UTF-8, at most status_text_limit bytes
};
constexpr std::uint8_t status_customer_ended = 2;
// A status is one line of the caption band; the rest of a longer one is never
// repaired or kept.
constexpr std::size_t status_text_limit = 1000;
Result<StatusMessage> decode_status(std::string_view m);

struct CursorShape {
  std::uint16_t hotspot_x = 0, hotspot_y = 0, width = 0, height = 0;
  std::string_view image;
};
Result<CursorShape> decode_cursor_shape(std::string_view m);

constexpr std::uint16_t cursor_hidden_x = 0xFFFF;
struct CursorPosition {
  std::uint16_t x = 0, y = 0;
  bool hidden() const { return x == cursor_hidden_x; }
};
Result<CursorPosition> decode_cursor_position(std::string_view m);

constexpr std::uint8_t codec_h264 = 1;
struct H264Picture {
  std::uint32_t frame = 0;
  bool key_frame = false;
  std::uint8_t codec = 0;
  std::string_view access_unit;  // Annex B
};
Result<H264Picture> decode_h264(std::string_view m);

// The text from offset 1 (clipboard text, chat, terminal output and closing,
// copied files), lossy UTF-8; checked against the kind's minimum. With a
// limit, only that many bytes of its beginning (or, keep_end, of its end) are
// repaired and kept.
Result<std::string> decode_text(std::string_view m);
Result<std::string> decode_text(std::string_view m, std::size_t limit, bool keep_end);
// The bytes from offset 1 (clipboard image, customer voice).
Result<std::string_view> decode_payload(std::string_view m);

using AudioMessage = sound::AudioMessage;
Result<AudioMessage> decode_audio(std::string_view m);

struct ForwardData {
  std::uint32_t connection = 0;
  std::string_view payload;
};
Result<ForwardData> decode_forward_data(std::string_view m);
struct ForwardClose {
  std::uint32_t connection = 0;
  std::string reason;
};
Result<ForwardClose> decode_forward_close(std::string_view m);

struct CameraMessage {
  std::uint32_t kind = 0;  // 0 text, otherwise an encoded image
  std::string_view data;
};
Result<CameraMessage> decode_camera(std::string_view m);

// Kind 20: true when the agent can take a direct connection now.
Result<bool> decode_direct_path(std::string_view m);

struct SignalMessage {
  std::uint8_t signal = 0;  // 2 SDP answer, 3 trickled candidate
  std::string text;         // valid UTF-8
};
// Only a signal kind of 2 or 3, 3 to 32,768 bytes and valid UTF-8 pass.
Result<SignalMessage> decode_signal(std::string_view m);

// 0xF4 from the agent, exactly 2 bytes: true when pictures now come direct.
Result<bool> decode_relay_mode(std::string_view m);

// Little-endian readers over a message; none when the field does not fit.
std::optional<std::uint16_t> read_u16(std::string_view m, std::size_t offset);
std::optional<std::uint32_t> read_u32(std::string_view m, std::size_t offset);

}  // namespace vv::session
