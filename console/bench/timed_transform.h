/*
 * Once a decoder is created through the factory at the end, calls made on its transform interface
 * land in the wrapper and go on to the real transform with the same arguments, and the HRESULT
 * comes back unchanged. Just the two calls that move samples read the clock, before and after
 * forwarding. Their durations go into one process-wide total shared by all wrappers, so two
 * decoders running together are summed, not told apart. Nothing here zeroes that total: a
 * measurement has to store 0 first or subtract an earlier reading.
 */
#pragma once
// The system's H.264 decoder transform behind a forwarding wrapper that adds
// up the time spent inside its ProcessInput and ProcessOutput calls: the
// decoder's own time, told apart from the code around it. Handed to
// create_decoder through its transform factory.
#include <windows.h>

#include <mftransform.h>
#include <wrl/client.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "h264dec/h264dec.h"
#include "support/stub_transform.h"

namespace vv::bench {

// Nanoseconds inside the transform's decoding calls since the last reset.
inline std::atomic<std::int64_t> transform_ns{0};

class TimedTransform final : public testing_support::StubTransform {
 public:
  // The inner pointer must not be null, since the forwarding methods use it unchecked. Moving it
  // in hands over the caller's reference without another AddRef.
  explicit TimedTransform(Microsoft::WRL::ComPtr<IMFTransform> inner) : inner_(std::move(inner)) {}

  HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD* a, DWORD* b, DWORD* c, DWORD* d) override {
    return inner_->GetStreamLimits(a, b, c, d);
  }
  HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* a, DWORD* b) override { return inner_->GetStreamCount(a, b); }
  HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD a, DWORD* b, DWORD c, DWORD* d) override {
    return inner_->GetStreamIDs(a, b, c, d);
  }
  HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD a, MFT_INPUT_STREAM_INFO* b) override {
    return inner_->GetInputStreamInfo(a, b);
  }
  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD a, MFT_OUTPUT_STREAM_INFO* b) override {
    return inner_->GetOutputStreamInfo(a, b);
  }
  HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes** a) override { return inner_->GetAttributes(a); }
  HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD a, IMFAttributes** b) override {
    return inner_->GetInputStreamAttributes(a, b);
  }
  HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD a, IMFAttributes** b) override {
    return inner_->GetOutputStreamAttributes(a, b);
  }
  HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD a) override { return inner_->DeleteInputStream(a); }
  HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD a, DWORD* b) override { return inner_->AddInputStreams(a, b); }
  HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD a, DWORD b, IMFMediaType** c) override {
    return inner_->GetInputAvailableType(a, b, c);
  }
  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD a, DWORD b, IMFMediaType** c) override {
    return inner_->GetOutputAvailableType(a, b, c);
  }
  // The media type goes straight through and no copy is kept, so the inner transform alone holds
  // the negotiated format.
  HRESULT STDMETHODCALLTYPE SetInputType(DWORD a, IMFMediaType* b, DWORD c) override {
    return inner_->SetInputType(a, b, c);
  }
  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD a, IMFMediaType* b, DWORD c) override {
    return inner_->SetOutputType(a, b, c);
  }
  HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD a, IMFMediaType** b) override {
    return inner_->GetInputCurrentType(a, b);
  }
  HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD a, IMFMediaType** b) override {
    return inner_->GetOutputCurrentType(a, b);
  }
  HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD a, DWORD* b) override { return inner_->GetInputStatus(a, b); }
  HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD* a) override { return inner_->GetOutputStatus(a); }
  HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG a, LONGLONG b) override { return inner_->SetOutputBounds(a, b); }
  HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD a, IMFMediaEvent* b) override { return inner_->ProcessEvent(a, b); }
  // Forwarded untimed: work done inside a flush or drain message is missing from the total.
  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE a, ULONG_PTR b) override {
    return inner_->ProcessMessage(a, b);
  }
  // The time counts whatever the result, so a rejected sample adds its share too.
  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD a, IMFSample* b, DWORD c) override {
    const auto t0 = std::chrono::steady_clock::now();
    const HRESULT hr = inner_->ProcessInput(a, b, c);
    add(t0);
    return hr;
  }
  // Calls that end in MF_E_TRANSFORM_NEED_MORE_INPUT are counted as well.
  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD a, DWORD b, MFT_OUTPUT_DATA_BUFFER* c, DWORD* d) override {
    const auto t0 = std::chrono::steady_clock::now();
    const HRESULT hr = inner_->ProcessOutput(a, b, c, d);
    add(t0);
    return hr;
  }

 private:
  // Adds elapsed time, not CPU time, so waiting inside the transform is included. A 2 ms input
  // call and a 3 ms output call add 5,000,000 in all. The atomic add loses nothing when threads
  // overlap, but the sum can then exceed the wall time.
  static void add(std::chrono::steady_clock::time_point t0) {
    transform_ns.fetch_add(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
  }
  Microsoft::WRL::ComPtr<IMFTransform> inner_;
};

// The system's decoder behind the wrapper.
inline Result<Microsoft::WRL::ComPtr<IMFTransform>> timed_system_transform() {
  auto inner = h264dec::system_transform();
  if (!inner) return inner;
  Microsoft::WRL::ComPtr<IMFTransform> timed;
  // Attach takes the pointer without AddRef, relying on the new object starting with one
  // reference; plain assignment would add a second and leak it.
  timed.Attach(new TimedTransform(std::move(inner).value()));
  return timed;
}

}  // namespace vv::bench
