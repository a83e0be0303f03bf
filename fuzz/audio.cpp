// The sound and voice data an agent sends: the AudioSpecificConfig of a sound
// configuration and the customer's μ-law voice.
#include <string>

#include "fuzz_input.h"
#include "sound/audio_config.h"
#include "voice/mulaw.h"

using namespace vv;

// The same bytes serve as a sound configuration and as μ-law voice, since both readers must cope
// with any input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view m = fuzz::as_text(data, size);
  if (auto rate = sound::config_sample_rate(m)) {
    fuzz::require(*rate >= 8000 && *rate <= 96000, "a known rate");
    fuzz::require(sound::frame_duration(*rate) > 0, "a frame takes time");
  }
  const std::string blob = sound::decoder_user_data(m);
  // The configuration must follow the 12 leading bytes unchanged, even when no sample rate could
  // be read from it.
  fuzz::require(blob.size() == 12 + size && blob.substr(12) == m, "the configuration follows the wave info");
  const std::string pcm = voice::expand_mulaw_block(m);
  fuzz::require(pcm.size() == 2 * size, "two bytes a sample");
  for (std::size_t i = 0; i < size; ++i) {
    // Puts a little-endian sample together. The casts to unsigned keep a low byte of 0x80 or more
    // from spreading its sign: 0x84, 0x82 gives 0x8284, which is -32124.
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[2 * i]) |
                                             (static_cast<std::uint8_t>(pcm[2 * i + 1]) << 8));
    // μ-law has two codes for zero, 0x7F and 0xFF, and the encoder can return only one of them, so
    // both are exempt from the round trip.
    fuzz::require(voice::encode_mulaw(v) == data[i] || (data[i] & 0x7F) == 0x7F, "a level encodes to its own byte");
  }
  return 0;
}
