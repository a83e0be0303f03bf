// The customer's voice: μ-law blocks expanded and played, at most 300 ms queued.
#include "voice/mulaw.h"
#include "voice/voice.h"

namespace vv::voice {

WAVEFORMATEX voice_format() { return sound::pcm_format(sample_rate, 1); }

// Destroying a Speaker is enough to close its device, which handle_customer_voice relies on when
// voice goes off.
Speaker::~Speaker() { close_speaker(*this); }

Result<std::unique_ptr<Speaker>> open_speaker(const sound::WaveOutOpener& open) {
  auto device = open(voice_format());
  if (!device)
    return make_sys_error(device.error().sys_code,
                          "zvočnika ni mogoče odpreti (waveOut " + std::to_string(device.error().sys_code) + ")");
  auto s = std::make_unique<Speaker>();
  s->device = std::move(device).value();
  return s;
}

void reclaim_buffers(Speaker& s) {
  if (s.device) sound::reclaim_blocks(s.queue, *s.device);
}

void play_mulaw(Speaker& s, std::string_view mulaw) {
  if (!s.device) return;
  // Finished blocks are taken off the queue first, or they would still count towards the limit
  // below.
  reclaim_buffers(s);
  // One μ-law byte is one sample, so the sizes add directly: with 4160 queued a 640-byte block
  // reaches exactly 4800 and plays, with 4161 it is dropped.
  if (s.samples_queued() + mulaw.size() > max_queued_samples) return;
  (void)sound::write_block(s.queue, *s.device, expand_mulaw_block(mulaw));
}

void close_speaker(Speaker& s) { sound::close_device(s.queue, s.device); }

void handle_customer_voice(SpeakerSlot& slot, bool voice_on, std::string_view mulaw) {
  if (!voice_on) {
    // The next message with voice on opens a new device.
    slot.speaker.reset();
    return;
  }
  if (!slot.speaker) {
    auto opened = open_speaker(slot.open_device);
    if (!opened) return;  // the next message tries again
    slot.speaker = std::move(opened).value();
  }
  play_mulaw(*slot.speaker, mulaw);
}

}  // namespace vv::voice
