// The dispatcher on a session state of its own with a clock the test moves:
// acknowledgements, key-frame requests, tiles, H.264 through the real and a
// scripted decoder, the fall-back to tiles, and the slots of other kinds.
#include <gtest/gtest.h>

#include <winsock2.h>

#include "gfx/test_helpers.h"
#include "h264dec/fake_transform.h"
#include "remote/incoming_messages.h"
#include "support/h264_clips.h"
#include "support/session_message_builders.h"
#include "support/test_hooks.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;
using Microsoft::WRL::ComPtr;
using testing_support::h264_message;
using testing_support::screen_message;
using testing_support::tiles_message;
using testing_support::TileSpec;

// The dispatcher's clock. make_decode_context gets it as a plain function pointer, so the time has
// to be a global; tests move it forward instead of sleeping.
SteadyInstant g_now{};
SteadyInstant test_now() { return g_now; }

// Stands for a computer on which a decoder can't be created at all.
Result<ComPtr<IMFTransform>> refuse_decoder() { return make_sys_error(0x80040154, "Razred ni registriran."); }
// Gives a decoder that can be created but, with an empty script, delivers no picture.
Result<ComPtr<IMFTransform>> silent_decoder() {
  ComPtr<IMFAttributes> attributes;
  h264dec::mf_api().create_attributes(&attributes, 2);
  ComPtr<IMFTransform> t;
  // Attach takes over the reference of the new object; an assignment would add another one, and
  // the object would never be freed.
  t.Attach(new h264dec::test_fake::FakeTransform(h264dec::test_fake::Script{}, attributes.Get()));
  return t;
}

// Encodes a picture of one colour. The colour is written alpha, red, green, blue, so 0xFF0000FF is
// opaque blue.
std::string png(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
  return test::encode_fixture(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, w, h, test::solid(w, h, argb));
}

class Incoming : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    // COM has to be initialised before this call, and the test body relies on the factory, hence
    // the ASSERT.
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_PPV_ARGS(&imaging))));
    h264dec::reset_process_flags_for_tests();
    test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", L"");
    // Reset before the context is made, because the one-second limit on key-frame requests counts
    // from that moment. Tests that expect a request move the clock on first.
    g_now = SteadyInstant{} + 100s;
    session = new_session_state(OwnedHandle{}, false);
    // Messages queued on a session that is not connected are dropped, which would leave sent()
    // empty.
    session->connected.store(true);
    set_screen(64, 64);  // as the agent's screen message says before any tile
    c = make_decode_context(session, imaging.Get(), &test_now);
  }
  void TearDown() override {
    // Takes back a fake factory, so that the next test gets the system's decoder again.
    h264dec::set_transform_factory_for_tests(nullptr);
    test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", nullptr);
  }
  // Every queued message, oldest first.
  std::vector<std::string> sent() {
    // Taking empties the queue, so each call returns only what was queued since the previous one.
    std::vector<std::string> out;
    while (auto m = take_outgoing(*session)) out.push_back(*m);
    return out;
  }
  void set_screen(std::uint32_t w, std::uint32_t h) {
    std::lock_guard lock(session->picture_lock);
    session->picture.screen_width = w;
    session->picture.screen_height = h;
  }
  // Returns copies made under the lock, so callers can look at them without holding it.
  std::vector<session::DecodedTile> pending() {
    std::lock_guard lock(session->picture_lock);
    std::vector<session::DecodedTile> out;
    for (const session::DecodedTile& t : session->picture.pending_tiles) out.push_back(t);
    return out;
  }
  static std::string ack(std::uint32_t frame) { return std::string(session::encode_frame_ack(frame)); }
  static std::string key_frame_request() { return std::string(session::encode_action(3, 0)); }

  ComPtr<IWICImagingFactory> imaging;
  Session session;
  DecodeContext c;
};

TEST_F(Incoming, DamagedTilesKeepTheGoodTileAckAndAskForOneKeyFramePerSecond) {
  g_now += 2s;  // a second has passed since the context was made
  // The first tile's bytes are no image. The second is kept all the same, the frame is
  // acknowledged, and a key frame is requested to repair the gap.
  const std::string m = tiles_message(7, 2, {TileSpec{0, 0, 16, 16, "no image"}, TileSpec{16, 0, 8, 8, png(8, 8, 0xFF00FF00)}});
  EXPECT_FALSE(handle_session_message(c, m));
  EXPECT_EQ(sent(), (std::vector<std::string>{ack(7), key_frame_request()}));
  {
    // The scope ends before the next message is handled, because the dispatcher takes this lock
    // itself.
    std::lock_guard lock(session->picture_lock);
    ASSERT_EQ(session->picture.pending_tiles.size(), 1u);
    EXPECT_EQ(session->picture.pending_tiles[0].x, 16u);
    // Four bytes for each of the 8 x 8 pixels, 256 in all.
    EXPECT_EQ(session->picture.pending_tiles[0].pixels.size(), 8u * 8 * 4);
  }
  EXPECT_EQ(session->picture_kind.load(), static_cast<std::uint8_t>(PictureKind::Tiles));
  // The request went out at 102 s. At 102.999 s the next damage is only acknowledged, and at
  // 103.000 s a request is allowed again, so the limit includes the full second.
  g_now += 999ms;
  handle_session_message(c, tiles_message(8, 2, {TileSpec{0, 0, 16, 16, "x"}, TileSpec{16, 0, 8, 8, png(8, 8, 0xFF0000FF)}}));
  EXPECT_EQ(sent(), std::vector<std::string>{ack(8)});
  g_now += 1ms;
  // A message with fewer tiles than it announces counts as damaged, but its frame is still
  // acknowledged.
  handle_session_message(c, tiles_message(9, 3, {TileSpec{0, 0, 8, 8, png(8, 8, 0xFF0000FF)}}));  // count says 3
  EXPECT_EQ(sent(), (std::vector<std::string>{ack(9), key_frame_request()}));
  EXPECT_EQ(session->pictures_received.load(), 3u);
  // Damaged messages count as handled too, so the two counters stay equal.
  EXPECT_EQ(session->pictures_handled.load(), 3u);
}

TEST_F(Incoming, NewerTileReplacesAnUndrawnOneOfTheSameRectangle) {
  handle_session_message(c, tiles_message(1, 1, {TileSpec{8, 8, 8, 8, png(8, 8, 0xFFFF0000)}}));
  // The red tile at 8,8 is still waiting. The blue one with the same rectangle takes its place and
  // the green one follows, which leaves two tiles, not three.
  handle_session_message(c, tiles_message(2, 2, {TileSpec{8, 8, 8, 8, png(8, 8, 0xFF0000FF)}, TileSpec{0, 0, 8, 8, png(8, 8, 0xFF00FF00)}}));
  std::lock_guard lock(session->picture_lock);
  const auto& tiles = session->picture.pending_tiles;
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].x, 8u);
  EXPECT_EQ(tiles[0].pixels[0], 0xFF);  // blue, premultiplied BGRA
  EXPECT_EQ(tiles[0].pixels[2], 0x00);
  EXPECT_EQ(tiles[1].x, 0u);
}

TEST_F(Incoming, DeltaFrameFirstMakesNoDecoderAndAsksForAKeyFrame) {
  // Without this second the request would be held back by the limit that runs from the making of
  // the context.
  g_now += 1s;
  handle_session_message(c, h264_message(4, false, 1, "\0\0\0\1\x41"));
  // A delta frame builds on earlier pictures, so decoding can only start at a key frame.
  EXPECT_FALSE(c.decoder);
  EXPECT_EQ(sent(), (std::vector<std::string>{ack(4), key_frame_request()}));  // the ack slot goes first
  handle_session_message(c, h264_message(5, true, 2, "junk"));  // another codec: only acknowledged
  EXPECT_FALSE(c.decoder);
  EXPECT_EQ(sent(), std::vector<std::string>{ack(5)});
}

TEST_F(Incoming, KeyFramesDecodeIntoTheFrameSlotAndAnUntakenPictureIsSkipped) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  handle_session_message(c, screen_message(320, 240, 2));
  // The system decoder may hold a few pictures back: the whole clip gives most of them.
  for (std::uint32_t i = 0; i < clip.units.size(); ++i)
    handle_session_message(c, h264_message(i, i % 10 == 0, 1, clip.units[i]));
  ASSERT_TRUE(c.decoder);
  EXPECT_FALSE(c.first_undecoded);
  EXPECT_EQ(session->picture_kind.load(), static_cast<std::uint8_t>(PictureKind::H264));
  const auto handled = session->pictures_handled.load();
  EXPECT_GE(handled, 14u);
  // A picture is skipped when the next one replaces it untaken, so the last is never among them:
  // 14 handled pictures would give 13 skipped.
  EXPECT_EQ(session->skipped_pictures.load(), handled - 1);  // the window took none of them
  EXPECT_EQ(session->monitor_count.load(), 2u);
  EXPECT_EQ(sent().size(), 1u);  // acknowledgements are newest-wins: only the last is waiting
  std::lock_guard lock(session->picture_lock);
  ASSERT_TRUE(session->picture.frame);
  EXPECT_EQ(session->picture.frame->width, 320u);
  // The brightness of the pattern tells which picture is in the slot. It must be the newest,
  // number handled - 1 counted from 0; the tolerance of 2 allows for compression loss.
  EXPECT_NEAR(h264dec::luma_row(*session->picture.frame, 0)[0], testing_support::pattern_luma(static_cast<int>(handled) - 1, 0), 2);
  EXPECT_TRUE(session->picture.spare);  // the older picture's buffers wait for reuse
  EXPECT_EQ(session->picture.size_changed, 1u);
  EXPECT_EQ(session->picture.screen_width, 320u);
}

TEST_F(Incoming, ScreenMessageDropsTheDecoderAndThePictures) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_FALSE(clip.units.empty());
  handle_session_message(c, h264_message(0, true, 1, clip.units[0]));
  ASSERT_TRUE(c.decoder);
  handle_session_message(c, tiles_message(1, 1, {TileSpec{0, 0, 8, 8, png(8, 8, 0xFF0000FF)}}));
  // The cut message must be refused as a whole: had it dropped the decoder, the stream would need
  // a new key frame.
  handle_session_message(c, screen_message(1920, 1080, 1).substr(0, 18));  // too short: ignored
  EXPECT_TRUE(c.decoder);
  handle_session_message(c, screen_message(1920, 1080, 1));
  EXPECT_FALSE(c.decoder);
  // Taken only after the last message, since the dispatcher needs the same lock.
  std::lock_guard lock(session->picture_lock);
  EXPECT_FALSE(session->picture.frame);
  EXPECT_TRUE(session->picture.pending_tiles.empty());
  EXPECT_EQ(session->picture.screen_width, 1920u);
}

TEST_F(Incoming, DecoderThatCannotBeMadeFallsBackToTiles) {
  h264dec::set_transform_factory_for_tests(refuse_decoder);
  // Lets the key-frame request through the one-second limit, so that it can be checked as the
  // third message.
  g_now += 1s;
  handle_session_message(c, h264_message(1, true, 1, "\0\0\0\1\x65"));
  EXPECT_TRUE(c.tiles_fallback);
  EXPECT_TRUE(session->h264_failed.load());
  EXPECT_EQ(get_text(session->status_text), "Ta računalnik videa H.264 ne zna prikazati; preklapljam na ploščice.");
  const auto out = sent();
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], ack(1));
  // The expected value is built with view_flags after the failure is noted in the session, so it
  // contains the changed choice.
  EXPECT_EQ(out[1], std::string(session::encode_view_settings(session::view_flag_base | view_flags(*session))));
  // Checks the H.264 bit in the sent byte itself, because the comparison above uses view_flags on
  // its expected side as well.
  EXPECT_EQ(static_cast<std::uint8_t>(out[1][1]) & session::view_flag_h264, 0u);
  EXPECT_EQ(out[2], key_frame_request());
  EXPECT_NE(test::read_log().find("| decoder  | main     | Razred ni registriran."), std::string::npos);
  // From now on H.264 is only acknowledged.
  handle_session_message(c, h264_message(2, true, 1, "\0\0\0\1\x65"));
  // No second settings message and no further request: the fall-back is announced once.
  EXPECT_EQ(sent(), std::vector<std::string>{ack(2)});
}

TEST_F(Incoming, DecoderWithoutPicturesFallsBackAfterThreeSeconds) {
  h264dec::set_transform_factory_for_tests(silent_decoder);
  handle_session_message(c, h264_message(1, true, 1, "a"));
  ASSERT_TRUE(c.decoder);
  // The wait starts with the first picture that gave no output, at 100 s. At 102.999 s the decoder
  // is still kept, and at 103.000 s it is given up.
  g_now += 2999ms;
  handle_session_message(c, h264_message(2, false, 1, "b"));
  EXPECT_FALSE(c.tiles_fallback);
  g_now += 1ms;
  handle_session_message(c, h264_message(3, false, 1, "c"));
  EXPECT_TRUE(c.tiles_fallback);
  EXPECT_FALSE(c.decoder);
  EXPECT_EQ(get_text(session->status_text), "Ta računalnik videa H.264 ne zna prikazati; preklapljam na ploščice.");
}

TEST_F(Incoming, StatusCodeTwoEndsTheSession) {
  set_text(session->status_text, "prej");
  // With code 2 the text is the return value, which tells the caller to end; status_text keeps
  // "prej", as is checked below.
  EXPECT_EQ(handle_session_message(c, std::string("\x05\x02") + "Stranka je odšla."), "Stranka je odšla.");
  EXPECT_EQ(handle_session_message(c, std::string("\x05\x02")), "Stranka je končala sejo.");
  EXPECT_EQ(get_text(session->status_text), "prej");
  // Any returned text would end the session, so an ordinary status has to return nothing.
  EXPECT_FALSE(handle_session_message(c, std::string("\x05\x01") + "Zaklenjeno"));
  EXPECT_EQ(get_text(session->status_text), "Zaklenjeno");
}

TEST_F(Incoming, TerminalTextIsBoundedAtWholeCharacters) {
  handle_session_message(c, std::string("\x10") + std::string(399999, 'a'));
  // "é" is two bytes; the cut lands inside one and moves to the next boundary.
  std::string more = "\x10";
  for (int i = 0; i < 1; ++i) more += "\xC3\xA9";
  handle_session_message(c, more);
  {
    std::lock_guard lock(session->terminal_text.lock);
    // The limit is 300000 bytes. At most one more byte may go, which is what moving past the
    // second half of a two-byte character costs.
    EXPECT_LE(session->terminal_text.value.size(), 300000u);
    EXPECT_GE(session->terminal_text.value.size(), 299999u);
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the kept text must not begin with
    // one.
    EXPECT_NE(static_cast<unsigned char>(session->terminal_text.value[0]) & 0xC0, 0x80u);
  }
  session->terminal_open.store(true);
  // The closing message adds its own line to the text and clears terminal_open; the earlier output
  // stays.
  handle_session_message(c, "\x11");
  std::lock_guard lock(session->terminal_text.lock);
  EXPECT_TRUE(session->terminal_text.value.ends_with("aé" "Ukazni poziv je zaprt.\n"));
  EXPECT_FALSE(session->terminal_open.load());
}

TEST_F(Incoming, SlotsOfTextMessagesAndTheByteCounter) {
  handle_session_message(c, "\x04kopirano");
  handle_session_message(c, "\x0Azdravo");
  handle_session_message(c, std::string("\x13\x01\x00\x00\x00", 5) + "JPG");
  // The literal is split because C is a hex digit and would otherwise be read as part of the
  // escape.
  handle_session_message(c, "\x15" "C:\\a.txt");
  // Two 16-bit numbers with the low byte first: 10 00 is 16 and 20 00 is 32.
  handle_session_message(c, std::string("\x08\x10\x00\x20\x00", 5));
  handle_session_message(c, "");
  handle_session_message(c, "\x63unknown");
  // Whole messages are counted, type byte included: 1 + 8 for the clipboard, 5 + 3 for the camera.
  // The empty one adds 0, and the unknown type still adds its 8, which makes 46.
  EXPECT_EQ(session->bytes_received.load(), 9u + 7 + 8 + 9 + 5 + 0 + 8);
  EXPECT_EQ(session->clipboard_text.value, std::optional<std::string>("kopirano"));
  ASSERT_EQ(session->chat.value.size(), 1u);
  EXPECT_EQ(session->chat.value[0].text, "zdravo");
  EXPECT_FALSE(session->chat.value[0].mine);
  EXPECT_EQ(session->chat.value[0].time.size(), 5u);
  ASSERT_TRUE(session->camera.value);
  EXPECT_EQ(session->camera.value->kind, 1u);
  EXPECT_EQ(session->camera.value->bytes, "JPG");
  EXPECT_EQ(session->copied_files.value, std::optional<std::string>("C:\\a.txt"));
  EXPECT_EQ(session->cursor_position.value.x, 16u);
  EXPECT_EQ(session->cursor_position.value.y, 32u);
}

TEST_F(Incoming, ForwardCloseClosesAKnownConnectionAndDataForUnknownIsIgnored) {
  WSADATA wsa;
  // Winsock has to be started before the first socket is created.
  WSAStartup(MAKEWORD(2, 2), &wsa);
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  ASSERT_NE(s, INVALID_SOCKET);
  {
    std::lock_guard lock(session->forwards->lock);
    // The stored Connection takes over the socket. The number 42 is 0x2A, the one the close
    // message below names with its low byte first.
    session->forwards->sockets[42] = std::make_shared<fwd::Connection>(fwd::Connection{net::Socket(s)});
  }
  // Connection 7 is not in the map, so its data is ignored without an answer and without touching
  // number 42.
  handle_session_message(c, std::string("\x0D\x07\x00\x00\x00", 5) + "data");
  handle_session_message(c, std::string("\x0E\x2A\x00\x00\x00", 5));
  std::lock_guard lock(session->forwards->lock);
  EXPECT_TRUE(session->forwards->sockets.empty());
  EXPECT_TRUE(sent().empty());  // the agent's own close is not answered
  int type = 0, len = sizeof type;
  // An empty map would not prove the socket closed; a failing query on the old handle does.
  EXPECT_EQ(getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len), SOCKET_ERROR);  // closed
}

// Tiles the window could never draw are not decoded; what one message decodes
// and what waits undrawn are bounded by the screen, so a compressible message
// cannot ask for more memory than the screen has pixels.
TEST_F(Incoming, TilesOffTheScreenAreDroppedAndAMessageDecodesAtMostOneScreen) {
  // With the limit out of the way, a missing request below means that no damage was seen, not that
  // it came too early.
  g_now += 2s;
  set_screen(32, 32);
  // The first tile ends at 24 + 16 = 40 on a screen 32 wide and the second starts at row 40 of 32;
  // only the third fits entirely.
  handle_session_message(c, tiles_message(1, 3, {TileSpec{24, 0, 16, 16, png(16, 16, 0xFFFF0000)},  // past the edge
                                                 TileSpec{0, 40, 8, 8, png(8, 8, 0xFFFF0000)},      // below it
                                                 TileSpec{0, 0, 16, 16, png(16, 16, 0xFF00FF00)}}));
  ASSERT_EQ(pending().size(), 1u);
  EXPECT_EQ(pending()[0].width, 16u);
  EXPECT_EQ(sent(), std::vector<std::string>{ack(1)});  // nothing was damaged
  // Five 16 x 16 tiles of a 32 x 32 screen: the fifth is past one screen's worth.
  std::vector<TileSpec> five;
  // The places are 0,0 then 16,0 then 0,16 then 16,16 and again 0,0. Four tiles of 256 pixels fill
  // the 1024 of the screen, so the fifth exceeds the message's budget although it lies on the
  // screen.
  for (std::uint16_t i = 0; i < 5; ++i)
    five.push_back(TileSpec{static_cast<std::uint16_t>(16 * (i % 2)), static_cast<std::uint16_t>(16 * ((i / 2) % 2)), 16,
                            16, png(16, 16, 0xFF0000FF)});
  handle_session_message(c, tiles_message(2, 5, five));
  EXPECT_EQ(pending().size(), 4u);
  // Unlike a tile off the screen, one refused for the budget is a loss that asks for a key frame.
  EXPECT_EQ(sent(), (std::vector<std::string>{ack(2), key_frame_request()}));
  // Without a screen (or beyond the largest texture) no tile is kept.
  set_screen(0, 0);
  handle_session_message(c, tiles_message(3, 1, {TileSpec{0, 0, 8, 8, png(8, 8, 0xFF0000FF)}}));
  set_screen(9000, 100);
  handle_session_message(c, tiles_message(4, 1, {TileSpec{0, 0, 8, 8, png(8, 8, 0xFF0000FF)}}));
  // The four tiles from before still wait; neither of the last two messages added one.
  EXPECT_EQ(pending().size(), 4u);
}

TEST_F(Incoming, ATileReplacesTheUndrawnTilesItCovers) {
  handle_session_message(c, tiles_message(1, 2, {TileSpec{0, 0, 8, 8, png(8, 8, 0xFFFF0000)},
                                                 TileSpec{8, 8, 8, 8, png(8, 8, 0xFFFF0000)}}));
  handle_session_message(c, tiles_message(2, 1, {TileSpec{40, 40, 8, 8, png(8, 8, 0xFFFF0000)}}));
  // The 16 x 16 tile reaches to 16,16 and so covers both 8 x 8 tiles of the first message, the
  // second one exactly to its edge. The tile at 40,40 lies outside.
  handle_session_message(c, tiles_message(3, 1, {TileSpec{0, 0, 16, 16, png(16, 16, 0xFF0000FF)}}));
  const auto tiles = pending();
  ASSERT_EQ(tiles.size(), 2u);
  EXPECT_EQ(tiles[0].x, 40u);  // not covered: kept, in its order
  EXPECT_EQ(tiles[1].width, 16u);
}

// A window that is there gets WM_APP for every slot it shows; once the
// window has let go of the session (it is closing), nothing is posted.
TEST_F(Incoming, TextSlotsWakeTheSessionWindow) {
  // Created on the test's own thread, because PeekMessageW only sees messages for windows of the
  // calling thread.
  HWND window = CreateWindowExW(0, L"STATIC", L"sesija", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");  // no beep for the chat line
  set_session_window(*session, window);
  // Removes the waiting WM_APP messages while counting them, so each call starts from zero.
  const auto woken = [&] {
    MSG msg;
    int n = 0;
    while (PeekMessageW(&msg, window, WM_APP, WM_APP, PM_REMOVE)) ++n;
    return n;
  };
  const std::string messages[] = {"\x04kopirano",
                                  std::string("\x05\x01") + "Zaklenjeno",
                                  "\x0Azdravo",
                                  std::string("\x0B") + "PNG",
                                  "\x10izpis",
                                  "\x11",
                                  std::string("\x13\x01\x00\x00\x00", 5) + "JPG",
                                  "\x15" "C:\\a.txt"};
  for (const std::string& m : messages) {
    handle_session_message(c, m);
    // Exactly one: none would leave the window showing old content, and two would mean a slot
    // posted twice.
    EXPECT_EQ(woken(), 1) << static_cast<int>(m[0]);
  }
  // The window still exists here, so a message posted by mistake would be found by the count
  // below.
  set_session_window(*session, nullptr);
  for (const std::string& m : messages) handle_session_message(c, m);
  EXPECT_EQ(woken(), 0);
  DestroyWindow(window);
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
}

// Texts from the agent are kept short before they are repaired: a status is
// one line, a chat keeps its newest lines, the terminal only its end.
TEST_F(Incoming, LongTextsAreCutBeforeTheyAreKept) {
  // FF is never valid in UTF-8, so the repair turns each byte into a replacement character of
  // three bytes.
  std::string status = std::string("\x05\x01") + std::string(8 << 20, '\xFF');
  handle_session_message(c, status);
  EXPECT_EQ(get_text(session->status_text), [] {
    std::string s;
    // The cut counts bytes before the repair, so the kept text has status_text_limit replacement
    // characters and is three times that many bytes long.
    for (std::size_t i = 0; i < session::status_text_limit; ++i) s += "\xEF\xBF\xBD";
    return s;
  }());
  // The closing text is cut to the same limit; plain letters keep their length in the repair.
  EXPECT_EQ(handle_session_message(c, std::string("\x05\x02") + std::string(5000, 'x')),
            std::string(session::status_text_limit, 'x'));

  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");
  handle_session_message(c, "\x0A" + std::string(50000, 'a'));
  // 601 lines arrive in all. The newest are kept, numbers 100 to 599, so the long line and the
  // first hundred fall out at the front.
  for (int i = 0; i < 600; ++i) handle_session_message(c, "\x0A" "vrstica " + std::to_string(i));
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
  {
    std::lock_guard lock(session->chat.lock);
    ASSERT_EQ(session->chat.value.size(), max_chat_lines);
    EXPECT_EQ(session->chat.value.front().text, "vrstica 100");
    EXPECT_EQ(session->chat.value.back().text, "vrstica 599");
  }
  // One line alone is cut too.
  handle_session_message(c, "\x0A" + std::string(50000, 'b'));
  {
    std::lock_guard lock(session->chat.lock);
    // The cut is made for each line, whatever the number of lines kept.
    EXPECT_EQ(session->chat.value.back().text, std::string(chat_line_limit, 'b'));
  }

  // Only the terminal's kept end of an 8 MiB output is repaired: the result
  // is its last bytes, each invalid byte one replacement character.
  handle_session_message(c, "\x10" + std::string(8 << 20, '\xFF') + "konec");
  std::lock_guard lock(session->terminal_text.lock);
  // The limit holds for the repaired text, though the repair makes each invalid byte three times
  // as long.
  EXPECT_LE(session->terminal_text.value.size(), terminal_text_limit);
  EXPECT_TRUE(session->terminal_text.value.ends_with("\xEF\xBF\xBD" "konec"));
}

}  // namespace
}  // namespace vv::remote
