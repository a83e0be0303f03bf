// The system's H.264 decoder on clips made at test time: picture count, size
// and the luma of the known pattern, on the processor path and on the path the
// decoder chooses itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/test_helpers.h"
#include "h264dec/h264dec.h"
#include "support/h264_clips.h"

namespace vv::h264dec {
namespace {

using testing_support::pattern_luma;

struct ForceProcessor {
  ForceProcessor() { test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", L""); }
  ~ForceProcessor() { test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", nullptr); }
};

int luma_at(const Nv12Frame& f, std::uint64_t x, std::uint64_t y) { return f.luma[y * f.width + x]; }

// Decodes every unit; checks each picture against the pattern; returns the count.
int decode_pattern(Decoder& d, const testing_support::Clip& clip, std::uint64_t w, std::uint64_t h) {
  Nv12Frame frame;
  int pictures = 0;
  for (std::string_view unit : clip.units) {
    auto got = decode(d, unit, frame);
    EXPECT_TRUE(got) << (got ? "" : got.error().message);
    if (!got || !*got) continue;
    EXPECT_EQ(frame.width, w);
    EXPECT_EQ(frame.height, h);
    EXPECT_EQ(frame.luma.size(), w * h);
    EXPECT_EQ(frame.chroma.size(), w * h / 2);
    if (frame.width != w || frame.height != h) return pictures;
    for (const auto& [x, half] : {std::pair{std::uint64_t{4}, 0}, {w / 4, 0}, {w - 4, 1}, {w * 3 / 4, 1}})
      for (std::uint64_t y : {std::uint64_t{0}, h / 2, h - 1})
        EXPECT_NEAR(luma_at(frame, x, y), pattern_luma(pictures, half), 2) << "picture " << pictures << " x " << x;
    EXPECT_NEAR(frame.chroma[frame.chroma.size() / 2], 128, 2);
    // The picture names its own access unit, and the ones after it are held.
    EXPECT_EQ(d.picture_unit, std::optional<std::uint64_t>(pictures));
    EXPECT_EQ(held_pictures(d), d.units_in - static_cast<std::uint64_t>(pictures) - 1);
    ++pictures;
  }
  return pictures;
}

// Decoders may hold pictures back (Wine's GStreamer decoder keeps one per
// extra decoding thread), so a clip gives at least this many, in order.
int fewest_pictures(std::size_t units) { return static_cast<int>(units) - 16; }

class RealDecoder : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    reset_process_flags_for_tests();
    log_mark = test::read_log().size();
  }
  std::size_t log_mark = 0;
};

TEST_F(RealDecoder, ProcessorPathDecodesThePattern) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  ForceProcessor force;
  auto d = create_decoder();
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_FALSE(d->hardware());
  EXPECT_GE(decode_pattern(*d, clip, 320, 240), fewest_pictures(30));
  EXPECT_EQ(d->next_time, 30 * 41667);
  EXPECT_EQ(d->units_in, 30u);
}

TEST_F(RealDecoder, VisibleSizeIsTheCodedPictureCut) {
  // 330 x 186 is coded as 336 x 192: the aperture gives the visible picture.
  const auto clip = testing_support::read_clip("pattern-330-186.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  ForceProcessor force;
  auto d = create_decoder();
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_GE(decode_pattern(*d, clip, 330, 186), fewest_pictures(30));
  EXPECT_GE(d->stride, 330u);
}

TEST_F(RealDecoder, ChosenPathDecodesAndNamesItsModeOnce) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  for (int round = 0; round < 2; ++round) {
    auto d = create_decoder();
    ASSERT_TRUE(d) << d.error().message;
    EXPECT_GE(decode_pattern(*d, clip, 320, 240), fewest_pictures(30));
  }
  const std::string log = test::read_log().substr(log_mark);
  const auto count = [&](const std::string& s) {
    std::size_t n = 0;
    for (std::size_t at = log.find(s); at != std::string::npos; at = log.find(s, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("dekodiranje s procesorjem (kartica: ") + count("dekodiranje na grafični kartici (DXVA)"), 1u);
}

// The visible planes row by row, packed or lent alike.
std::vector<std::uint8_t> planes(const Nv12Frame& f) {
  std::vector<std::uint8_t> out;
  for (std::uint64_t r = 0; r < f.height; ++r) out.insert(out.end(), luma_row(f, r), luma_row(f, r) + f.width);
  for (std::uint64_t r = 0; r < f.height / 2; ++r)
    out.insert(out.end(), chroma_row(f, r), chroma_row(f, r) + f.width);
  return out;
}

// Lent pictures are the copied ones byte for byte; a lent picture held by the
// window stays as it was while the decoder goes on into other buffers, and
// the buffer comes back when its frame is decoded into again, so a session
// runs on a few buffers and never shows a picture overwritten under it.
TEST_F(RealDecoder, LentPicturesEqualCopiesAndStayWhileHeld) {
  const auto clip = testing_support::read_clip("pattern-330-186.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  ForceProcessor force;
  auto copying = create_decoder();
  auto lending = create_decoder();
  ASSERT_TRUE(copying && lending);
  lending->lend = true;
  Nv12Frame copied, held, next;
  std::vector<std::uint8_t> held_planes;
  int pictures = 0;
  for (std::size_t i = 0; i < clip.units.size(); ++i) {
    auto a = decode(*copying, clip.units[i], copied);
    // Even units into one frame, odd ones into the other: each call gives back
    // the buffer the frame held, as the session's spare does.
    Nv12Frame& into = i % 2 ? next : held;
    auto b = decode(*lending, clip.units[i], into);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(*a, *b);
    if (!*b) continue;
    ++pictures;
    EXPECT_TRUE(into.lent);
    EXPECT_EQ(into.width, 330u & ~1u);
    EXPECT_EQ(into.height, 186u);
    EXPECT_EQ(planes(into), planes(copied)) << "unit " << i;
    if (&into == &next && !held_planes.empty()) {
      EXPECT_EQ(planes(held), held_planes) << "held picture changed";
    }
    if (&into == &held) held_planes = planes(held);
  }
  EXPECT_GE(pictures, fewest_pictures(30));
  EXPECT_LE(lending->buffers_made, 4u);
  // A call that gives no picture leaves the frame's picture as it was.
  const std::vector<std::uint8_t> before = planes(held);
  auto none = decode(*lending, std::string(5000, '\xA5'), held);
  if (none && !*none) {
    EXPECT_EQ(planes(held), before);
  }
}

// The window drops a frame it has shown when the session already has a spare
// one: its buffer still goes back to the decoder, so a session does not
// allocate (and fault in) a new picture buffer for most pictures. Buffers
// outliving their decoder are simply freed.
TEST_F(RealDecoder, DroppedLentFramesGiveTheirBuffersBack) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  ForceProcessor force;
  auto d = create_decoder();
  ASSERT_TRUE(d) << d.error().message;
  d->lend = true;
  Nv12Frame shown;
  int pictures = 0;
  for (const auto& unit : clip.units) {
    Nv12Frame fresh;  // never a frame that held a picture before
    auto got = decode(*d, unit, fresh);
    ASSERT_TRUE(got) << got.error().message;
    if (!*got) continue;
    ++pictures;
    ASSERT_TRUE(fresh.lent);
    shown = std::move(fresh);  // the one shown before is dropped here
  }
  EXPECT_GE(pictures, fewest_pictures(30));
  EXPECT_LE(d->buffers_made, 4u);  // the start may need one more
  d.value() = {};  // the decoder goes first; the shown frame's buffer is freed with it
  EXPECT_EQ(planes(shown).size(), 320u * 240u * 3u / 2u);
}

TEST_F(RealDecoder, DamagedUnitGivesNoPictureAndTheNextKeyFrameRecovers) {
  const auto clip = testing_support::read_clip("pattern-320-240.bin");
  ASSERT_EQ(clip.units.size(), 30u);
  ForceProcessor force;
  auto d = create_decoder();
  ASSERT_TRUE(d) << d.error().message;
  Nv12Frame frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(decode(*d, clip.units[i], frame));
  // A slice cut in the middle, and bytes that are no H.264 at all.
  const std::string cut(clip.units[3].substr(0, clip.units[3].size() / 2));
  const std::string noise(5000, '\xA5');
  for (const std::string& bad : {cut, noise}) {
    auto got = decode(*d, bad, frame);
    if (!got) {
      // The caller drops a failed decoder and makes a new one on the next key frame.
      d = create_decoder();
      ASSERT_TRUE(d) << d.error().message;
    }
  }
  // Picture 10 is a key frame: from it on whole pattern pictures come out
  // again (left and right luma always add up to 251).
  int good = 0;
  for (std::size_t i = 10; i < 30; ++i) {
    auto got = decode(*d, clip.units[i], frame);
    ASSERT_TRUE(got) << got.error().message;
    if (*got && frame.width == 320 && std::abs(luma_at(frame, 4, 4) + luma_at(frame, 316, 236) - 251) <= 4 &&
        luma_at(frame, 4, 4) == luma_at(frame, 150, 230))
      ++good;
  }
  EXPECT_GE(good, fewest_pictures(20));
}

TEST_F(RealDecoder, SamplesComeOutAsEncoded) {
  // An HD stream without a colour description: a decoder must not convert its
  // samples to another matrix or chroma siting, as the picture is drawn with
  // BT.709 from them. The quarters' (Y, Cb, Cr) as the clip was encoded:
  const int quarters[4][3] = {{79, 109, 212}, {144, 88, 63}, {75, 201, 108}, {190, 47, 149}};
  const auto clip = testing_support::read_clip("quarters-1280-720.bin");
  ASSERT_EQ(clip.units.size(), 12u);
  ForceProcessor force;
  auto d = create_decoder();
  ASSERT_TRUE(d) << d.error().message;
  Nv12Frame frame;
  bool any = false;
  for (std::string_view unit : clip.units) {
    auto got = decode(*d, unit, frame);
    ASSERT_TRUE(got) << got.error().message;
    any = any || *got;
  }
  ASSERT_TRUE(any);
  ASSERT_EQ(frame.width, 1280u);
  ASSERT_EQ(frame.height, 720u);
  const std::uint64_t xs[2] = {320, 960}, ys[2] = {180, 540};
  for (int q = 0; q < 4; ++q) {
    const std::uint64_t x = xs[q % 2], y = ys[q / 2];
    const std::uint8_t* uv = chroma_row(frame, y / 2) + (x & ~std::uint64_t{1});
    EXPECT_NEAR(luma_row(frame, y)[x], quarters[q][0], 2) << "quarter " << q;
    EXPECT_NEAR(uv[0], quarters[q][1], 2) << "quarter " << q;
    EXPECT_NEAR(uv[1], quarters[q][2], 2) << "quarter " << q;
  }
}

}  // namespace
}  // namespace vv::h264dec
