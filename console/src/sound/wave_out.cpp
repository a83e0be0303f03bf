// The wave-out queue and the system's device behind the seam.
#include "sound/wave_out.h"

#include <cstring>

namespace vv::sound {
namespace {

// Owns the open handle: copying is deleted so that it is closed once. waveOutClose refuses while
// blocks are still queued, so close_device resets the device before destroying this object.
class SystemWaveOut final : public WaveOutDevice {
 public:
  explicit SystemWaveOut(HWAVEOUT handle) : handle_(handle) {}
  ~SystemWaveOut() override { waveOutClose(handle_); }
  SystemWaveOut(const SystemWaveOut&) = delete;
  SystemWaveOut& operator=(const SystemWaveOut&) = delete;

  bool prepare(WAVEHDR& h) override { return waveOutPrepareHeader(handle_, &h, sizeof h) == MMSYSERR_NOERROR; }
  bool write(WAVEHDR& h) override { return waveOutWrite(handle_, &h, sizeof h) == MMSYSERR_NOERROR; }
  void unprepare(WAVEHDR& h) override { waveOutUnprepareHeader(handle_, &h, sizeof h); }
  void reset() override { waveOutReset(handle_); }

 private:
  HWAVEOUT handle_;
};

}  // namespace

WAVEFORMATEX pcm_format(std::uint32_t sample_rate, std::uint16_t channels) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = sample_rate;
  // Two bytes per sample: 48000 Hz stereo gives 192000 bytes a second and a block of 4 bytes.
  f.nAvgBytesPerSec = sample_rate * channels * 2;
  f.nBlockAlign = static_cast<WORD>(channels * 2);
  f.wBitsPerSample = 16;
  f.cbSize = 0;
  return f;
}

Result<std::unique_ptr<WaveOutDevice>> open_system_wave_out(const WAVEFORMATEX& format) {
  HWAVEOUT handle = nullptr;
  const MMRESULT r = waveOutOpen(&handle, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
  // A success code with a null handle counts as a failure too, and is given MMSYSERR_ERROR so that
  // the system code is never zero.
  if (r != MMSYSERR_NOERROR || !handle)
    return make_sys_error(r != MMSYSERR_NOERROR ? r : MMSYSERR_ERROR, "waveOut " + std::to_string(r));
  return std::unique_ptr<WaveOutDevice>(std::make_unique<SystemWaveOut>(handle));
}

void reclaim_blocks(WaveQueue& q, WaveOutDevice& device) {
  while (!q.blocks.empty() && (q.blocks.front()->header.dwFlags & WHDR_DONE) != 0) {
    WaveBlock& b = *q.blocks.front();
    // The subtraction is capped at the total, because an unsigned count would wrap to a huge
    // value.
    q.bytes_queued -= std::min<std::uint64_t>(q.bytes_queued, b.bytes.size());
    // Must come before pop_front, which frees the header and the samples it points at.
    device.unprepare(b.header);
    q.blocks.pop_front();
  }
}

bool write_block(WaveQueue& q, WaveOutDevice& device, std::string_view bytes) {
  auto block = std::make_unique<WaveBlock>();
  block->bytes.assign(bytes.begin(), bytes.end());
  // The header points into the vector's own storage, so bytes must not be resized from here on.
  block->header.lpData = reinterpret_cast<LPSTR>(block->bytes.data());
  block->header.dwBufferLength = static_cast<DWORD>(block->bytes.size());
  // A refusal at either step leaves the queue and its total as they were, since both change only
  // after a successful write.
  if (!device.prepare(block->header) || !device.write(block->header)) {
    device.unprepare(block->header);
    return false;
  }
  q.bytes_queued += block->bytes.size();
  q.blocks.push_back(std::move(block));
  return true;
}

void close_device(WaveQueue& q, std::unique_ptr<WaveOutDevice>& device) {
  if (device) {
    // Reset first: it marks the pending blocks done, so the reclaim can unprepare them while the
    // handle is still open.
    device->reset();
    reclaim_blocks(q, *device);
    device.reset();
  }
  // A closed device holds no block any more.
  q.blocks.clear();
  q.bytes_queued = 0;
}

}  // namespace vv::sound
