#pragma once
// Playback through a wave-out device opened without a callback: each block is
// written with its own header and collected again by polling its done flag, so
// playback needs no thread. The device is a seam, so the queue rules run in
// tests without a sound card.
#include <windows.h>

#include <mmsystem.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vv::sound {

// One block handed to the device: the samples and the header pointing at them.
// Blocks live on the heap: the device holds the header's address.
struct WaveBlock {
  std::vector<std::uint8_t> bytes;
  WAVEHDR header{};
};

// The wave-out calls the playback rules make; the system's device and the
// tests' fake implement them. Closing is the object's end.
class WaveOutDevice {
 public:
  virtual ~WaveOutDevice() = default;
  virtual bool prepare(WAVEHDR& header) = 0;
  virtual bool write(WAVEHDR& header) = 0;
  virtual void unprepare(WAVEHDR& header) = 0;
  // Stops playback and marks every written block done.
  virtual void reset() = 0;
};

// 16-bit PCM of the given rate and channels, as both players open it.
WAVEFORMATEX pcm_format(std::uint32_t sample_rate, std::uint16_t channels);

// Opens a device for the format; a failure carries the wave-out error number
// as its system code. The default opens WAVE_MAPPER without a callback.
using WaveOutOpener = std::function<Result<std::unique_ptr<WaveOutDevice>>(const WAVEFORMATEX&)>;
Result<std::unique_ptr<WaveOutDevice>> open_system_wave_out(const WAVEFORMATEX& format);

// The blocks written to one device, oldest first, and their byte total.
struct WaveQueue {
  std::deque<std::unique_ptr<WaveBlock>> blocks;
  std::uint64_t bytes_queued = 0;
};

// Frees the blocks the device has finished with, oldest first, up to the
// first one not yet done.
void reclaim_blocks(WaveQueue& q, WaveOutDevice& device);
// Copies the bytes into a new block and writes it; a block the device refuses
// is unprepared and dropped (false).
bool write_block(WaveQueue& q, WaveOutDevice& device, std::string_view bytes);
// When a device is open: reset it, collect what it gave back, close it. Then
// frees every block still queued.
void close_device(WaveQueue& q, std::unique_ptr<WaveOutDevice>& device);

}  // namespace vv::sound
