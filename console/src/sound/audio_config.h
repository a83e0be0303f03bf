#pragma once
// The agent's sound messages as the player reads them: the codec and flag
// bytes, the MPEG-4 AudioSpecificConfig's sampling rate and the decoder's
// configuration blob. Pure: no system headers.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vv::sound {

inline constexpr std::uint8_t codec_aac = 1;
inline constexpr std::uint8_t flag_configuration = 0x01;
inline constexpr std::uint32_t e_fail = 0x80004005;  // E_FAIL

// One audio message after its kind byte: codec at 1, flags at 2, data from 3.
struct AudioMessage {
  std::uint8_t codec = 0;
  std::uint8_t flags = 0;
  std::string_view data;  // the AudioSpecificConfig, or one raw AAC frame
  bool configuration() const { return (flags & flag_configuration) != 0; }
};

// The MPEG-4 Audio table; none for the indexes 12 to 15.
std::optional<std::uint32_t> sample_rate_for_index(unsigned index);

// The rate of a configuration: the 4 bits after the 5-bit object type. Fails
// with "no configuration" under 2 bytes and "unknown sample rate" for an index
// of 12 or more (E_FAIL). Neither the object type nor the channels are read.
Result<std::uint32_t> config_sample_rate(std::string_view config);

// MF_MT_USER_DATA of the decoder's input type: what follows WAVEFORMATEX in
// HEAACWAVEINFO (raw payload, profile-level 0x29), then the configuration.
std::string decoder_user_data(std::string_view config);

// One AAC frame of 1,024 samples in units of 100 ns (integer division).
constexpr std::int64_t frame_duration(std::uint32_t sample_rate) {
  return sample_rate == 0 ? 0 : 10'240'000'000LL / sample_rate;
}

// Whether the audio-frames line is due before the counter is raised: at the
// 1st, 201st, 401st … frame.
constexpr bool frames_line_due(std::uint64_t counted_before) { return counted_before % 200 == 0; }

}  // namespace vv::sound
