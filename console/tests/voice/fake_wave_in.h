/*
 * Stands in for the recording device by counting calls and holding the buffers it is given until a
 * test fills them. The capture side queues buffers through add, the test fills the oldest through
 * deliver, and both wait or wake on one lock and condition. The log is shared, so its counts can
 * still be read after the device is gone.
 */
#pragma once
// A recording device for the tests: each delivered block goes into the oldest
// buffer the capture thread has given it.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "voice/voice.h"

namespace vv::voice::test_fake {

using namespace std::chrono_literals;

struct WaveInLog {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<WAVEHDR*> given;
  int added = 0, prepared = 0, unprepared = 0, starts = 0, resets = 0, closed = 0;
  std::vector<WAVEFORMATEX> opened;

  // Waits up to five seconds for a buffer and returns false if none comes. The samples must fit
  // into that buffer.
  bool deliver(const std::vector<std::int16_t>& samples) {
    std::unique_lock l(lock);
    if (!changed.wait_for(l, 5s, [&] { return !given.empty(); })) return false;
    WAVEHDR* h = given.front();
    given.pop_front();
    if (!samples.empty()) std::memcpy(h->lpData, samples.data(), samples.size() * 2);
    h->dwBytesRecorded = static_cast<DWORD>(samples.size() * 2);
    // The flag goes up after the samples and their length are in place. Nothing is notified here.
    h->dwFlags |= WHDR_DONE;
    return true;
  }
  bool wait_added(int n) {
    // The total does not fall when buffers are filled or reset, so a test counts returned buffers
    // on top of the first ones.
    std::unique_lock l(lock);
    return changed.wait_for(l, 5s, [&] { return added >= n; });
  }
};

class FakeWaveIn final : public WaveInDevice {
 public:
  explicit FakeWaveIn(std::shared_ptr<WaveInLog> log) : log_(std::move(log)) {}
  ~FakeWaveIn() override { bump(log_->closed); }
  void prepare(WAVEHDR&) override { bump(log_->prepared); }
  void add(WAVEHDR& h) override {
    std::lock_guard l(log_->lock);
    ++log_->added;
    log_->given.push_back(&h);
    log_->changed.notify_all();
  }
  void unprepare(WAVEHDR&) override { bump(log_->unprepared); }
  void start() override { bump(log_->starts); }
  void reset() override {
    std::lock_guard l(log_->lock);
    ++log_->resets;
    // Forgetting the buffers keeps a later deliver from writing into memory the capture side has
    // taken back.
    log_->given.clear();
  }

 private:
  void bump(int& n) {
    std::lock_guard l(log_->lock);
    ++n;
    log_->changed.notify_all();
  }
  std::shared_ptr<WaveInLog> log_;
};

WaveInOpener fake_wave_in(std::shared_ptr<WaveInLog> log, std::uint32_t fail = 0) {
  return [log, fail](const WAVEFORMATEX& f) -> Result<std::unique_ptr<WaveInDevice>> {
    // A failed open leaves no format in the log and creates no device, so its closed count stays
    // 0.
    if (fail) return make_sys_error(fail, "waveIn");
    log->opened.push_back(f);
    return std::unique_ptr<WaveInDevice>(std::make_unique<FakeWaveIn>(log));
  };
}

}  // namespace vv::voice::test_fake
