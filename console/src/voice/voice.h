#pragma once
// Voice between the technician and the customer: the microphone recorded at
// 16 kHz mono in 40 ms blocks and sent as G.711 μ-law, and the customer's
// μ-law voice played on the default wave-out device. Both wave devices are
// opened without callbacks and polled; both sit behind seams for the tests.
#include <windows.h>

#include <mmsystem.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "base/result.h"
#include "sound/wave_out.h"

namespace vv::voice {

inline constexpr std::uint32_t sample_rate = 16000;
inline constexpr std::size_t block_samples = 640;  // 40 ms
inline constexpr std::size_t block_bytes = block_samples * 2;
inline constexpr std::size_t capture_buffers = 6;
inline constexpr std::uint64_t max_queued_samples = 4800;  // 300 ms

// PCM, one channel, 16,000 samples a second, 16 bits: both directions.
WAVEFORMATEX voice_format();

// ---- the customer's voice ----

struct Speaker {
  std::unique_ptr<sound::WaveOutDevice> device;
  sound::WaveQueue queue;
  std::uint64_t samples_queued() const { return queue.bytes_queued / 2; }

  Speaker() = default;
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;
  ~Speaker();
};

// What the message dispatcher keeps for the customer's voice.
struct SpeakerSlot {
  std::unique_ptr<Speaker> speaker;  // none until the first voice message with voice on
  sound::WaveOutOpener open_device = &sound::open_system_wave_out;
};

// "zvočnika ni mogoče odpreti (waveOut {})" with the error number on failure.
Result<std::unique_ptr<Speaker>> open_speaker(const sound::WaveOutOpener& open = &sound::open_system_wave_out);
// Expands and plays one block; a block that would take the queue past 300 ms
// is dropped whole.
void play_mulaw(Speaker& s, std::string_view mulaw);
void reclaim_buffers(Speaker& s);
void close_speaker(Speaker& s);

// One customer voice message's μ-law bytes: dropped with the speaker while
// voice is off; otherwise played, the speaker opened first when there is none
// (a failure loses this message only).
void handle_customer_voice(SpeakerSlot& slot, bool voice_on, std::string_view mulaw);

// ---- the technician's microphone ----

// The wave-in calls the capture thread makes; closing is the object's end.
class WaveInDevice {
 public:
  virtual ~WaveInDevice() = default;
  virtual void prepare(WAVEHDR& header) = 0;
  virtual void add(WAVEHDR& header) = 0;
  virtual void unprepare(WAVEHDR& header) = 0;
  virtual void start() = 0;
  virtual void reset() = 0;
};
// A failure carries the wave-in error number as its system code.
using WaveInOpener = std::function<Result<std::unique_ptr<WaveInDevice>>(const WAVEFORMATEX&)>;
Result<std::unique_ptr<WaveInDevice>> open_system_wave_in(const WAVEFORMATEX& format);

// Queues one block of μ-law bytes as a voice message to the agent; holds what
// it needs of the session until the capture thread ends.
using BlockSender = std::function<void(std::string mulaw)>;

// The running capture, owned by the session window while voice is on. Its end
// sets the stop flag and waits for the thread, which notices within 5 ms.
class Capture {
 public:
  Capture(std::shared_ptr<std::atomic<bool>> stop, std::thread thread)
      : stop_(std::move(stop)), thread_(std::move(thread)) {}
  Capture(Capture&&) noexcept = default;
  Capture& operator=(Capture&& other) noexcept;
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  ~Capture() { close(); }
  void close();

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::thread thread_;
};

// The text of a failed waveInOpen: 2 "ni mikrofona", 4 the privacy settings,
// any other "mikrofona ni mogoče odpreti (waveIn {})".
std::string microphone_error_text(std::uint32_t code);
// Opens the microphone and starts the capture thread; a failure's message is
// the text the session window shows.
Result<Capture> open_microphone(BlockSender send, const WaveInOpener& open = &open_system_wave_in);
// The capture thread's body: six 40 ms buffers go round the device; every
// recorded block is encoded and sent, then given back.
void capture_thread(std::unique_ptr<WaveInDevice> device, std::shared_ptr<std::atomic<bool>> stop, BlockSender send);

}  // namespace vv::voice
