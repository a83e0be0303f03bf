/*
 * Stands in for a Media Foundation audio decoder, so that a test can choose the outcome of each
 * ProcessOutput call and see what was fed in. Test and transform share one TransformLog: the test
 * sets the script and the output format there, and the transform adds its counts and last-seen
 * values. The factory captures that same log, so a second transform made from it goes on with the
 * remaining script and the running counts.
 */
#pragma once
// A scripted audio decoder transform for the tests: it offers a float type
// before the 16-bit PCM one, and answers ProcessOutput from a script.
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <wrl/client.h>

#include <cstring>
#include <deque>
#include <memory>

#include "h264dec/h264dec.h"
#include "sound/sound.h"
#include "support/stub_transform.h"

namespace vv::sound::test_fake {

using Microsoft::WRL::ComPtr;

// Only Pcm succeeds and writes bytes; the other steps return their HRESULT and leave the output
// sample untouched.
enum class Out { NeedMore, Pcm, Fail, StreamChange };

struct TransformLog {
  std::deque<Out> script;  // empty: need more input
  std::uint32_t channels = 2;
  std::uint32_t pcm_bytes = 4096;  // written per Pcm step
  DWORD stream_buffer = 0;         // the output stream's buffer size
  // Ends the type list after the float entry, so a search for 16-bit PCM finds nothing.
  bool no_pcm_type = false;
  int inputs = 0, outputs = 0, set_output = 0, begin_streaming = 0, start_of_stream = 0;
  // Starts at -1 so that a first frame stamped 0 can be told from no frame at all.
  std::int64_t last_input_time = -1;
  std::size_t last_input_size = 0;
  DWORD last_output_buffer = 0;
};

class FakeAudioTransform final : public testing_support::StubTransform {
 public:
  explicit FakeAudioTransform(std::shared_ptr<TransformLog> log) : log_(std::move(log)) {}

  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info) override {
    *info = {};
    // The flags stay zero, which tells the caller that it must bring its own output samples.
    info->cbSize = log_->stream_buffer;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** out) override {
    if (index > 1 || (index == 1 && log_->no_pcm_type)) return MF_E_NO_MORE_TYPES;
    ComPtr<IMFMediaType> type;
    HRESULT hr = h264dec::mf_api().create_media_type(&type);
    if (FAILED(hr)) return hr;
    type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Audio);
    type->SetGUID(MF_MT_SUBTYPE, index == 0 ? MFAudioFormat_Float : MFAudioFormat_PCM);
    type->SetUINT32(MF_MT_AUDIO_BITS_PER_SAMPLE, index == 0 ? 32 : 16);
    type->SetUINT32(MF_MT_AUDIO_NUM_CHANNELS, log_->channels);
    *out = type.Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD, IMFMediaType*, DWORD) override {
    ++log_->set_output;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR) override {
    if (message == MFT_MESSAGE_NOTIFY_BEGIN_STREAMING) ++log_->begin_streaming;
    if (message == MFT_MESSAGE_NOTIFY_START_OF_STREAM) ++log_->start_of_stream;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD, IMFSample* sample, DWORD) override {
    ++log_->inputs;
    LONGLONG t = -1;
    sample->GetSampleTime(&t);
    log_->last_input_time = t;
    DWORD total = 0;
    sample->GetTotalLength(&total);
    log_->last_input_size = total;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER* out, DWORD*) override {
    ++log_->outputs;
    // A script that has run out ends the caller's drain loop, so tests need no closing NeedMore.
    if (log_->script.empty()) return MF_E_TRANSFORM_NEED_MORE_INPUT;
    const Out step = log_->script.front();
    log_->script.pop_front();
    switch (step) {
      case Out::NeedMore:
        return MF_E_TRANSFORM_NEED_MORE_INPUT;
      case Out::Fail:
        return E_UNEXPECTED;
      case Out::StreamChange:
        return MF_E_TRANSFORM_STREAM_CHANGE;
      case Out::Pcm:
        break;
    }
    ComPtr<IMFMediaBuffer> buffer;
    if (FAILED(out->pSample->GetBufferByIndex(0, &buffer))) return E_FAIL;
    BYTE* data = nullptr;
    DWORD max = 0;
    if (FAILED(buffer->Lock(&data, &max, nullptr))) return E_FAIL;
    log_->last_output_buffer = max;
    // The buffer's capacity wins: 4096 scripted bytes into a 1000-byte buffer write 1000.
    const DWORD n = std::min<DWORD>(max, log_->pcm_bytes);
    // The count was already raised above, so the first call writes 1, 8, 15 and so on, and the
    // second starts at 2; blocks from neighbouring calls differ.
    for (DWORD i = 0; i < n; ++i) data[i] = static_cast<BYTE>(i * 7 + log_->outputs);
    buffer->Unlock();
    // Writing through Lock does not change the buffer's current length, so without this the reader
    // would not see n bytes.
    buffer->SetCurrentLength(n);
    return S_OK;
  }

 private:
  std::shared_ptr<TransformLog> log_;
};

// A factory handing out a fresh fake over the log.
inline TransformFactory fake_factory(std::shared_ptr<TransformLog> log) {
  return [log]() -> Result<ComPtr<IMFTransform>> {
    ComPtr<IMFTransform> t;
    t.Attach(new FakeAudioTransform(log));
    return t;
  };
}

}  // namespace vv::sound::test_fake
