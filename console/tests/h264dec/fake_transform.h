#pragma once
// A scripted decoder transform for the tests: it hands out the output types it
// is given and answers ProcessOutput from a script, so the decoding loop can be
// driven through stream changes, empty passes, failures and pictures.
#include <windows.h>

#include <mfapi.h>
#include <mferror.h>
#include <mftransform.h>
#include <wrl/client.h>

#include <atomic>
#include <deque>
#include <optional>
#include <vector>

#include "support/stub_transform.h"

namespace vv::h264dec::test_fake {

using Microsoft::WRL::ComPtr;

enum class Step { StreamChange, NeedMore, Fail, Picture, EmptySuccess };

struct OutputShape {
  std::uint32_t width = 64, height = 32;
  std::optional<std::int32_t> stride;
  std::optional<std::pair<std::int32_t, std::int32_t>> aperture;
};

struct Script {
  bool d3d_aware = false;
  bool provides_samples = false;
  HRESULT set_input_result = S_OK;
  std::vector<OutputShape> shapes{OutputShape{}};  // one more per stream change, the last repeats
  std::deque<Step> steps;                         // empty: need more input
  bool always_stream_change = false;
  std::uint8_t luma = 100;                        // pictures: every luma byte
  std::uint32_t short_by = 0;                     // pictures: buffer this much shorter than stride x height x 3 / 2
};

struct Counts {
  int process_output = 0;
  int set_output_type = 0;
  int manager_set = 0;   // SET_D3D_MANAGER with a manager
  int manager_null = 0;  // SET_D3D_MANAGER with null
  int start_of_stream = 0;
  std::int64_t last_input_time = -1;
};

class FakeTransform final : public testing_support::StubTransform {
 public:
  FakeTransform(Script script, IMFAttributes* attributes) : script_(std::move(script)), attributes_(attributes) {
    if (script_.d3d_aware) attributes_->SetUINT32(MF_SA_D3D11_AWARE, 1);
  }
  Counts counts;
  ComPtr<IMFDXGIDeviceManager> manager;

  // IMFTransform
  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO* info) override {
    *info = {};
    info->dwFlags = script_.provides_samples ? MFT_OUTPUT_STREAM_PROVIDES_SAMPLES : 0;
    info->cbSize = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes** out) override {
    *out = attributes_.Get();
    attributes_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** out) override;
  HRESULT STDMETHODCALLTYPE SetInputType(DWORD, IMFMediaType*, DWORD) override { return script_.set_input_result; }
  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD, IMFMediaType*, DWORD) override {
    ++counts.set_output_type;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE message, ULONG_PTR param) override {
    if (message == MFT_MESSAGE_SET_D3D_MANAGER) {
      if (param) {
        ++counts.manager_set;
        manager = reinterpret_cast<IMFDXGIDeviceManager*>(param);
      } else {
        ++counts.manager_null;
        manager.Reset();
      }
    }
    if (message == MFT_MESSAGE_NOTIFY_START_OF_STREAM) ++counts.start_of_stream;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD, IMFSample* sample, DWORD) override {
    LONGLONG t = -1;
    sample->GetSampleTime(&t);
    counts.last_input_time = t;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER* out, DWORD*) override;

 private:
  const OutputShape& shape() const {
    return script_.shapes[std::min<std::size_t>(shape_index_, script_.shapes.size() - 1)];
  }
  HRESULT write_picture(MFT_OUTPUT_DATA_BUFFER* out);

  Script script_;
  ComPtr<IMFAttributes> attributes_;
  std::size_t shape_index_ = 0;
};

}  // namespace vv::h264dec::test_fake
