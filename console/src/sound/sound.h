#pragma once
// The customer's computer sound: AAC frames decoded by the Media Foundation AAC
// decoder transform into 16-bit PCM and played on the default wave-out device,
// on the thread that handles the session's messages. Media Foundation is bound
// on first use, through the picture decoder's probe and start.
#include <windows.h>

#include <mftransform.h>
#include <wrl/client.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "sound/audio_config.h"
#include "sound/wave_out.h"

namespace vv::sound {

using Microsoft::WRL::ComPtr;

// The session as the player sees it; the session module implements it.
class AudioSession {
 public:
  virtual ~AudioSession() = default;
  virtual bool sound_on() const = 0;
  // A configuration failed: the switch goes off, the agent is told through the
  // view settings and the technician through the notice.
  virtual void sound_failed() = 0;
};

// The decoder transform; the default makes the system's AAC decoder.
using TransformFactory = std::function<Result<ComPtr<IMFTransform>>()>;
Result<ComPtr<IMFTransform>> create_system_decoder();

inline constexpr std::uint32_t min_output_buffer = 16384;

// One configured stream: the decoder and the device it plays on.
struct Player {
  WaveQueue queue;
  ComPtr<IMFTransform> transform;
  std::unique_ptr<WaveOutDevice> device;
  std::int64_t next_time = 0;  // 100 ns units
  std::uint32_t sample_rate = 0;
  std::uint32_t output_buffer_size = min_output_buffer;
  std::uint16_t channels = 2;

  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player();
};

// What the message dispatcher keeps for sound across messages.
struct AudioSlot {
  std::unique_ptr<Player> player;  // none until a configuration succeeds
  std::uint64_t frames = 0;        // audio frames seen, for the periodic log line
  TransformFactory make_decoder = &create_system_decoder;
  WaveOutOpener open_device = &open_system_wave_out;
};

// The whole handling of one audio message (kind 12, at least 4 bytes).
void handle_audio(AudioSlot& slot, AudioSession& session, const AudioMessage& m);

// Chooses the decoder's 16-bit PCM output; reads its channels and buffer size.
Status find_pcm_output(Player& p);
// Hands one block of PCM to the device. More than half a second already
// queued is dropped at once (the device is reset) before the block is written.
void queue_pcm(Player& p, std::string_view pcm);
void reclaim_buffers(Player& p);
// Stops and closes the device and releases the decoder; what dropping does.
void close_player(Player& p);

}  // namespace vv::sound
