// The customer-sound path's cost: one minute of 48 kHz stereo AAC through the
// player (the system's AAC decoder, the queue and its half-second rule).
// First all at once into a device that finishes every block at once: the CPU
// time per minute of sound. Then at the stream's own pace, into that stand-in
// and into the default wave-out device (the second adds the system's own
// audio threads): the CPU share during playback and the latency from a
// frame's arrival to its PCM being written to the device.
// Usage: bench_sound CLIP.aac
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "sound/sound.h"
#include "support/audio_clips.h"

namespace {

using namespace vv;

// Counts and times what reaches the device; finishes blocks at once unless it
// wraps the real device.
struct Writes {
  std::vector<double> at_ms;         // when each block was written
  std::vector<std::uint64_t> total;  // bytes written up to and including it
  std::uint64_t bytes = 0;
  int resets = 0;  // backlogs dropped
};

class TimedDevice final : public sound::WaveOutDevice {
 public:
  TimedDevice(std::unique_ptr<sound::WaveOutDevice> real, Writes& w) : real_(std::move(real)), w_(w) {}
  bool prepare(WAVEHDR& h) override { return real_ ? real_->prepare(h) : true; }
  bool write(WAVEHDR& h) override {
    const bool ok = real_ ? real_->write(h) : true;
    if (!real_) h.dwFlags |= WHDR_DONE;
    if (ok) {
      w_.bytes += h.dwBufferLength;
      w_.at_ms.push_back(bench::wall_ms());
      w_.total.push_back(w_.bytes);
    }
    return ok;
  }
  void unprepare(WAVEHDR& h) override {
    if (real_) real_->unprepare(h);
  }
  void reset() override {
    ++w_.resets;
    if (real_) real_->reset();
  }

 private:
  std::unique_ptr<sound::WaveOutDevice> real_;
  Writes& w_;
};

// Sleeps until the wall clock reaches due (milliseconds).
void wait_until_ms(double due) {
  while (bench::wall_ms() < due) Sleep(static_cast<DWORD>(std::max(1.0, due - bench::wall_ms() - 0.5)));
}

class On final : public sound::AudioSession {
 public:
  bool sound_on() const override { return true; }
  void sound_failed() override {}
};

struct Run {
  double cpu_ms = 0, wall_ms = 0;
  std::vector<double> arrival_ms;
  Writes writes;
  bool real_device = false;
  bool ok = false;
};

Run play(const testing_support::AacClip& clip, bool paced, bool try_device) {
  Run run;
  sound::AudioSlot slot;
  slot.open_device = [&](const WAVEFORMATEX& f) -> Result<std::unique_ptr<sound::WaveOutDevice>> {
    std::unique_ptr<sound::WaveOutDevice> real;
    if (try_device) {
      auto opened = sound::open_system_wave_out(f);
      if (opened) real = std::move(opened).value();
    }
    run.real_device = real != nullptr;
    return std::unique_ptr<sound::WaveOutDevice>(std::make_unique<TimedDevice>(std::move(real), run.writes));
  };
  On session;
  const double cpu0 = bench::process_cpu_ms(), wall0 = bench::wall_ms();
  sound::handle_audio(slot, session, sound::AudioMessage{sound::codec_aac, sound::flag_configuration, clip.config});
  if (!slot.player) return run;
  const double frame_ms = 1024.0 * 1000.0 / slot.player->sample_rate;
  const double start = bench::wall_ms();
  for (std::size_t i = 0; i < clip.frames.size(); ++i) {
    if (paced) wait_until_ms(start + static_cast<double>(i) * frame_ms);
    run.arrival_ms.push_back(bench::wall_ms());
    sound::handle_audio(slot, session, sound::AudioMessage{sound::codec_aac, 0, clip.frames[i]});
    if (!slot.player) return run;
  }
  run.cpu_ms = bench::process_cpu_ms() - cpu0;
  run.wall_ms = bench::wall_ms() - wall0;
  run.ok = true;
  return run;
}

// For every frame: the time from its arrival until the device had been given
// PCM up to that frame's end. The decoder's priming is the constant gap
// between samples in and samples out at the end of the stream.
void print_latency(const Run& run, std::uint32_t bytes_per_frame) {
  const std::uint64_t in_bytes = run.arrival_ms.size() * std::uint64_t{bytes_per_frame};
  const std::uint64_t out_bytes = run.writes.bytes;
  const std::uint64_t gap = in_bytes > out_bytes ? in_bytes - out_bytes : 0;
  std::vector<double> lat;
  std::size_t w = 0;
  for (std::size_t i = 0; i < run.arrival_ms.size(); ++i) {
    const std::uint64_t need = (i + 1) * std::uint64_t{bytes_per_frame};
    if (need <= gap) continue;
    while (w < run.writes.total.size() && run.writes.total[w] < need - gap) ++w;
    if (w == run.writes.total.size()) break;
    lat.push_back(run.writes.at_ms[w] - run.arrival_ms[i]);
  }
  if (lat.empty()) return;
  std::sort(lat.begin(), lat.end());
  double sum = 0;
  for (double v : lat) sum += v;
  std::printf("  arrival to waveOut: mean %.2f ms, p99 %.2f ms, max %.2f ms over %zu frames "
              "(decoder holds back %llu bytes = %.1f ms)\n",
              sum / lat.size(), lat[lat.size() * 99 / 100], lat.back(), lat.size(),
              static_cast<unsigned long long>(gap), gap * 1000.0 / (bytes_per_frame * 48000.0 / 1024));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::printf("usage: bench_sound CLIP.aac\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  auto bytes = files::read_all(argv[1]);
  if (!bytes) {
    std::printf("clip: %s\n", bytes.error().message.c_str());
    return 1;
  }
  const auto clip = testing_support::split_adts(std::move(bytes).value());
  const double seconds = clip.frames.size() * 1024.0 / 48000.0;
  std::printf("clip: %zu AAC frames, %.1f s\n", clip.frames.size(), seconds);

  const Run burst = play(clip, false, false);
  if (!burst.ok) {
    std::printf("the player could not start or failed\n");
    return 1;
  }
  std::printf("console, all at once: %.0f ms CPU for %.1f s of sound (%.3f %% of one core over the stream's time), "
              "%.0f ms wall, %llu PCM bytes\n",
              burst.cpu_ms, seconds, burst.cpu_ms / (seconds * 10), burst.wall_ms,
              static_cast<unsigned long long>(burst.writes.bytes));

  // The anchor of the paced runs: the same pacing with nothing handed on.
  {
    const double cpu0 = bench::process_cpu_ms(), start = bench::wall_ms();
    for (std::size_t i = 0; i < clip.frames.size(); ++i) wait_until_ms(start + static_cast<double>(i) * 1024.0 * 1000.0 / 48000.0);
    const double cpu = bench::process_cpu_ms() - cpu0, wall = bench::wall_ms() - start;
    std::printf("empty loop at the stream's pace: %.0f ms CPU in %.1f s (%.3f %% of one core)\n", cpu, wall / 1000,
                cpu / wall * 100);
  }
  for (bool device : {false, true}) {
    const Run paced = play(clip, true, device);
    if (!paced.ok) {
      std::printf("the paced run failed\n");
      return 1;
    }
    std::printf("console, at the stream's pace into %s: %.0f ms CPU in %.1f s (%.3f %% of one core), "
                "%d backlogs dropped\n",
                paced.real_device ? "the default wave-out device" : "a stand-in device", paced.cpu_ms,
                paced.wall_ms / 1000, paced.cpu_ms / paced.wall_ms * 100, paced.writes.resets);
    print_latency(paced, 4096);
  }
  return 0;
}
