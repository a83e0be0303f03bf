// Session message encoders and decoders as case tables, with truncated and
// oversized messages.
#include <gtest/gtest.h>

#include "session/session_messages.h"
#include "support/session_message_builders.h"

namespace vv::session {
namespace {

using testing_support::agent_message;
using testing_support::h264_message;
using testing_support::screen_message;
using testing_support::tiles_message;
using testing_support::TileSpec;

// Checks the session's binary messages in both directions: encoders against exact byte strings,
// decoders against messages put together by hand or by the support builders. The first byte of a
// message is its kind, and numbers wider than a byte are written lowest byte first. Decoders
// return a result that is either the decoded value or an error, so tests look at ok() before they
// read fields. Most checks are rows of a table, and the row's name or kind is printed when one
// fails.
std::string bytes(std::initializer_list<int> list) {
  std::string out;
  for (int b : list) out.push_back(static_cast<char>(b));
  return out;
}

TEST(SessionMessageEncoders, ExactBytesOfEveryKind) {
  // Worked rows: 800 is 0x0320 and goes out as 20 03; -120 is 0xFF88 in 16-bit two's complement
  // and goes out as 88 FF; port 8291 is 0x2063 and goes out as 63 20 after the four-byte
  // connection number. A message with an empty body, such as the terminal open, is the kind byte
  // alone.
  struct Case {
    const char* name;
    MessageBytes got;
    std::string want;
  } cases[] = {
      {"move", encode_pointer_move(0x1234, 0xABCD), bytes({0x81, 0x34, 0x12, 0xCD, 0xAB})},
      {"button", encode_mouse_button(800, 600, 1, 1), bytes({0x82, 0x20, 0x03, 0x58, 0x02, 1, 1})},
      {"wheel down", encode_wheel(-120, false), bytes({0x83, 0x88, 0xFF, 0})},
      {"wheel right", encode_wheel(240, true), bytes({0x83, 0xF0, 0x00, 1})},
      {"key released extended", encode_key(0x4B, 3), bytes({0x84, 0x4B, 0x00, 3})},
      {"all monitors", encode_action(4, all_monitors), bytes({0x87, 0x04, 0xFF})},
      {"quality", encode_action(5, 80), bytes({0x87, 0x05, 80})},
      {"ack", encode_frame_ack(0x01020304), bytes({0x88, 4, 3, 2, 1})},
      {"view: sound+camera, h264",
       encode_view_settings(view_flag_base | view_flag_h264 | view_flag_sound | view_flag_camera),
       bytes({0x8A, 0x2F, 0, 0, 0})},
      {"tiles fall-back word", encode_view_settings(view_flag_base | view_flag_voice), bytes({0x8A, 0x13, 0, 0, 0})},
      {"drawing start", encode_drawing_point(true, 10, 20), bytes({0x8C, 1, 10, 0, 20, 0})},
      {"drawing continue", encode_drawing_point(false, 0x100, 0), bytes({0x8C, 0, 0, 1, 0, 0})},
      {"drawing clear", encode_drawing_clear(), bytes({0x8C, 2})},
      {"forward open", encode_forward_open(7, 8291, "ab"), bytes({0x8E, 7, 0, 0, 0, 0x63, 0x20, 'a', 'b'})},
      {"forward data", encode_forward_data(0xFFFFFFFF, "x"), bytes({0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 'x'})},
      {"forward close", encode_forward_close(2), bytes({0x90, 2, 0, 0, 0})},
      {"relay mode open", encode_relay_mode(true), bytes({0xF4, 1})},
      {"chat text", encode_message(0x8B, "živjo"), std::string("\x8B") + "živjo"},
      {"terminal open", encode_message(0x92, ""), bytes({0x92})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(SessionMessageDecoders, MinimumLengthsRefuseOneByteLessAndAcceptTheMinimum) {
  // The minimum counts the kind byte, so 1 means that an empty body is allowed.
  struct Case {
    std::uint8_t kind;
    std::size_t minimum;
  } cases[] = {{1, 19}, {2, 7}, {4, 1}, {5, 2}, {7, 10}, {8, 5}, {9, 7}, {10, 1}, {11, 2}, {12, 4},
               {13, 5}, {14, 5}, {15, 2}, {16, 1}, {17, 1}, {19, 5}, {20, 2}, {21, 2}, {0xF2, 3}, {0xF3, 13}, {0xF4, 2}};
  for (const auto& c : cases) {
    ASSERT_EQ(incoming_minimum_length(c.kind), c.minimum) << int(c.kind);
    // The same filler gives the tiles message (kind 2) a count of 0x0202, or 514 tiles, with none
    // present. It must still decode, because missing tiles are flagged in the value and are not an
    // error.
    std::string at_min(c.minimum, '\x02');  // 2: a valid signal kind for 0xF2
    at_min[0] = static_cast<char>(c.kind);
    // With a minimum of 1 the shorter message would be empty and have no kind to look up.
    if (c.minimum > 1) {
      auto short_one = decode_payload(at_min.substr(0, c.minimum - 1));
      EXPECT_FALSE(short_one.ok()) << int(c.kind);
    }
    EXPECT_TRUE(decode_payload(at_min).ok()) << int(c.kind);
  }
  // Kinds without a minimum include ones the console itself sends, such as 0x81 for a pointer
  // move.
  for (int ignored : {0, 3, 6, 18, 22, 0x80, 0x81, 0xF5, 0xFF}) EXPECT_FALSE(incoming_minimum_length(ignored)) << ignored;
}

TEST(SessionMessageDecoders, ScreenReadsSizeAndMonitorCount) {
  auto m = screen_message(1920, 1080, 3);
  ASSERT_EQ(m.size(), 19u);
  auto s = decode_screen(m);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->width, 1920u);
  EXPECT_EQ(s->height, 1080u);
  EXPECT_EQ(s->monitors, 3);
  auto truncated = decode_screen(m.substr(0, 18));
  ASSERT_FALSE(truncated.ok());
  // The text names the kind and the length that arrived, here one byte under the 19 needed.
  EXPECT_EQ(truncated.error().message, "Sporočilo seje vrste 1 je prekratko (18 B).");
  auto oversized = decode_screen(m + std::string(100, '\x7F'));  // trailing bytes are ignored
  ASSERT_TRUE(oversized.ok());
  EXPECT_EQ(oversized->monitors, 3);
  // The body is unchanged and the length is still 19, so only the kind byte can cause the refusal.
  EXPECT_FALSE(decode_screen(agent_message(2, m.substr(1))).ok());  // wrong kind
  EXPECT_FALSE(decode_screen("").ok());
}

TEST(SessionMessageDecoders, TilesFramingKeepsTilesBeforeTheDamage) {
  const TileSpec a{1, 2, 3, 4, "AAAA"}, b{5, 6, 7, 8, "BB"}, c{9, 10, 11, 12, "C"};
  // Damage inside the list keeps the tiles already read and sets a flag; the message as a whole
  // still decodes. The count decides how many tiles are looked for: with 0 the bytes after it are
  // ignored, and with 65535 and no data the result is simply empty and damaged. The last TileSpec
  // value overrides the written image length, so "xy" with 3 claims one byte more than it has. A
  // length of 0xFFFFFFF0 must be compared with the bytes left without the sum wrapping round.
  struct Case {
    const char* name;
    std::string message;
    std::size_t tiles;
    bool damaged;
  } cases[] = {
      {"complete", tiles_message(7, 3, {a, b, c}), 3, false},
      {"count 3, two tiles present", tiles_message(7, 3, {a, b}), 2, true},
      {"count 0 with bytes after", tiles_message(7, 0, {a}), 0, false},
      {"header cut", tiles_message(7, 2, {a}) + std::string(11, '\0'), 1, true},
      {"image length past the end", tiles_message(7, 2, {a, TileSpec{0, 0, 1, 1, "xy", 3}}), 1, true},
      {"image length 4 GiB", tiles_message(7, 1, {TileSpec{0, 0, 1, 1, "xy", 0xFFFFFFF0}}), 0, true},
      {"count 65535, nothing present", tiles_message(7, 0xFFFF, {}), 0, true},
      {"extra bytes after the last tile", tiles_message(7, 1, {a}) + "tail", 1, false},
  };
  for (const auto& cs : cases) {
    auto t = decode_tiles(cs.message);
    ASSERT_TRUE(t.ok()) << cs.name;
    EXPECT_EQ(t->frame, 7u) << cs.name;
    EXPECT_EQ(t->tiles.size(), cs.tiles) << cs.name;
    EXPECT_EQ(t->damaged, cs.damaged) << cs.name;
  }
  auto full = decode_tiles(tiles_message(9, 3, {a, b, c}));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->tiles[0].image, "AAAA");
  EXPECT_EQ(full->tiles[1].x, 5);
  EXPECT_EQ(full->tiles[1].height, 8);
  EXPECT_EQ(full->tiles[2].image, "C");
  // Six bytes are below the minimum of seven, so this is an error and not a damaged list.
  EXPECT_FALSE(decode_tiles(tiles_message(9, 0, {}).substr(0, 6)).ok());
}

TEST(SessionMessageDecoders, PictureCursorAndStatusFields) {
  // The length is given because the data starts with zero bytes; without it the string would stop
  // at the first one and be empty.
  auto h = decode_h264(h264_message(42, true, 2, std::string("\0\0\0\1\x67", 5)));
  ASSERT_TRUE(h.ok());
  EXPECT_EQ(h->frame, 42u);
  EXPECT_TRUE(h->key_frame);
  EXPECT_EQ(h->codec, 2);  // acknowledged, not decoded: the dispatcher decides
  EXPECT_EQ(h->access_unit.size(), 5u);
  auto delta = decode_h264(h264_message(43, false, codec_h264, ""));
  ASSERT_TRUE(delta.ok());
  EXPECT_FALSE(delta->key_frame);
  EXPECT_TRUE(delta->access_unit.empty());
  EXPECT_FALSE(decode_h264(h264_message(1, true, 1, "").substr(0, 6)).ok());

  // An x of 0xFFFF marks the cursor as hidden whatever y holds; 0xFFFE just below is an ordinary
  // position.
  auto hidden = decode_cursor_position(bytes({8, 0xFF, 0xFF, 0x34, 0x12}));
  ASSERT_TRUE(hidden.ok());
  EXPECT_TRUE(hidden->hidden());
  auto shown = decode_cursor_position(bytes({8, 0xFE, 0xFF, 0, 0}));
  ASSERT_TRUE(shown.ok());
  EXPECT_FALSE(shown->hidden());

  auto shape = decode_cursor_shape(bytes({7, 3, 0, 4, 0, 32, 0, 16, 0, 'P'}));
  ASSERT_TRUE(shape.ok());
  EXPECT_EQ(shape->hotspot_x, 3);
  EXPECT_EQ(shape->hotspot_y, 4);
  EXPECT_EQ(shape->width, 32);
  EXPECT_EQ(shape->height, 16);
  EXPECT_EQ(shape->image, "P");
  // Nine bytes hold the kind and the four numbers but no image, and a shape needs at least one
  // image byte.
  EXPECT_FALSE(decode_cursor_shape(bytes({7, 3, 0, 4, 0, 32, 0, 16, 0})).ok());

  auto ended = decode_status(bytes({5, 2}));
  ASSERT_TRUE(ended.ok());
  EXPECT_EQ(ended->code, status_customer_ended);
  EXPECT_EQ(ended->text, "");
  // A byte that is not valid UTF-8 is replaced by U+FFFD (EF BF BD), so a damaged status text can
  // still be shown.
  auto lossy = decode_status(std::string("\x05\x03Na\xFFzvezi", 10));
  ASSERT_TRUE(lossy.ok());
  EXPECT_EQ(lossy->code, 3);
  EXPECT_EQ(lossy->text, "Na\xEF\xBF\xBDzvezi");
}

TEST(SessionMessageDecoders, TextsForwardsCameraAudioAndDirectPath) {
  auto chat = decode_text(agent_message(10, "Dober dan"));
  ASSERT_TRUE(chat.ok());
  EXPECT_EQ(chat.value(), "Dober dan");
  // A message with only its kind byte is a valid empty text, not a truncated one.
  auto empty_clip = decode_text(agent_message(4));
  ASSERT_TRUE(empty_clip.ok());
  EXPECT_EQ(empty_clip.value(), "");
  EXPECT_FALSE(decode_text(agent_message(21)).ok());  // copied files need 2 bytes
  EXPECT_FALSE(decode_text("").ok());

  auto data = decode_forward_data(bytes({13, 1, 0, 0, 0, 'h', 'i'}));
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(data->connection, 1u);
  EXPECT_EQ(data->payload, "hi");
  // The top bit is set, so the connection number has to be read as unsigned. The reason after it
  // may be absent.
  auto close = decode_forward_close(bytes({14, 0, 0, 0, 0x80}));
  ASSERT_TRUE(close.ok());
  EXPECT_EQ(close->connection, 0x80000000u);
  EXPECT_EQ(close->reason, "");
  EXPECT_FALSE(decode_forward_close(bytes({14, 0, 0, 0})).ok());

  auto camera = decode_camera(bytes({19, 0, 0, 0, 0, 'o', 'k'}));
  ASSERT_TRUE(camera.ok());
  EXPECT_EQ(camera->kind, 0u);
  EXPECT_EQ(camera->data, "ok");

  auto audio = decode_audio(bytes({12, 1, 2, 9}));
  ASSERT_TRUE(audio.ok());
  EXPECT_EQ(audio->codec, 1);
  EXPECT_EQ(audio->flags, 2);
  EXPECT_EQ(audio->data, "\x09");

  // Only a second byte of exactly 1 means start: 7 reads as false even with a 1 after it, and
  // extra bytes do no harm.
  struct DirectCase {
    std::string m;
    bool ok;
    bool start;
  } direct[] = {{bytes({20, 1}), true, true}, {bytes({20, 0}), true, false}, {bytes({20, 7, 1}), true, false},
                {bytes({20}), false, false}};
  for (const auto& c : direct) {
    auto d = decode_direct_path(c.m);
    ASSERT_EQ(d.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(d.value(), c.start);
    }
  }
}

TEST(SessionMessageDecoders, SignalsAndRelayModeAcceptOnlyTheirWellFormedShapes) {
  // The size limit covers the whole message: 2 bytes of head and 32766 of text make 32768, and one
  // more is refused. The text must be valid UTF-8: 0xC3 needs a continuation byte and 0x28 is not
  // one. Here the message is refused, whereas a status text has its bad bytes replaced.
  struct Case {
    const char* name;
    std::string m;
    bool ok;
  } signals[] = {
      {"answer", bytes({0xF2, 2}) + "v=0", true},
      {"candidate", bytes({0xF2, 3}) + "{}", true},
      {"offer from the agent", bytes({0xF2, 1}) + "v=0", false},
      {"too short", bytes({0xF2, 2}), false},
      {"invalid UTF-8", bytes({0xF2, 3, 0xC3, 0x28}), false},
      {"exactly 32768", bytes({0xF2, 2}) + std::string(32766, 'a'), true},
      {"32769", bytes({0xF2, 2}) + std::string(32767, 'a'), false},
  };
  for (const auto& c : signals) {
    auto s = decode_signal(c.m);
    EXPECT_EQ(s.ok(), c.ok) << c.name;
    if (s.ok()) {
      EXPECT_EQ(s->text, c.m.substr(2)) << c.name;
    }
  }
  // Unlike the direct path message, this one must be exactly two bytes long, so a trailing byte is
  // refused.
  struct ModeCase {
    std::string m;
    bool ok;
    bool direct;
  } modes[] = {{bytes({0xF4, 1}), true, true}, {bytes({0xF4, 0}), true, false}, {bytes({0xF4, 1, 0}), false, false},
               {bytes({0xF4}), false, false}};
  for (const auto& c : modes) {
    auto d = decode_relay_mode(c.m);
    ASSERT_EQ(d.ok(), c.ok) << c.m.size();
    if (c.ok) {
      EXPECT_EQ(d.value(), c.direct);
    }
  }
}

// An offset is valid only when the whole field fits. In five bytes a 16-bit read at 3 takes 04 05
// and gives 0x0504, while one at 4 lacks its second byte. The offsets near SIZE_MAX catch a check
// that adds first: SIZE_MAX - 1 plus 4 wraps to 2, which would look as if it were inside the
// message.
TEST(SessionMessageDecoders, ReadersRefuseFieldsPastTheEnd) {
  const std::string m = bytes({1, 2, 3, 4, 5});
  EXPECT_EQ(read_u16(m, 3), 0x0504);
  EXPECT_FALSE(read_u16(m, 4));
  EXPECT_EQ(read_u32(m, 1), 0x05040302u);
  EXPECT_FALSE(read_u32(m, 2));
  EXPECT_FALSE(read_u32(m, SIZE_MAX - 1));
  EXPECT_FALSE(read_u16(m, SIZE_MAX));
}

}  // namespace
}  // namespace vv::session
