// The recording player: playback clock, records due per frame, damage and
// restart on recording files; and the player window showing recorded tiles.
#include <gtest/gtest.h>

#include <thread>

#include "base/files.h"
#include "gfx/image.h"
#include "gfx/test_helpers.h"
#include "remote/recording_player.h"
#include "remote/recording_download.h"
#include "remote/recordings.h"
#include "support/checked.h"
#include "support/session_message_builders.h"
#include "support/test_server.h"
#include "support/test_hooks.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;
using testing_support::screen_message;
using testing_support::tiles_message;
using testing_support::TileSpec;

// Stands in for real time: make passes test_now to the player state, so a test moves playback by
// changing this value and calling frame.
SteadyInstant g_now{};
SteadyInstant test_now() { return g_now; }

// Builds one record as 8 bytes of little-endian time, 4 bytes of length and the message. Passing
// claimed writes a length that disagrees with the body; its default, 0xFFFFFFFF, means the
// message's real size, so that number itself cannot be claimed.
std::string record(std::int64_t time, std::string_view message, std::uint32_t claimed = 0xFFFFFFFF) {
  std::string r;
  testing_support::put_le(r, static_cast<std::uint64_t>(time), 8);
  testing_support::put_le(r, claimed == 0xFFFFFFFF ? message.size() : claimed, 4);
  return r + std::string(message);
}

// A recording file opened as the download hands it over: after the magic.
files::File recording(const std::string& records) {
  // A new file name per call, since the damage test builds several recordings in one run.
  static int n = 0;
  const std::wstring path = files::join(test::scratch_dir(L"rec"), L"r" + std::to_wstring(++n) + L".kxsrec");
  EXPECT_TRUE(files::write_all(path, std::string(session::recording_magic) + records));
  files::File file = testing_support::checked(files::File::open_read(path), "recording");
  char magic[8];
  EXPECT_TRUE(file.read(magic, 8));
  return file;
}

class Player : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    // The clock is shared by the tests, so each starts it afresh, far enough above zero to be set
    // back as well as forward.
    g_now = SteadyInstant{} + 1000s;
  }
  PlayerState make(const std::string& records) {
    return make_player_state("test", recording(records), nullptr, nullptr, &test_now);
  }
  // One frame's worth of playback at the test clock.
  int frame(PlayerState& p) {
    // The position has to move first, because which records are due is judged against it. The
    // result is the number of records taken in this frame.
    advance_clock(p, g_now);
    return play_due_records(p, nullptr, nullptr);
  }
};

// The end is found by the first frame even though the clock has not moved, so playing drops while
// the position is still zero.
TEST_F(Player, EmptyRecordingEndsAtOnce) {
  PlayerState p = make("");
  EXPECT_EQ(frame(p), 0);
  EXPECT_FALSE(p.playing);
  EXPECT_TRUE(player_stopped(p));
  EXPECT_EQ(player_status_text(p), "00:00 · Konec posnetka");
}

// A frame takes at most 8 records, however many are due, so 20 go as 8, 8 and 4. The third frame
// also meets the end, which is why playing is already false after it.
TEST_F(Player, TwentyDueRecordsSpreadOverThreeFrames) {
  std::string records;
  for (int i = 0; i < 20; ++i) records += record(0, screen_message(64, 48, 1));
  PlayerState p = make(records);
  EXPECT_EQ(frame(p), 8);
  EXPECT_TRUE(p.playing);
  EXPECT_EQ(frame(p), 8);
  EXPECT_EQ(frame(p), 4);
  EXPECT_FALSE(p.playing);
  EXPECT_EQ(p.session->picture.screen_width, 64u);
}

TEST_F(Player, SpeedPauseAndResumeMoveThePositionAsTold) {
  PlayerState p = make(record(10000, screen_message(64, 48, 1)));
  p.speed = 2;
  // 4,999 ms at double speed is 9,998 ms, 2 ms short of the record. A record is due once the
  // position equals its time.
  g_now += 4999ms;
  EXPECT_EQ(frame(p), 0);
  g_now += 1ms;
  EXPECT_EQ(frame(p), 1);  // 5 s at double speed reach 10,000 ms
  p.playing = false;
  const auto held = p.position;
  g_now += 30s;
  // This paused frame still takes in the clock's new reading. The 30 s are used up here, so the
  // next second adds exactly 2 s at double speed.
  frame(p);
  EXPECT_EQ(p.position, held);
  p.playing = true;
  g_now += 1s;
  frame(p);
  EXPECT_EQ(p.position, held + 2s);  // resuming does not jump over the pause
  g_now -= 5s;                       // a clock that went back adds nothing
  frame(p);
  EXPECT_EQ(p.position, held + 2s);
}

// Minutes run past 59 without turning into hours, and the 999 ms are cut off, not rounded up to
// 125:08.
TEST_F(Player, StatusTextCountsWholeMinutes) {
  PlayerState p = make(record(0, screen_message(64, 48, 1)));
  p.position = 125min + 7s + 999ms;
  EXPECT_EQ(player_status_text(p), "125:07");
}

TEST_F(Player, DamageStopsPlaybackAndRestartReplaysTheGoodRecords) {
  // Three kinds of damage: a length of zero, a negative time, and a length of 500 with only 2
  // bytes behind it.
  for (const std::string& bad : {record(5, "", 0), record(-1, "\x01"), record(5, "\x02\x01", 500)}) {
    PlayerState p = make(record(0, screen_message(64, 48, 1)) + record(1, screen_message(80, 60, 1)) + bad);
    // Makes the good records at 0 and 1 ms due, while 10 ms still reads as 00:00 in the status
    // text.
    g_now += 10ms;
    EXPECT_EQ(frame(p), 2);
    EXPECT_FALSE(p.playing);
    EXPECT_EQ(player_status_text(p), "00:00 · Poškodovan posnetek");
    restart_playback(p);
    EXPECT_TRUE(p.playing);
    EXPECT_EQ(p.position, 0ns);
    // Must hold before the next line, as std::get throws when pending holds something other than a
    // record.
    ASSERT_FALSE(player_stopped(p));
    EXPECT_EQ(std::get<session::RecordingRecord>(p.pending).time_ms, 0);
    // Only one this time: the position is back at 0 and the clock has not moved since, so the
    // record at 1 ms is not yet due.
    EXPECT_EQ(frame(p), 1);
  }
}

// The count of 3 covers records taken from the file, including those whose messages are ignored.
// The video message creates no decoder, the chat text is not stored, and only the screen size
// changes.
TEST_F(Player, OnlyScreensAndTilesReachTheHandler) {
  const std::string h264 = testing_support::h264_message(1, true, 1, "\0\0\0\1\x65");
  PlayerState p = make(record(0, h264) + record(0, "\x0Azdravo") + record(0, screen_message(32, 16, 1)));
  EXPECT_EQ(frame(p), 3);
  EXPECT_FALSE(p.context.decoder);
  EXPECT_TRUE(p.session->chat.value.empty());
  EXPECT_EQ(p.session->picture.screen_width, 32u);
  EXPECT_EQ(p.session->pictures_received.load(), 0u);
}

api::Client server_client() {
  auto c = api::connect(testing_support::test_server().http());
  EXPECT_TRUE(c.ok());
  return c.value();
}

TEST_F(Player, DownloadRefusesAMissingOrForeignRecordingAndLeavesNoFile) {
  const auto missing = download_recording("rec-none", server_client());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().status, 404);
  const auto odd = download_recording("rec-odd", server_client());
  ASSERT_FALSE(odd);
  EXPECT_EQ(odd.error().message, "Oblika posnetka ni podprta.");
  WIN32_FIND_DATAW found;
  // The process ID in the pattern keeps files of another running instance from matching.
  const HANDLE h = FindFirstFileW(files::join(files::temp_dir(), L"ruvediradoruz-" + std::to_wstring(GetCurrentProcessId()) + L"-*").c_str(), &found);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);  // the scratch files went with their handles
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
}

// The player window under KX_SHOT, playing a recording the test server serves:
// a screen of 64 x 48 with a red left half and a blue right half, scaled into
// the area below the bar.
TEST_F(Player, WindowShowsTheServedRecordingsTilesInPlace) {
  auto served = download_recording("rec-1", server_client());
  ASSERT_TRUE(served) << served.error().message;
  files::File file = std::move(served).value();
  const std::wstring shot = files::join(test::scratch_dir(L"player"), L"player.png");
  // Set before the thread starts, so the values are in place whenever the player reads them.
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");
  vv::testing_support::set_hook_variable(L"KX_SHOT", shot.c_str());
  std::thread player(recording_player_thread, std::string("posnetek"), std::move(file));

  // Wait for a screenshot with both colours where the scaled halves lie.
  bool seen = false;
  gfx::Image image;
  // Up to 600 tries 100 ms apart, about a minute. The file may not be there yet or may be only
  // partly written, so a failed read or decode just means another try.
  for (int attempt = 0; attempt < 600 && !seen; ++attempt) {
    Sleep(100);
    const auto bytes = files::read_all(shot);
    if (!bytes) continue;
    auto decoded = gfx::decode_image(*bytes, 0xFFFF);
    if (!decoded) continue;
    image = std::move(decoded).value();
    const auto at = [&](std::uint32_t x, std::uint32_t y) {
      // Pixels are 4 bytes in the order blue, green, red; they are packed as 0xRRGGBB to compare
      // with the constants below.
      const std::uint8_t* px = &image.pixels[(std::size_t{y} * image.width + x) * 4];
      return std::uint32_t{px[2]} << 16 | std::uint32_t{px[1]} << 8 | px[0];
    };
    // The middle of the area below the 72-pixel bar: a height of 872 gives 72 + 400 = 472.
    const std::uint32_t mid_y = 72 + (image.height - 72) / 2;
    // The width test comes first so that the samples 60 pixels either side of the centre stay
    // inside the row. The last sample, at row 20, checks the bar's own colour.
    seen = image.width > 200 && at(image.width / 2 - 60, mid_y) == 0xFF0000 && at(image.width / 2 + 60, mid_y) == 0x0000FF &&
           at(image.width / 2, 20) == 0x111D31;
  }
  const HWND window = FindWindowW(L"VelostranVuviQzConsole", L"Posnetek seje \u2014 posnetek");
  EXPECT_TRUE(window);
  // The thread lasts as long as its window, so the close request has to go out before the join.
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  player.join();
  // Cleared only after the join, so that later tests in this process do not write to this
  // screenshot path.
  vv::testing_support::set_hook_variable(L"KX_SHOT", nullptr);
  EXPECT_TRUE(seen) << image.width << "x" << image.height;
}

// Two of the four items survive: s3 has a null end time and the last has a number for its id. A
// missing device name becomes "Naprava" and a missing start leaves the time blank. For failures,
// 404 gets its own text, while 500 passes the server's message through.
TEST(Recordings, OptionsAndTexts) {
  const nlohmann::json reply = {{"items", {{{"id", "s1"}, {"endedAt", "x"}, {"startedAt", "2026-03-05T09:07:31Z"},
                                  {"deviceName", "PC"}},
                                 {{"id", "s2"}, {"endedAt", "x"}},
                                 {{"id", "s3"}, {"endedAt", nullptr}},
                                 {{"id", 4}, {"endedAt", "x"}}}}};
  const auto options = recording_options(reply);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].second, "PC · 2026-03-05 09:07");
  EXPECT_EQ(options[1].second, "Naprava · ");
  EXPECT_TRUE(recording_options(nlohmann::json::array()).empty());
  EXPECT_EQ(recording_label(options, "s2"), "Naprava · ");
  EXPECT_EQ(recording_label(options, "zz"), "Posnetek seje");
  EXPECT_EQ(recording_failure_text(404, "Ni najdeno."), "Za to sejo ni posnetka.");
  EXPECT_EQ(recording_failure_text(500, "Napaka."), "Napaka.");
}

}  // namespace
}  // namespace vv::remote
