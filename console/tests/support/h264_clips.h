#pragma once
// The H.264 clips that tests/clips/make_test_clips.sh makes at test time in the
// build folder, as lists of access units.
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/utf.h"
#include "main/bench_file.h"

namespace vv::testing_support {

// The clip pattern-W-H.bin: picture n is split in a left and a right half of
// one luma each, chroma neutral; a key frame every 10 pictures.
inline int pattern_luma(int n, int half) {
  const int step = (n * 8) % 200;
  return half == 0 ? 16 + step : 235 - step;
}

inline std::wstring clip_path(const std::string& name) {
  std::string dir = narrow(files::env(L"VV_BINARY_DIR"));
  for (auto& c : dir)
    if (c == '/') c = '\\';
  return widen("Z:" + dir + "\\clips\\" + name);
}

// The clip's bytes (kept alive by the caller) and its access units.
struct Clip {
  std::string bytes;
  std::vector<std::string_view> units;
};

inline Clip read_clip(const std::string& name) {
  Clip clip;
  auto bytes = files::read_all(clip_path(name));
  if (!bytes) return clip;
  clip.bytes = std::move(bytes).value();
  if (auto units = main::split_bench_records(clip.bytes)) clip.units = std::move(*units);
  return clip;
}

}  // namespace vv::testing_support
