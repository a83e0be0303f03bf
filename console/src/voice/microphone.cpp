// The technician's microphone: opening it, and the capture thread that keeps
// six 40 ms buffers going round the device and sends each recorded block.
#include <array>
#include <vector>

#include "base/threads.h"
#include "voice/mulaw.h"
#include "voice/voice.h"

namespace vv::voice {
namespace {

using namespace std::chrono_literals;

// Owns the handle and closes it at its end, so the capture thread has to reset the device and
// unprepare its buffers before destroying this.
class SystemWaveIn final : public WaveInDevice {
 public:
  explicit SystemWaveIn(HWAVEIN handle) : handle_(handle) {}
  ~SystemWaveIn() override { waveInClose(handle_); }
  SystemWaveIn(const SystemWaveIn&) = delete;
  SystemWaveIn& operator=(const SystemWaveIn&) = delete;

  void prepare(WAVEHDR& h) override { waveInPrepareHeader(handle_, &h, sizeof h); }
  void add(WAVEHDR& h) override { waveInAddBuffer(handle_, &h, sizeof h); }
  void unprepare(WAVEHDR& h) override { waveInUnprepareHeader(handle_, &h, sizeof h); }
  void start() override { waveInStart(handle_); }
  void reset() override { waveInReset(handle_); }

 private:
  HWAVEIN handle_;
};

// Waits for the buffer's done flag, testing the stop flag every 5 ms; false
// when stopped first.
bool wait_done(const WAVEHDR& h, const std::atomic<bool>& stop) {
  // The device is opened without a callback, so the flag is the only sign that a buffer is full. A
  // buffer already done returns true without looking at stop.
  while ((h.dwFlags & WHDR_DONE) == 0) {
    std::this_thread::sleep_for(5ms);
    if (stop.load()) return false;
  }
  return true;
}

}  // namespace

Capture& Capture::operator=(Capture&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined first, since assigning over a joinable std::thread ends the
    // process.
    close();
    stop_ = std::move(other.stop_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

// The flag is set before the join, otherwise the thread would keep recording and the join would
// not return. Calling it again, or on a moved-from object, does nothing.
void Capture::close() {
  if (stop_) stop_->store(true);
  if (thread_.joinable()) thread_.join();
  stop_.reset();
}

Result<std::unique_ptr<WaveInDevice>> open_system_wave_in(const WAVEFORMATEX& format) {
  HWAVEIN handle = nullptr;
  const MMRESULT r = waveInOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  // Success with a null handle is reported as MMSYSERR_ERROR, so a failure never carries code 0.
  if (r != MMSYSERR_NOERROR || !handle)
    return make_sys_error(r != MMSYSERR_NOERROR ? r : MMSYSERR_ERROR, "waveIn " + std::to_string(r));
  return std::unique_ptr<WaveInDevice>(std::make_unique<SystemWaveIn>(handle));
}

std::string microphone_error_text(std::uint32_t code) {
  if (code == MMSYSERR_BADDEVICEID) return "ni mikrofona";
  if (code == MMSYSERR_ALLOCATED)
    return "mikrofona ni mogoče odpreti (uporablja ga drug program ali ga Windows ne dovoli: Nastavitve, Zasebnost, "
           "Mikrofon)";
  return "mikrofona ni mogoče odpreti (waveIn " + std::to_string(code) + ")";
}

Result<Capture> open_microphone(BlockSender send, const WaveInOpener& open) {
  auto device = open(voice_format());
  if (!device) return make_sys_error(device.error().sys_code, microphone_error_text(device.error().sys_code));
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // std::function wants a copyable body: the device travels in a shared owner.
  auto shared_device = std::make_shared<std::unique_ptr<WaveInDevice>>(std::move(device).value());
  std::thread thread = threads::spawn("", [shared_device, stop, send = std::move(send)]() mutable {
    capture_thread(std::move(*shared_device), stop, std::move(send));
  });
  if (!thread.joinable()) return make_error("mikrofona ni mogoče odpreti (nit za zajem se ni začela)");
  return Capture(std::move(stop), std::move(thread));
}

// Owns the device and the buffers for the whole recording. A block that is full but unsent when
// stop is set is dropped.
void capture_thread(std::unique_ptr<WaveInDevice> device, std::shared_ptr<std::atomic<bool>> stop, BlockSender send) {
  std::array<std::vector<std::int16_t>, capture_buffers> samples;
  std::array<WAVEHDR, capture_buffers> headers{};
  for (std::size_t i = 0; i < capture_buffers; ++i) {
    // Sized before its address goes into the header and not resized later, because the device
    // writes straight into this memory.
    samples[i].assign(block_samples, 0);
    headers[i].lpData = reinterpret_cast<LPSTR>(samples[i].data());
    headers[i].dwBufferLength = static_cast<DWORD>(block_bytes);
    device->prepare(headers[i]);
    device->add(headers[i]);
  }
  device->start();
  std::size_t i = 0;
  while (!stop->load()) {
    WAVEHDR& h = headers[i];
    if (!wait_done(h, *stop)) break;
    // Recorded bytes become 16-bit samples, at most 640 of them; an empty buffer sends nothing but
    // still goes back to the device.
    const std::size_t n = std::min<std::size_t>(h.dwBytesRecorded / 2, block_samples);
    if (n > 0) {
      std::string mulaw;
      encode_mulaw_block(samples[i].data(), n, mulaw);
      send(std::move(mulaw));
    }
    // Cleared before the buffer is queued again, so that wait_done cannot mistake the old flag for
    // a new recording.
    h.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
    h.dwBytesRecorded = 0;
    device->add(h);
    // Buffers fill in the order they were added, so the next one to wait for is simply the next
    // index, with 5 followed by 0.
    i = (i + 1) % capture_buffers;
  }
  // Reset makes the device give back the buffers it still holds; a header cannot be unprepared
  // while it is queued.
  device->reset();
  for (WAVEHDR& h : headers) device->unprepare(h);
  device.reset();  // closes it before the buffers go
  send = nullptr;  // lets the session go
}

}  // namespace vv::voice
