// The sound player: configuration (decoder, PCM output, device), one AAC frame
// through the decoder into the device, and the queue's half-second rule.
//
// Sections: creation; configuration; frames; queue.
#include <mfapi.h>
#include <mferror.h>

#include <cstring>

#include "base/files.h"
#include "base/try.h"
#include "h264dec/h264dec.h"
#include "log/log.h"
#include "sound/sound.h"

namespace vv::sound {
namespace {

// {32D186A7-218F-4C75-8876-DD77273A8999}: the system's AAC decoder transform.
constexpr CLSID clsid_aac_decoder = {0x32D186A7, 0x218F, 0x4C75, {0x88, 0x76, 0xDD, 0x77, 0x27, 0x3A, 0x89, 0x99}};
// Bounds the output loop for one frame, so a decoder that keeps reporting output or format changes
// cannot hold the caller. Reaching the bound is not an error.
constexpr int max_output_passes = 32;
constexpr std::uint32_t mf_missing = 0x8007007E;

Error failed(HRESULT hr, std::string_view what) { return files::code_error(static_cast<std::uint32_t>(hr), what); }

// ---- creation ----

Status set_input_type(IMFTransform* transform, std::uint32_t rate, std::string_view config) {
  ComPtr<IMFMediaType> type;
  HRESULT hr = h264dec::mf_api().create_media_type(&type);
  // A success without an object is turned into a failure, so the calls below never go through a
  // null pointer. The same test follows the other creation calls.
  if (SUCCEEDED(hr) && !type) hr = E_FAIL;
  const std::string user_data = decoder_user_data(config);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, MFAudioFormat_AAC);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_SAMPLES_PER_SECOND, rate);
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, 2);
  // 0 means raw AAC frames without transport headers, in agreement with the first two bytes of the
  // user data.
  if (SUCCEEDED(hr)) hr = type->SetUINT32(MF_MT_AAC_PAYLOAD_TYPE, 0);
  if (SUCCEEDED(hr))
    hr = type->SetBlob(MF_MT_USER_DATA, reinterpret_cast<const UINT8*>(user_data.data()),
                       static_cast<UINT32>(user_data.size()));
  if (SUCCEEDED(hr)) hr = transform->SetInputType(0, type.Get(), 0);
  if (FAILED(hr)) return failed(hr, "vhodne vrste AAC ni mogoče nastaviti");
  return {};
}

// Builds a whole player or none: any failure on the way destroys the partial one, whose destructor
// closes what it had. The rate is parsed first because a bad configuration can then be refused
// before Media Foundation is started.
Result<std::unique_ptr<Player>> configure(AudioSlot& slot, std::string_view config) {
  VV_TRY_LET(rate, config_sample_rate(config));
  if (!h264dec::probe_media_foundation()) return make_sys_error(mf_missing, "Media Foundation ni na voljo.");
  VV_TRY(h264dec::start_media_foundation());
  VV_TRY_LET(made, slot.make_decoder());

  auto p = std::make_unique<Player>();
  p->transform = std::move(made).value();
  // The input type has to be set before the output is chosen, since the decoder's PCM types follow
  // from it.
  VV_TRY(set_input_type(p->transform.Get(), *rate, config));
  p->sample_rate = *rate;
  VV_TRY(find_pcm_output(*p));
  HRESULT hr = p->transform->ProcessMessage(MFT_MESSAGE_NOTIFY_BEGIN_STREAMING, 0);
  if (SUCCEEDED(hr)) hr = p->transform->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
  if (FAILED(hr)) return failed(hr, "dekodirnik AAC ni začel toka");
  // Opened last, because the device's format needs the channel count that find_pcm_output may have
  // set.
  auto device = slot.open_device(pcm_format(p->sample_rate, p->channels));
  if (!device) return make_sys_error(e_fail, "no sound output");
  p->device = std::move(device).value();
  return p;
}

// ---- frames ----

Result<ComPtr<IMFSample>> sample_with_buffer(DWORD size, std::string_view bytes) {
  // Serves both directions: with bytes it makes a filled input sample, with none an empty one for
  // the decoder to write into. `bytes` must not be longer than `size`, as the copy does not check
  // it.
  const h264dec::MfApi& mf = h264dec::mf_api();
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = mf.create_memory_buffer(size, &buffer);
  if (SUCCEEDED(hr) && !buffer) hr = E_FAIL;
  if (SUCCEEDED(hr) && !bytes.empty()) {
    BYTE* data = nullptr;
    hr = buffer->Lock(&data, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
      std::memcpy(data, bytes.data(), bytes.size());
      hr = buffer->Unlock();
    }
    // A new buffer has a current length of 0; without this the decoder would see no data.
    if (SUCCEEDED(hr)) hr = buffer->SetCurrentLength(static_cast<DWORD>(bytes.size()));
  }
  ComPtr<IMFSample> sample;
  if (SUCCEEDED(hr)) hr = mf.create_sample(&sample);
  if (SUCCEEDED(hr) && !sample) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
  if (FAILED(hr)) return failed(hr, "zvočnega vzorca ni mogoče ustvariti");
  return sample;
}

Status queue_sample(Player& p, IMFSample* sample) {
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = sample->ConvertToContiguousBuffer(&buffer);
  if (SUCCEEDED(hr) && !buffer) hr = E_FAIL;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (SUCCEEDED(hr)) hr = buffer->Lock(&data, nullptr, &length);
  if (FAILED(hr)) return failed(hr, "zvoka dekodirnika ni mogoče prebrati");
  // The view points into the locked buffer, so the sound is handed on before Unlock.
  if (length != 0) queue_pcm(p, std::string_view(reinterpret_cast<const char*>(data), length));
  buffer->Unlock();
  return {};
}

// Owns the two raw pointers of one ProcessOutput call, which may set the events pointer. The
// destructor releases them however a pass ends, by `continue` or an early return included.
struct OutputBuffer {
  MFT_OUTPUT_DATA_BUFFER data{};
  ~OutputBuffer() {
    if (data.pSample) data.pSample->Release();
    if (data.pEvents) data.pEvents->Release();
  }
};

// Feeds one frame in, then takes output until the decoder asks for more input. One frame may give
// no output or several blocks.
Status decode_frame(Player& p, std::string_view frame) {
  VV_TRY_LET(input, sample_with_buffer(static_cast<DWORD>(frame.size()), frame));
  HRESULT hr = (*input)->SetSampleTime(p.next_time);
  if (FAILED(hr)) return failed(hr, "časa zvočnega vzorca ni mogoče nastaviti");
  // Times come from counting frames, not from the message: at 48000 Hz each frame adds
  // 10,240,000,000 / 48000 = 213,333 units, about 21.3 ms.
  p.next_time += frame_duration(p.sample_rate);
  hr = p.transform->ProcessInput(0, input->Get(), 0);
  if (FAILED(hr)) return failed(hr, "dekodirnik AAC ni sprejel podatkov");

  for (int pass = 0; pass < max_output_passes; ++pass) {
    VV_TRY_LET(sample, sample_with_buffer(p.output_buffer_size, {}));
    OutputBuffer out;
    // Detach hands the sample's only local reference to `out`, so it is released once.
    out.data.pSample = sample->Detach();
    DWORD status = 0;
    hr = p.transform->ProcessOutput(0, 1, &out.data, &status);
    if (hr == MF_E_TRANSFORM_STREAM_CHANGE) {
      // The decoder wants its output type set again before it goes on. This also refreshes the
      // buffer size, which the next pass uses for its new sample.
      VV_TRY(find_pcm_output(p));
      continue;
    }
    if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) return {};
    if (FAILED(hr)) return failed(hr, "dekodiranje AAC ni uspelo");
    if (out.data.pSample)
      VV_TRY(queue_sample(p, out.data.pSample));
  }
  return {};
}

}  // namespace

// Resetting or replacing the slot's player is therefore enough to close its device and decoder.
Player::~Player() { close_player(*this); }

Result<ComPtr<IMFTransform>> create_system_decoder() {
  ComPtr<IMFTransform> transform;
  // The calling thread must have COM initialised.
  HRESULT hr = CoCreateInstance(clsid_aac_decoder, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&transform));
  if (SUCCEEDED(hr) && !transform) hr = E_FAIL;
  if (FAILED(hr)) return failed(hr, "dekodirnika AAC ni mogoče ustvariti");
  return transform;
}

// ---- configuration ----

Status find_pcm_output(Player& p) {
  ComPtr<IMFMediaType> chosen;
  // The loop needs no upper bound: past the last type the decoder returns an error, which ends the
  // search as a failure.
  for (DWORD i = 0;; ++i) {
    ComPtr<IMFMediaType> type;
    HRESULT hr = p.transform->GetOutputAvailableType(0, i, &type);
    if (SUCCEEDED(hr) && !type) hr = E_FAIL;
    if (FAILED(hr)) return failed(hr, "dekodirnik AAC ne ponuja 16-bitnega zvoka PCM");
    GUID subtype{};
    UINT32 bits = 0;
    if (SUCCEEDED(type->GetGUID(MF_MT_SUBTYPE, &subtype)) && subtype == MFAudioFormat_PCM &&
        SUCCEEDED(type->GetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, &bits)) && bits == 16) {
      chosen = std::move(type);
      break;
    }
  }
  HRESULT hr = p.transform->SetOutputType(0, chosen.Get(), 0);
  if (FAILED(hr)) return failed(hr, "izhodne vrste PCM ni mogoče nastaviti");
  UINT32 channels = 0;
  // A missing count, or one other than mono or stereo, leaves the player's present value.
  if (SUCCEEDED(chosen->GetUINT32(MF_MT_AUDIO_NUM_CHANNELS, &channels)) && (channels == 1 || channels == 2))
    p.channels = static_cast<std::uint16_t>(channels);
  MFT_OUTPUT_STREAM_INFO info{};
  hr = p.transform->GetOutputStreamInfo(0, &info);
  if (FAILED(hr)) return failed(hr, "podatkov o izhodu dekodirnika AAC ni mogoče prebrati");
  // The decoder's stated size may be small or 0, so the buffer never goes below the fixed minimum.
  p.output_buffer_size = info.cbSize > min_output_buffer ? info.cbSize : min_output_buffer;
  return {};
}

// Sorts one message: with sound off it drops the player, a configuration replaces it, and any
// other AAC message is decoded as a frame. Frames that come without a player are ignored.
void handle_audio(AudioSlot& slot, AudioSession& session, const AudioMessage& m) {
  if (!session.sound_on()) {
    slot.player.reset();
    return;
  }
  if (m.codec != codec_aac) return;
  if (m.configuration()) {
    auto made = configure(slot, m.data);
    log::event(std::string("audio config: ") + (made ? "decoder and speakers ready" : made.error().message));
    // The old player goes even when the new configuration failed, as later frames would not match
    // it. It goes only after the new one was built, so both can exist for a moment.
    slot.player.reset();
    if (made) {
      slot.player = std::move(made).value();
      return;
    }
    session.sound_failed();
    return;
  }
  if (!slot.player) return;
  // The test sees the count before the increment and the text the count after it, so the lines
  // read 1, 201, 401.
  if (frames_line_due(slot.frames++)) log::event("audio frames " + std::to_string(slot.frames));
  if (Status s = decode_frame(*slot.player, m.data); !s) {
    log::event("audio decode: " + s.error().message);
    // After a decoding error the sound stays silent until the next configuration message builds a
    // new player.
    slot.player.reset();
  }
}

// ---- queue ----

void reclaim_buffers(Player& p) {
  if (p.device) reclaim_blocks(p.queue, *p.device);
}

void queue_pcm(Player& p, std::string_view pcm) {
  if (!p.device) return;
  reclaim_buffers(p);
  // Half a second of 16-bit samples: a longer backlog is dropped whole.
  const std::uint64_t limit = std::uint64_t{p.sample_rate} * p.channels;
  if (p.queue.bytes_queued > limit) {
    // The reset makes the device give up its waiting blocks, and the second reclaim takes them off
    // the count. The new block is then written to an emptied queue.
    p.device->reset();
    reclaim_buffers(p);
    // A device that has stopped (unplugged, its driver gone) gives nothing
    // back even when reset: the block is dropped rather than piled up.
    if (p.queue.bytes_queued > limit) return;
  }
  (void)write_block(p.queue, *p.device, pcm);
}

void close_player(Player& p) {
  // Also runs for a player whose configuration failed before it had a device.
  close_device(p.queue, p.device);
  p.transform.Reset();
}

}  // namespace vv::sound
