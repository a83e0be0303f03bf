// The decoding loop and the choice of path against a scripted transform: the
// 64-pass bound, stream changes, need-more-input, the stride and buffer guard,
// and the latch that turns later decoders to the processor.
#include <gtest/gtest.h>

#include "gfx/test_helpers.h"
#include "h264dec/fake_transform.h"
#include "h264dec/h264dec.h"

namespace vv::h264dec {
namespace {

using test_fake::FakeTransform;
using test_fake::Script;
using test_fake::Step;

// Read by make_fake when a decoder is created, so it must be filled before create_decoder.
Script g_script;
// Valid only while that decoder lives; its counts start anew with each decoder made.
FakeTransform* g_fake = nullptr;  // the last one made; owned by its decoder

Result<ComPtr<IMFTransform>> make_fake() {
  ComPtr<IMFAttributes> attributes;
  const HRESULT hr = mf_api().create_attributes(&attributes, 4);
  if (FAILED(hr)) return make_sys_error(static_cast<std::uint32_t>(hr), "attributes");
  ComPtr<IMFTransform> t;
  g_fake = new FakeTransform(g_script, attributes.Get());
  // Attach adds no reference: the one from new passes to the ComPtr, and g_fake stays a plain
  // observer.
  t.Attach(g_fake);
  return t;
}

// Stands in for a system where the decoder class is not registered.
Result<ComPtr<IMFTransform>> refuse() { return make_sys_error(0x80040154, "no class"); }

// Puts the process-wide state back before each test: the latch, the script and the transform
// factory. Tests that need a special script pass it to make, which stores it before creating the
// decoder.
class DecodeLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    ASSERT_TRUE(start_media_foundation());
    reset_process_flags_for_tests();
    g_script = Script{};
    g_fake = nullptr;
    set_transform_factory_for_tests(make_fake);
    // Taken last, so lines written during the set-up are not counted by occurrences.
    log_mark = test::read_log().size();
  }
  void TearDown() override {
    set_transform_factory_for_tests(nullptr);
    // The environment belongs to the whole process; a variable left behind would force later tests
    // to the processor.
    test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", nullptr);
  }
  // A failed creation is recorded as a test failure and gives an empty decoder, so tests that
  // expect the failure call create_decoder themselves.
  Decoder make(const Script& script) {
    g_script = script;
    auto d = create_decoder();
    EXPECT_TRUE(d) << (d ? "" : d.error().message);
    return d ? std::move(d).value() : Decoder{};
  }
  // Lines of this test only: the log is shared by the whole program.
  std::size_t occurrences(const std::string& text) const {
    const std::string log = test::read_log().substr(log_mark);
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
  }
  std::size_t log_mark = 0;
};

// The fake offers YUY2 first and NV12 second; one set_output_type call shows that the first was
// passed over without being tried. The buffer size follows the coded picture, not the visible one:
// 1376 x 768 x 3 / 2 = 1585152 bytes.
TEST_F(DecodeLoop, PicksTheNv12TypeAndReadsItsShape) {
  Script s;
  s.shapes = {{1376, 768, -1376, std::pair{1366, 767}}};
  Decoder d = make(s);
  EXPECT_EQ(g_fake->counts.set_output_type, 1);
  EXPECT_EQ(g_fake->counts.start_of_stream, 1);
  EXPECT_EQ(d.frame_width, 1376u);
  EXPECT_EQ(d.frame_height, 768u);
  EXPECT_EQ(d.stride, 1376u);  // bottom-up stride replaced by the width
  EXPECT_EQ(d.visible_width, 1366u);
  EXPECT_EQ(d.visible_height, 767u);
  EXPECT_EQ(d.output_buffer_size, 1376u * 768 * 3 / 2);
}

// The first type is set at creation and the second after the change, hence 2. The three passes are
// the change, the picture and the request for more input. Rows are 1376 bytes apart in the buffer
// but 1366 in the frame, so the sizes and last bytes also check the packing.
TEST_F(DecodeLoop, StreamChangeChoosesTheTypeAgainWithinTheCall) {
  Script s;
  s.shapes = {{64, 32}, {1366, 767, 1376, std::nullopt}};
  s.steps = {Step::StreamChange, Step::Picture, Step::NeedMore};
  s.luma = 77;
  Decoder d = make(s);
  Nv12Frame f;
  auto got = decode(d, "\0\0\0\1\x65", f);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_TRUE(*got);
  EXPECT_EQ(g_fake->counts.set_output_type, 2);
  EXPECT_EQ(g_fake->counts.process_output, 3);
  EXPECT_EQ(f.width, 1366u);
  EXPECT_EQ(f.height, 766u);  // 767 rounded down to even
  EXPECT_EQ(f.luma.size(), 1366u * 766);
  EXPECT_EQ(f.luma.back(), 77);
  EXPECT_EQ(f.chroma.back(), 128);
}

// Reaching the bound is no error: the call succeeds without a picture. Each pass sets the type
// again, so 64 passes and the one at creation make 65.
TEST_F(DecodeLoop, EndlessStreamChangesStopAfter64Passes) {
  Script s;
  s.always_stream_change = true;
  Decoder d = make(s);
  Nv12Frame f;
  auto got = decode(d, "x", f);
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_FALSE(*got);
  EXPECT_EQ(g_fake->counts.process_output, 64);
  EXPECT_EQ(g_fake->counts.set_output_type, 65);
}

// An empty script answers each pass with a request for input. The stamps are 0, 41667 and 83334,
// and next_time ends at 125001, although no picture came out.
TEST_F(DecodeLoop, NeedMoreInputEndsTheCallAndTimeStillAdvances) {
  Decoder d = make(Script{});
  Nv12Frame f;
  for (int i = 0; i < 3; ++i) {
    auto got = decode(d, "x", f);
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
    EXPECT_EQ(g_fake->counts.last_input_time, i * 41667);
  }
  EXPECT_EQ(d.next_time, 3 * 41667);
  EXPECT_EQ(g_fake->counts.process_output, 3);
  EXPECT_EQ(f.width, 0u);
}

// The empty success writes no picture and must not end the loop; the call goes on through both
// pictures to the fourth pass.
TEST_F(DecodeLoop, SeveralPicturesLeaveTheLastAndEmptyPassesContinue) {
  Script s;
  s.steps = {Step::EmptySuccess, Step::Picture, Step::Picture, Step::NeedMore};
  Decoder d = make(s);
  Nv12Frame f;
  auto got = decode(d, "x", f);
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got);
  EXPECT_EQ(g_fake->counts.process_output, 4);
}

// With a transform that brings its own samples the decoder allocates none, so output_sample stays
// null.
TEST_F(DecodeLoop, TransformSamplesAreUsedWhenItProvidesThem) {
  Script s;
  s.provides_samples = true;
  s.steps = {Step::Picture, Step::NeedMore};
  Decoder d = make(s);
  EXPECT_TRUE(d.provides_samples);
  Nv12Frame f;
  auto got = decode(d, "x", f);
  ASSERT_TRUE(got);
  EXPECT_TRUE(*got);
  EXPECT_FALSE(d.output_sample);
  EXPECT_EQ(f.width, 64u);
}

// A 64 x 32 picture needs 3072 bytes and the first case delivers 3071. In the second, rows of 16
// bytes cannot hold 64 pixels. Both calls succeed without a picture and leave the frame untouched.
TEST_F(DecodeLoop, ShortBufferOrNarrowStrideGivesNoPicture) {
  struct Case {
    test_fake::OutputShape shape;
    std::uint32_t short_by;
  } cases[] = {
      {{64, 32}, 1},                             // one byte short of a picture
      {{64, 32, 16, std::nullopt}, 0},           // stride narrower than the picture
  };
  for (const Case& c : cases) {
    Script s;
    s.shapes = {c.shape};
    s.short_by = c.short_by;
    s.steps = {Step::Picture, Step::NeedMore};
    Decoder d = make(s);
    Nv12Frame f;
    auto got = decode(d, "x", f);
    ASSERT_TRUE(got) << got.error().message;
    EXPECT_FALSE(*got);
    EXPECT_EQ(f.width, 0u);
  }
}

// The latch is for failures of the graphics card; here the error only reaches the caller.
TEST_F(DecodeLoop, ProcessorDecoderFailureDoesNotLatch) {
  Script s;
  s.steps = {Step::Fail};
  Decoder d = make(s);
  ASSERT_FALSE(d.hardware());
  Nv12Frame f;
  EXPECT_FALSE(decode(d, "x", f));
  EXPECT_FALSE(processor_only.load());
}

// Each round makes a new fake, so manager_null is 1 both times, while the log line appears once
// for the two decoders.
TEST_F(DecodeLoop, NotD3dAwareGoesToTheProcessorAndSaysSoOnce) {
  for (int i = 0; i < 2; ++i) {
    Decoder d = make(Script{});
    EXPECT_FALSE(d.hardware());
    EXPECT_EQ(g_fake->counts.manager_null, 1);
  }
  EXPECT_EQ(occurrences("dekodiranje s procesorjem (kartica: dekodirnik ne podpira D3D11)"), 1u);
}

// The script is D3D-aware, so only the variable keeps this decoder off the card. Both manager
// counts stay 0: the transform is not even asked.
TEST_F(DecodeLoop, EnvironmentForcesTheProcessorEvenWhenEmpty) {
  test::set_env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", L"");
  Script s;
  s.d3d_aware = true;
  Decoder d = make(s);
  EXPECT_FALSE(d.hardware());
  EXPECT_EQ(g_fake->counts.manager_set, 0);
  EXPECT_EQ(g_fake->counts.manager_null, 0);
}

TEST_F(DecodeLoop, GraphicsCardFailureLatchesLaterDecodersToTheProcessor) {
  Script s;
  s.d3d_aware = true;
  s.steps = {Step::Fail};
  Decoder d = make(s);
  // Without a video device the decoder is already on the processor and there is no card failure to
  // provoke.
  if (!d.hardware()) GTEST_SKIP() << "no Direct3D video device here: " << test::read_log();
  EXPECT_EQ(g_fake->counts.manager_set, 1);
  Nv12Frame f;
  EXPECT_FALSE(decode(d, "x", f));
  EXPECT_TRUE(processor_only.load());
  EXPECT_EQ(occurrences("graphics card failed, switching to the processor"), 1u);

  // The same script again: only the latch can now keep the manager from being set.
  Decoder later = make(s);
  EXPECT_FALSE(later.hardware());
  EXPECT_EQ(g_fake->counts.manager_set, 0);
}

// A refused input type is returned as the creation's error, with its code kept, and does not set
// the latch. It calls create_decoder directly because make would count the expected failure
// against the test.
TEST_F(DecodeLoop, FailureAfterTheCardWasAttachedFailsTheCreation) {
  Script s;
  s.d3d_aware = true;
  s.set_input_result = MF_E_INVALIDMEDIATYPE;
  g_script = s;
  auto d = create_decoder();
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().sys_code, static_cast<std::uint32_t>(MF_E_INVALIDMEDIATYPE));
  EXPECT_FALSE(processor_only.load());
}

// The factory's own code must come through unchanged.
TEST_F(DecodeLoop, MissingDecoderClassIsACreationFailure) {
  set_transform_factory_for_tests(refuse);
  auto d = create_decoder();
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error().sys_code, 0x80040154u);
}

}  // namespace
}  // namespace vv::h264dec
