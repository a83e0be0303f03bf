#pragma once
// The AAC clips that tests/clips/make_audio_clips.sh makes at test time in the
// build folder (ADTS streams of a 1 kHz tone), split into raw frames with the
// AudioSpecificConfig their first header describes.
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/h264_clips.h"

namespace vv::testing_support {

struct AacClip {
  std::string bytes;
  std::string config;                   // 2-byte AudioSpecificConfig
  std::vector<std::string_view> frames;  // raw AAC frames, headers removed
};

// Splits an ADTS stream; stops at the first header that does not read.
inline AacClip split_adts(std::string bytes) {
  AacClip clip;
  clip.bytes = std::move(bytes);
  const std::string_view all = clip.bytes;
  std::size_t at = 0;
  while (at + 7 <= all.size()) {
    auto b = [&](std::size_t i) { return static_cast<unsigned char>(all[at + i]); };
    if (b(0) != 0xFF || (b(1) & 0xF0) != 0xF0) break;
    const std::size_t header = (b(1) & 1) ? 7 : 9;
    const std::size_t length = ((b(3) & 3u) << 11) | (b(4) << 3) | (b(5) >> 5);
    if (length < header || at + length > all.size()) break;
    if (clip.config.empty()) {
      const unsigned object = ((b(2) >> 6) & 3u) + 1, index = (b(2) >> 2) & 0xFu,
                     channels = ((b(2) & 1u) << 2) | (b(3) >> 6);
      const unsigned asc = (object << 11) | (index << 7) | (channels << 3);
      clip.config = {static_cast<char>(asc >> 8), static_cast<char>(asc & 0xFF)};
    }
    clip.frames.push_back(all.substr(at + header, length - header));
    at += length;
  }
  return clip;
}

inline AacClip read_aac_clip(const std::string& name) {
  auto bytes = files::read_all(clip_path(name));
  return bytes ? split_adts(std::move(bytes).value()) : AacClip{};
}

// The audio message of kind 12: codec 1, the flags, the data.
inline std::string audio_message(bool configuration, std::string_view data) {
  std::string m = {'\x0c', '\x01', configuration ? '\x01' : '\x00'};
  m.append(data);
  return m;
}

// The frequency in [low, high] (step 1 Hz) with the most power in the samples (Goertzel).
inline double dominant_frequency(const std::vector<double>& samples, double rate, double low, double high) {
  double best = low, best_power = -1;
  for (double f = low; f <= high; f += 1) {
    const double c = 2 * std::cos(2 * 3.14159265358979323846 * f / rate);
    double s1 = 0, s2 = 0;
    for (double x : samples) {
      const double s0 = x + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > best_power) {
      best_power = power;
      best = f;
    }
  }
  return best;
}

}  // namespace vv::testing_support
