#pragma once
// A wave-out device for the tests: it records what is written, can refuse
// blocks, and finishes blocks when told (as the sound card would).
#include <memory>
#include <string>
#include <vector>

#include "sound/wave_out.h"

namespace vv::sound::test_fake {

struct WaveLog {
  std::vector<WAVEFORMATEX> opened;
  std::vector<WAVEHDR*> written;  // in order; the headers of blocks still held
  std::string pcm;                // every written block's bytes, in order
  int prepared = 0, unprepared = 0, resets = 0, closed = 0;
  bool refuse_prepare = false, refuse_write = false;
  bool finish_at_once = false;  // every write is done at once
  bool stopped = false;         // a device gone: even a reset finishes nothing

  // Marks the first n written blocks (or all) done, as played.
  void finish(std::size_t n = SIZE_MAX) {
    for (std::size_t i = 0; i < written.size() && i < n; ++i) written[i]->dwFlags |= WHDR_DONE;
  }
};

class FakeWaveOut final : public WaveOutDevice {
 public:
  explicit FakeWaveOut(std::shared_ptr<WaveLog> log) : log_(std::move(log)) {}
  ~FakeWaveOut() override { ++log_->closed; }
  bool prepare(WAVEHDR& h) override {
    ++log_->prepared;
    if (log_->refuse_prepare) return false;
    h.dwFlags |= WHDR_PREPARED;
    return true;
  }
  bool write(WAVEHDR& h) override {
    if (log_->refuse_write) return false;
    log_->written.push_back(&h);
    log_->pcm.append(h.lpData, h.dwBufferLength);
    if (log_->finish_at_once) h.dwFlags |= WHDR_DONE;
    return true;
  }
  void unprepare(WAVEHDR& h) override {
    ++log_->unprepared;
    h.dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    std::erase(log_->written, &h);
  }
  void reset() override {
    ++log_->resets;
    if (!log_->stopped) log_->finish();
  }

 private:
  std::shared_ptr<WaveLog> log_;
};

// An opener that gives a fake recording into the log, or fails with code.
inline WaveOutOpener fake_opener(std::shared_ptr<WaveLog> log, std::uint32_t fail_code = 0) {
  return [log, fail_code](const WAVEFORMATEX& f) -> Result<std::unique_ptr<WaveOutDevice>> {
    if (fail_code != 0) return make_sys_error(fail_code, "waveOut " + std::to_string(fail_code));
    log->opened.push_back(f);
    return std::unique_ptr<WaveOutDevice>(std::make_unique<FakeWaveOut>(log));
  };
}

}  // namespace vv::sound::test_fake
