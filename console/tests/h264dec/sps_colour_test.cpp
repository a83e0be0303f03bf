// The colour description written into the sequence parameter sets. The
// expected sets of real encoder output come from ffmpeg's h264_metadata
// filter with the same colour fields; the hand-made ones reach the syntax an
// encoder seldom writes (scaling lists, order type 1, field coding, HRD).
#include <gtest/gtest.h>

#include "h264dec/sps_colour.h"

namespace vv::h264dec {
namespace {

// Reads two hex digits per byte, so "0109" gives 0x01 and 0x09. The loop asks for both digits of a
// pair: a lone last digit is dropped, and an empty string gives no bytes. Zero bytes are kept, as
// a std::string carries its length.
std::string bytes(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Each of these three carries its own start code. The sets in the tables don't: they begin at
// their header byte, and unit_with puts 000001 in front of them.
const std::string aud = bytes("0000000109f0");
const std::string pps = bytes("0000000168ee3cb0");
// A three-byte start code, where the delimiter and the picture set have four bytes, so a unit
// mixes both lengths.
const std::string slice = bytes("0000016588840021ff");

// An access unit around one set: delimiter, set, picture set, slice.
std::string unit_with(const std::string& sps) { return aud + bytes("000001") + sps + pps + slice; }

// The new fields shift the bits that follow them, so the 03 bytes that H.264 puts after two zeros
// can't just be copied: they come out before the edit and go back where the new bytes need them.
// The set with HRD and timing has two of them before and one after. The length may change too: the
// set without VUI grows from 9 to 15 bytes, while the last one stays at 25.
TEST(SpsColour, SetsGetTheDescriptionAndKeepTheRest) {
  struct Case {
    const char* name;
    const char* in;
    const char* out;
  } cases[] = {
      // x264, as ffmpeg encodes it
      {"1080p, cropped, emulation bytes", "6742c028da01e0089f97011000000300100000030320f1832a",
       "6742c028da01e0089f97016a0c0c0d4a000003000200000300641e306540"},
      {"baseline 720p", "6742c01fd9005005bb011000000300100000030320f1832480",
       "6742c01fd9005005bb016a0c0c0d4a000003000200000300641e306490"},
      {"BT.709 described", "6764000dacd94141fb016a020202800000030080000019078a14cb",
       "6764000dacd94141fb016a0c0c0d4a000003000200000300641e28532c"},
      {"full range kept", "6764000dacd94141fb016c800000030080000019078a14cb",
       "6764000dacd94141fb016e0c0c0d4a000003000200000300641e28532c"},
      {"interlaced", "6764001eacd940b424d8088000000300800000190f8a14cb",
       "6764001eacd940b424d80b5060606a5000000300100000030321f1429960"},
      {"4:4:4", "67f4000d919b282c12d808800000030080000019078a14cb",
       "67f4000d919b282c12d80b5060606a5000000300100000030320f1429960"},
      {"custom sample aspect", "6764001eacd940a03dbff000700051000003000100000300320f162d96",
       "6764001eacd940a03dbff000700056a0c0c0d4a0000003002000000641e2c5b2c0"},
      {"HRD and timing", "6764001eacd940a02ff9701100000300010000030032606000f424001e84a6c30078b16cb0",
       "6764001eacd940a02ff97016a0c0c0d4a000000300200000064c0c001e848003d094d8600f162d96"},
      // made by hand
      {"no VUI", "6742001fdb014016e4", "6742001fdb014016e9a83030352040"},
      {"scaling lists, order type 1, field coding, full VUI",
       "6764001fad8a38e952413318c6318d0884e574431cae886395d10c72ba218e574431cae886395d10c72ba218e574431d439088a298"
       "0a00b5f97ff00070005eadc00000fa40003a983a3000303a00008499ef7be1ed044232c0",
       "6764001fad8a38e952413318c6318d0884e574431cae886395d10c72ba218e574431cae886395d10c72ba218e574431d439088a298"
       "0a00b5f97ff00070005eb060606a5000003e90000ea60e8c000c0e800021267bdef87b41108cb0"},
      {"4:4:4 with separate planes and twelve lists",
       "67f4001f93a228e3a54904cc6318c63009cae886395d10c72ba218e574431cae886395d10c72ba218e574431cae8863ed80a00b7"
       "60203682211960",
       "67f4001f93a228e3a54904cc6318c63009cae886395d10c72ba218e574431cae886395d10c72ba218e574431cae8863ed80a00b7"
       "602d418181a906d044232c"},
      {"another description", "674d001fed80a00b74d4040406dc000003000400000300ca10",
       "674d001fed80a00b74d418181a94000003000400000300ca10"},
  };
  for (const Case& c : cases) {
    const auto out = with_plain_colour(unit_with(bytes(c.in)));
    // ASSERT leaves the test here, so an empty result is never dereferenced below; the cases after
    // a failed one don't run.
    ASSERT_TRUE(out) << c.name;
    // Whole units are compared, so a changed delimiter, picture set or slice fails the case as
    // well.
    EXPECT_EQ(*out, unit_with(bytes(c.out))) << c.name;
  }
}

// The answer for such a unit is an empty result, not an unchanged copy. Sets that can't be read to
// their end count here too. The set after the slice is the one without VUI that the table above
// sees rewritten, so only its place makes the difference.
TEST(SpsColour, UnitsWithNothingToChangeStayAsTheyAre) {
  struct Case {
    const char* name;
    // Holds a whole unit, not just a set, since some cases have no set or put it elsewhere.
    std::string unit;
  } cases[] = {
      {"no set", aud + pps + slice},
      {"already plain", unit_with(bytes("6764001facdb014016e9a83030352040"))},
      {"cut short", unit_with(bytes("6764001facdb0140"))},
      {"no stop bit", unit_with(bytes("6742001f00"))},
      {"bits after a set without VUI", unit_with(bytes("6742001fdb014016e5"))},
      {"set after the first slice", aud + slice + bytes("000001") + bytes("6742001fdb014016e4")},
      {"order type 3", unit_with(bytes("6742001fc9"))},
      {"empty", ""},
      {"start code only", bytes("000001")},
  };
  for (const Case& c : cases) EXPECT_FALSE(with_plain_colour(c.unit)) << c.name;
}

TEST(SpsColour, EverySetBeforeTheSliceIsRewrittenAndTheBytesAroundKept) {
  // Two sets (one with a reference level in its header), trailing zeros after
  // each, a three-byte start code: all but the sets' payloads stays.
  const std::string in = aud + bytes("000001") + bytes("6742001fdb014016e4") + bytes("0000") + bytes("00000001") +
                         bytes("2742001fdb014016e4") + bytes("00") + pps + slice;
  // Each set grows by 6 bytes, so the second one starts 6 bytes later than in the input. The zeros
  // between a set and the next start code must stay outside the rewritten payload.
  const std::string out = aud + bytes("000001") + bytes("6742001fdb014016e9a83030352040") + bytes("0000") +
                          bytes("00000001") + bytes("2742001fdb014016e9a83030352040") + bytes("00") + pps + slice;
  const auto got = with_plain_colour(in);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, out);
  // Holds only if the first pass changed both sets: one left over would give a result again.
  EXPECT_FALSE(with_plain_colour(*got)) << "a second pass finds nothing to do";
}

}  // namespace
}  // namespace vv::h264dec
