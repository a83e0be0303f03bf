/*
 * Gives a derived decoder a complete COM object, so that it overrides only the calls its test
 * needs. Setting types, sending messages and feeding input succeed without doing anything, and one
 * input and one output stream are reported. Output, type queries and the other calls give
 * E_NOTIMPL. The object lives by its reference count and deletes itself at zero, so it must be
 * created with new.
 */
#pragma once
// A Media Foundation transform that answers every call with E_NOTIMPL but its
// reference count: the tests' scripted decoders derive from it and answer the
// calls they play.
#include <windows.h>

#include <mftransform.h>

#include <atomic>

namespace vv::testing_support {

class StubTransform : public IMFTransform {
 public:
  // Virtual because Release deletes through this base class, and the derived decoder's members
  // must be destroyed too.
  virtual ~StubTransform() = default;

  // A successful query adds a reference that the caller must release; any other interface gives a
  // null pointer. A decoder that offers more interfaces has to override this.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IMFTransform)) {
      *out = static_cast<IMFTransform*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ is gone after the delete. The atomic decrement
    // lets just one thread see zero.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  HRESULT STDMETHODCALLTYPE GetStreamLimits(DWORD*, DWORD*, DWORD*, DWORD*) override { return E_NOTIMPL; }
  // Both pointers are written without a check, so callers must pass two valid ones.
  HRESULT STDMETHODCALLTYPE GetStreamCount(DWORD* in, DWORD* out) override {
    *in = *out = 1;
    return S_OK;
  }
  // For Media Foundation, E_NOTIMPL here means that stream identifiers count up from 0, so the
  // single streams are both stream 0.
  HRESULT STDMETHODCALLTYPE GetStreamIDs(DWORD, DWORD*, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInputStreamInfo(DWORD, MFT_INPUT_STREAM_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputStreamInfo(DWORD, MFT_OUTPUT_STREAM_INFO*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAttributes(IMFAttributes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputStreamAttributes(DWORD, IMFAttributes**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DeleteInputStream(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddInputStreams(DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputAvailableType(DWORD, DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  // The type is accepted unseen and not stored, so GetInputCurrentType still gives E_NOTIMPL
  // afterwards.
  HRESULT STDMETHODCALLTYPE SetInputType(DWORD, IMFMediaType*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOutputType(DWORD, IMFMediaType*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetInputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputCurrentType(DWORD, IMFMediaType**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetInputStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOutputStatus(DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetOutputBounds(LONGLONG, LONGLONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ProcessEvent(DWORD, IMFMediaEvent*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE ProcessMessage(MFT_MESSAGE_TYPE, ULONG_PTR) override { return S_OK; }
  // The sample is neither kept nor given a reference; a decoder that holds it for later must add
  // its own.
  HRESULT STDMETHODCALLTYPE ProcessInput(DWORD, IMFSample*, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER*, DWORD*) override {
    return E_NOTIMPL;
  }

 private:
  // Starts at 1, the creator's reference: after one QueryInterface it is 2, and two releases
  // delete the object.
  std::atomic<ULONG> refs_{1};
};

}  // namespace vv::testing_support
