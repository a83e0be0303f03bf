/*
 * Reads the sampling rate packed into a configuration's first two bytes and wraps the same bytes
 * in the blob the decoder expects.
 */
#include "sound/audio_config.h"

#include <array>

namespace vv::sound {

std::optional<std::uint32_t> sample_rate_for_index(unsigned index) {
  static constexpr std::array<std::uint32_t, 12> rates = {96000, 88200, 64000, 48000, 44100, 32000,
                                                          24000, 22050, 16000, 12000, 11025, 8000};
  if (index >= rates.size()) return std::nullopt;
  return rates[index];
}

Result<std::uint32_t> config_sample_rate(std::string_view config) {
  if (config.size() < 2) return make_sys_error(e_fail, "no configuration");
  const auto b0 = static_cast<unsigned char>(config[0]), b1 = static_cast<unsigned char>(config[1]);
  // The index straddles both bytes: for 0x11 0x90 it is (1 << 1) | 1 = 3, which is 48000.
  const unsigned index = ((b0 & 7u) << 1) | (b1 >> 7);
  const auto rate = sample_rate_for_index(index);
  if (!rate) return make_sys_error(e_fail, "unknown sample rate");
  return *rate;
}

std::string decoder_user_data(std::string_view config) {
  // The zero bytes at the start also say that the payload is raw AAC.
  std::string blob(12, '\0');
  blob[2] = '\x29';  // profile-level indication
  blob.append(config);
  return blob;
}

}  // namespace vv::sound
