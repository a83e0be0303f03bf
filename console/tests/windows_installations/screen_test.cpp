// The live screen's picture request against the test server, and the
// decoding limits of what it brings.
#include <gtest/gtest.h>

#include "support/test_server.h"
#include "windows_installations/live_screen.h"
#include "windows_installations/screen_reply.h"
#include "windows_installations/workers.h"

namespace vv::windows_installations {
namespace {

using nlohmann::json;
using testing_support::test_server;

TEST(ScreenReply, FrameNumbersAndContentTypes) {
  // 0 stands for "no frame number", so everything unreadable ends there. One leading plus is
  // accepted, a space or minus is not, and 2^64 gives 0 instead of wrapping round or stopping at
  // the maximum.
  struct Case {
    std::optional<std::string_view> header;
    std::uint64_t frame;
  } cases[] = {{std::nullopt, 0}, {"", 0}, {"+", 0}, {"17", 17}, {"+17", 17}, {" 17", 0}, {"-1", 0}, {"1x", 0},
               {"18446744073709551615", 18446744073709551615ull}, {"18446744073709551616", 0}};
  for (const Case& c : cases) EXPECT_EQ(parse_frame_number(c.header), c.frame) << c.header.value_or("(none)");
  EXPECT_TRUE(picture_content_type("image/png"));
  EXPECT_TRUE(picture_content_type("image/bmp"));
  // The content type is compared as a whole and by case, so a parameter after it or capital
  // letters are enough to refuse the reply.
  EXPECT_FALSE(picture_content_type("image/png; charset=binary"));
  EXPECT_FALSE(picture_content_type("IMAGE/PNG"));
  EXPECT_FALSE(picture_content_type("image/gif"));
  EXPECT_FALSE(picture_content_type(std::nullopt));
}

TEST(ScreenReply, NextRequestAndCaption) {
  // The id is encoded as one segment, and the last frame goes along as "after" so that the server
  // can answer that nothing is newer. Frame 0 means no frame is known and leaves the parameter
  // out.
  EXPECT_EQ(next_fetch("a/b", true, 7).path, "/api/windows-installations/a%2Fb/screen?after=7");
  EXPECT_EQ(next_fetch("a/b", true, 7).delay_ms, 0);
  EXPECT_EQ(next_fetch("a", true, 0).path, "/api/windows-installations/a/screen");
  // When the second argument is false, the next request waits 250 ms; when it is true, it goes out
  // at once.
  EXPECT_EQ(next_fetch("a", false, 9).delay_ms, 250);
  // The first flag marks a live picture and wins over everything else. With it off, the captions
  // fall from a restart through a missing picture to a broken transfer, and with no flag set the
  // page waits for sharing to begin.
  EXPECT_EQ(live_caption({true, true, true, true, true}), "Windows · V živo");
  EXPECT_EQ(live_caption({true, false, false, false, true}), "WinPE · V živo");
  EXPECT_EQ(live_caption({false, true, true, true, true}), "Računalnik se znova zaganja. Čakam na sliko Windows …");
  EXPECT_EQ(live_caption({false, false, false, true, true}), "Slika ni na voljo. Poskušam znova …");
  EXPECT_EQ(live_caption({false, false, false, false, true}), "Prenos je prekinjen. Čakam na ponovno povezavo …");
  EXPECT_EQ(live_caption({}), "Čakanje na skupno rabo v WinPE …");
}

TEST(ScreenReply, OnlyAnAnswerThatChangesTheViewWakesIt) {
  using Kind = ShownAnswer::Kind;
  // The table below keeps pointers to these answers, so they must outlive it. The bytes "png" are
  // never decoded here; only the kind of answer matters.
  const ScreenResult picture = Picture{"png", 5, true}, not_modified = NotModified{}, rebooting = NoPicture{true},
                     waiting = NoPicture{false}, refused = Failed{"Strežnik ni vrnil slike."},
                     too_big = Failed{"Slika je prevelika."};
  struct Case {
    ShownAnswer last;
    const ScreenResult* answer;
    bool changes;
  } cases[] = {
      {{Kind::Picture}, &not_modified, false},
      {{Kind::NotModified}, &not_modified, false},
      {{Kind::Picture}, &picture, true},  // a new picture, whatever came before
      {{Kind::NotModified}, &picture, true},
      {{Kind::None}, &not_modified, true},  // the first answer
      {{Kind::Failed, false, "Slika je prevelika."}, &not_modified, true},
      {{Kind::NoPicture, true}, &not_modified, true},
      {{Kind::Failed, false, "Slika je prevelika."}, &too_big, false},
      {{Kind::Failed, false, "Slika je prevelika."}, &refused, true},  // the log says why, per kind
      {{Kind::Picture}, &refused, true},
      {{Kind::NoPicture, true}, &rebooting, false},
      {{Kind::NoPicture, false}, &waiting, false},
      {{Kind::NoPicture, true}, &waiting, true},
      {{Kind::Failed, false, "Slika je prevelika."}, &waiting, true},
  };
  for (const Case& c : cases) {
    // Not modified is silent only after a picture or another not modified. After a failure or a
    // missing picture the same answer means the view has recovered, so it has to wake the window.
    EXPECT_EQ(answer_changes_view(c.last, *c.answer), c.changes)
        << static_cast<int>(c.last.kind) << " " << c.last.failure << " then " << c.answer->index();
    if (!std::holds_alternative<NotModified>(*c.answer)) {  // the same again changes nothing, but a picture
      // This ties the two functions together: shown_answer must remember the restart flag and the
      // failure text, or a repeated answer would look new each time.
      EXPECT_EQ(answer_changes_view(shown_answer(*c.answer), *c.answer), std::holds_alternative<Picture>(*c.answer));
    }
  }
}

// Fetches from the local test server with a signed-in client. SetUp first resets the server and
// then signs in, so each test starts from a known state.
class ScreenFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The imaging component decodes in this thread's apartment, as on the main window's thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // reachable server and a usable client_.
    ASSERT_NE(test_server().port, 0) << "no test server";
    test_server().control("POST", "/__test/reset");
    auto client = api::connect(test_server().http());
    ASSERT_TRUE(client);
    ASSERT_TRUE(api::store_auth_reply(client.value(), test_server().control("POST", "/__test/auth/issue")));
    client_ = client.value();
  }
  // Scripts a single reply, then makes one request on this thread and returns its result. The
  // reset drops the replies of earlier calls, and the slash in the id sends the path through the
  // encoding as well.
  ScreenResult answer(const json& screen) {
    test_server().control("POST", "/__test/installations", {{"reset", true}, {"screens", json::array({screen})}});
    return fetch_screen(client_, next_fetch("r1/a", false, 0).path);
  }
  api::Client client_;
};

TEST_F(ScreenFetch, AnswersOfTheServer) {
  ScreenResult r = answer({{"status", 200}, {"png", {320, 200}}, {"frame", "+41"}, {"source", "windows"}});
  ASSERT_TRUE(std::holds_alternative<Picture>(r));
  const Picture& p = std::get<Picture>(r);
  EXPECT_EQ(p.frame, 41u);
  EXPECT_TRUE(p.from_windows);
  // The three values are passed by reference and change only when the picture decodes; the tests
  // for a bad body and for a wide picture check that they stay as they were.
  bool had = false, windows = false;
  std::uint64_t frame = 0;
  const auto image = decode_screen_picture(p, had, windows, frame);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 320u);
  EXPECT_EQ(image->height, 200u);
  EXPECT_TRUE(had && windows);
  EXPECT_EQ(frame, 41u);
  const json seen = test_server().control("GET", "/__test/requests");
  ASSERT_TRUE(seen.is_array() && !seen.empty());
  // The server records the path as it was sent, so this shows that the slash in the id was still
  // %2F when it left the client.
  EXPECT_EQ(seen.back()["raw_path"], "/api/windows-installations/r1%2Fa/screen");

  // No frame is sent here, so the number is 0, and a source other than "windows" leaves
  // from_windows false.
  r = answer({{"status", 200}, {"png", {64, 64}}, {"source", "winpe"}});
  ASSERT_TRUE(std::holds_alternative<Picture>(r));
  EXPECT_EQ(std::get<Picture>(r).frame, 0u);
  EXPECT_FALSE(std::get<Picture>(r).from_windows);

  r = answer({{"status", 304}});
  EXPECT_TRUE(std::holds_alternative<NotModified>(r));
  r = answer({{"status", 204}, {"source", "rebooting"}});
  ASSERT_TRUE(std::holds_alternative<NoPicture>(r));
  EXPECT_TRUE(std::get<NoPicture>(r).rebooting);
  // The source is compared by case, so "Rebooting" is just a missing picture.
  r = answer({{"status", 204}, {"source", "Rebooting"}});
  EXPECT_FALSE(std::get<NoPicture>(r).rebooting);
  // Status 200 alone does not make a picture: the content type is checked as well, and a parameter
  // after it makes the fetch fail.
  r = answer({{"status", 200}, {"content_type", "image/png; q=1"}});
  ASSERT_TRUE(std::holds_alternative<Failed>(r));
  EXPECT_EQ(std::get<Failed>(r).text, "Strežnik ni vrnil slike.");
  r = answer({{"status", 503}});
  ASSERT_TRUE(std::holds_alternative<Failed>(r));
  EXPECT_FALSE(std::get<Failed>(r).text.empty());
}

TEST_F(ScreenFetch, FourMebibytesIsTheLargestPicture) {
  // 4194304 is 4 * 1024 * 1024. The limit itself still passes, and one byte more fails during the
  // fetch, before any decoding.
  ScreenResult r = answer({{"status", 200}, {"size", 4194304}});
  ASSERT_TRUE(std::holds_alternative<Picture>(r));
  EXPECT_EQ(std::get<Picture>(r).bytes.size(), 4194304u);
  bool had = false, windows = false;
  // Starts at 5 and not at 0, so that the check below can tell "left alone" from "set to zero".
  std::uint64_t frame = 5;
  EXPECT_FALSE(decode_screen_picture(std::get<Picture>(r), had, windows, frame));  // not a picture
  EXPECT_FALSE(had);
  EXPECT_EQ(frame, 5u);
  r = answer({{"status", 200}, {"size", 4194305}});
  ASSERT_TRUE(std::holds_alternative<Failed>(r));
  EXPECT_EQ(std::get<Failed>(r).text, "Slika je prevelika.");
}

TEST_F(ScreenFetch, PicturesWiderThan1920AreNeverKept) {
  // The fetch limits bytes, not dimensions, so this picture arrives as a normal answer. The width
  // is refused only on decoding, and its frame number 3 is then not taken over.
  ScreenResult r = answer({{"status", 200}, {"png", {2560, 1440}}, {"frame", 3}});
  ASSERT_TRUE(std::holds_alternative<Picture>(r));
  bool had = false, windows = false;
  std::uint64_t frame = 0;
  EXPECT_FALSE(decode_screen_picture(std::get<Picture>(r), had, windows, frame));
  EXPECT_FALSE(had);
  EXPECT_EQ(frame, 0u);
}

// Makes a PNG of one colour. Only the first byte of each four-byte pixel is set, so a test can
// recognise a decoded picture by pixels[0]. If encoding fails, the test is marked as failed and
// the text is empty.
std::string solid_png(std::uint32_t w, std::uint32_t h, std::uint8_t blue) {
  gfx::Image img;
  img.width = w;
  img.height = h;
  // Widening w first makes the whole product std::size_t, so it is not computed in 32 bits.
  img.pixels.assign(std::size_t{w} * h * 4, 0);
  for (std::size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = blue;
  auto png = gfx::encode_png(img);
  EXPECT_TRUE(png);
  return png ? png.value() : std::string();
}

// A real window that is never shown: the renderer needs a handle to draw to, and the worker needs
// one to post its wakes to. It has to be destroyed on the thread that made it, which holds for a
// local variable in a test.
struct HiddenWindow {
  HWND hwnd = nullptr;
  HiddenWindow() {
    WNDCLASSEXW wc{sizeof wc};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VvLiveScreenTest";
    // More than one test makes this window in the same process. From the second time on,
    // registering fails because the class already exists, and CreateWindowExW uses the class that
    // is there.
    RegisterClassExW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"live", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr, wc.hInstance,
                           nullptr);
  }
  ~HiddenWindow() { DestroyWindow(hwnd); }
};

TEST(LiveScreenPicture, ANewPictureReusesThePixelBufferAndTheBitmap) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Declared before the renderer and the live screen, so it is destroyed after them and the handle
  // stays valid as long as they exist.
  HiddenWindow window;
  auto made = gfx::create_renderer(window.hwnd, 200, 200, 96, false);
  ASSERT_TRUE(made) << made.error().message;
  gfx::Renderer& renderer = made.value();
  LiveScreen live;
  open_live_screen(live, "r1");
  const Clock::time_point now = Clock::now();

  take_picture(live, Picture{solid_png(64, 48, 10), 3, true}, now);
  ASSERT_TRUE(live.picture);
  EXPECT_EQ(live.picture->pixels[0], 10);
  EXPECT_TRUE(live.had_picture && live.from_windows);
  EXPECT_EQ(live.frame, 3u);
  // Kept only to compare addresses after the next picture; equal addresses show that the pixels
  // were not allocated again.
  const std::uint8_t* buffer = live.picture->pixels.data();
  ID2D1Bitmap* first = live_screen_bitmap(live, renderer);
  ASSERT_NE(first, nullptr);
  // Without a new picture in between, a second call returns the same bitmap, so drawing a frame
  // again creates nothing.
  EXPECT_EQ(live_screen_bitmap(live, renderer), first);

  take_picture(live, Picture{solid_png(64, 48, 200), 4, false}, now);
  ASSERT_TRUE(live.picture);
  EXPECT_EQ(live.picture->pixels.data(), buffer);  // decoded into the held buffer
  EXPECT_EQ(live.picture->pixels[0], 200);
  EXPECT_EQ(live.frame, 4u);
  EXPECT_FALSE(live.from_windows);
  EXPECT_EQ(live_screen_bitmap(live, renderer), first);  // same size: only its pixels replaced

  take_picture(live, Picture{solid_png(32, 32, 50), 5, false}, now);
  ID2D1Bitmap* smaller = live_screen_bitmap(live, renderer);
  ASSERT_NE(smaller, nullptr);
  // Another size needs another bitmap. The size is checked and not the address, since a new object
  // may be given the address of one just released.
  EXPECT_EQ(smaller->GetPixelSize().width, 32u);

  // A broken picture leaves none (and no bitmap), keeping what was learnt before it.
  std::string broken = solid_png(64, 48, 1);
  // Changes bits in the middle of the file, so its length and signature stay right and the damage
  // shows only when the picture is decoded.
  broken[broken.size() / 2] ^= 0x55;
  take_picture(live, Picture{broken, 6, true}, now);
  EXPECT_FALSE(live.picture);
  // The number stays at the last picture that decoded, 5, and does not move to 6.
  EXPECT_EQ(live.frame, 5u);
  EXPECT_TRUE(live.had_picture);
  EXPECT_FALSE(live.logged_failure.empty());
  EXPECT_EQ(live_screen_bitmap(live, renderer), nullptr);
}

// Frames of the live view as the window runs them: every ~20 ms for the given
// time, counting the worker's wakes and whether a frame took a change.
struct Frames {
  // Messages taken from the window's queue, each one posted to wake the window for an answer.
  int wakes = 0;
  bool changed = false;
};
// Stands in for the window's message loop. With until_woken the span is only an upper limit: the
// loop ends after the frame that saw the first wake, and that frame still polls, so the answer
// behind the wake has been taken when this returns.
Frames run_frames(LiveScreen& live, const api::Client& client, HWND window, std::chrono::milliseconds span,
                  bool until_woken = false) {
  Frames f;
  const Clock::time_point end = Clock::now() + span;
  while (Clock::now() < end && !(until_woken && f.wakes > 0)) {
    MSG m;
    while (PeekMessageW(&m, window, WM_APP, WM_APP, PM_REMOVE)) ++f.wakes;
    // The |= runs the poll in every frame, even after a change was seen. That matters because the
    // calls also show the worker that the view is still being drawn; without them it stops asking.
    f.changed |= poll_live_screen(live, client, window, Clock::now());
    Sleep(20);
  }
  return f;
}

// Counts the picture requests the server has seen. The tests compare two counts taken around a
// span, so earlier requests do not matter.
std::size_t screen_gets() { return test_server().control("GET", "/__test/installations")["screen_gets"].size(); }

TEST_F(ScreenFetch, RepeatedAnswersNeitherWakeNorChangeTheView) {
  HiddenWindow window;
  // The server holds this reply back for 0.05 s. It stands last in the script and serves every
  // request after the first picture.
  const json not_modified = {{"status", 304}, {"delay", 0.05}};
  test_server().control("POST", "/__test/installations",
                        {{"reset", true}, {"screens", {{{"status", 200}, {"png", {64, 48}}, {"frame", 5}}, not_modified}}});
  LiveScreen live;
  open_live_screen(live, "r1");
  // The ten seconds are only a ceiling for a slow machine; the call returns soon after the first
  // wake.
  Frames f = run_frames(live, client_, window.hwnd, std::chrono::seconds(10), true);
  EXPECT_EQ(f.wakes, 1);
  ASSERT_TRUE(f.changed && live.picture);
  EXPECT_EQ(live.frame, 5u);

  // A 304 after 50 ms: the worker asks again and again, the window sleeps.
  std::size_t before = screen_gets();
  f = run_frames(live, client_, window.hwnd, std::chrono::milliseconds(1500));
  EXPECT_EQ(f.wakes, 0);
  EXPECT_FALSE(f.changed);
  const json gets = test_server().control("GET", "/__test/installations")["screen_gets"];
  // Only 5 requests are demanded, which leaves room for a slow machine. The upper bound is the
  // number of gaps that fit in 1500 ms, plus 3 for requests at the edges of the span.
  EXPECT_GE(gets.size(), before + 5);
  EXPECT_LE(gets.size(), before + 1500 / live_repeat_gap.count() + 3);  // no faster than the gap
  // A 304 brings no new frame number, so every request must go on asking for pictures after frame
  // 5.
  for (std::size_t i = before; i < gets.size(); ++i) EXPECT_EQ(gets[i]["query"], "after=5") << i;
  // The worker notes each confirmation in this atomic value without waking the window, which is
  // how an unchanged picture stays fresh. Both sides are tick counts since the clock's epoch and
  // can be compared directly.
  EXPECT_GT(live.poll->confirmed_at.load(), live.picture_at.time_since_epoch().count());  // the picture stays live
  EXPECT_TRUE(live_picture_fresh(live, Clock::now()));

  // A new picture wakes it at once.
  test_server().control("POST", "/__test/installations",
                        {{"screens", {{{"status", 200}, {"png", {64, 48}}, {"frame", 6}}, not_modified}}});
  f = run_frames(live, client_, window.hwnd, std::chrono::seconds(10), true);
  EXPECT_EQ(f.wakes, 1);
  EXPECT_TRUE(f.changed);
  // The number comes from the new picture, so the requests after it ask for what follows frame 6.
  EXPECT_EQ(live.frame, 6u);

  // A failure wakes it once; the same failure again, every 250 ms, does not.
  test_server().control("POST", "/__test/installations",
                        {{"screens", {{{"status", 200}, {"content_type", "image/gif"}}}}});
  f = run_frames(live, client_, window.hwnd, std::chrono::seconds(10), true);
  EXPECT_EQ(f.wakes, 1);
  // The type image/gif is refused, so a reply with status 200 still counts as a failure here.
  EXPECT_TRUE(live.failed);
  before = screen_gets();
  f = run_frames(live, client_, window.hwnd, std::chrono::milliseconds(1500));
  EXPECT_EQ(f.wakes, 0);
  EXPECT_FALSE(f.changed);
  // At one attempt every 250 ms about six fit in 1500 ms; three are enough to show that the worker
  // goes on trying while the window stays asleep.
  EXPECT_GE(screen_gets(), before + 3);

  // A view not drawn for a while (another page) stops the polling; drawn again, it goes on.
  Sleep(static_cast<DWORD>(std::chrono::milliseconds(live_unseen_after).count()) + 800);
  before = screen_gets();
  Sleep(800);
  // 800 ms would hold three retries of 250 ms, so an unchanged count means the worker has stopped
  // and is not merely between two requests.
  EXPECT_EQ(screen_gets(), before);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, window.hwnd, WM_APP, WM_APP, PM_REMOVE));
  // Long enough for two polls on a loaded machine.
  f = run_frames(live, client_, window.hwnd, std::chrono::milliseconds(2000));
  // Polling has resumed, but the server still gives the same failure, so there is nothing new to
  // show.
  EXPECT_FALSE(f.changed);
  EXPECT_GE(screen_gets(), before + 2);

  // Closed: the worker ends after the request under way.
  close_live_screen(live);
  // Gives the last request time to reach the server and end, so that it falls before the count and
  // not into the quiet span after it.
  Sleep(500);
  before = screen_gets();
  Sleep(800);
  EXPECT_EQ(screen_gets(), before);
}

}  // namespace
}  // namespace vv::windows_installations
