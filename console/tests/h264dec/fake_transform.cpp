/*
 * Plays a decoder transform from a script, so that tests choose what each output pass returns.
 * ProcessOutput takes one step per call; a stream change moves on to the next shape, which the
 * offered types and the written pictures both follow. After a change the caller therefore has to
 * ask for the types again, or its buffer may not fit the next picture.
 */
#include "h264dec/fake_transform.h"

#include <cstring>

#include "h264dec/h264dec.h"

namespace vv::h264dec::test_fake {

HRESULT FakeTransform::GetOutputAvailableType(DWORD, DWORD index, IMFMediaType** out) {
  // Index 0 is a type the decoder must pass over; index 1 is NV12.
  if (index > 1) return MF_E_NO_MORE_TYPES;
  ComPtr<IMFMediaType> type;
  HRESULT hr = mf_api().create_media_type(&type);
  if (FAILED(hr)) return hr;
  type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  type->SetGUID(MF_MT_SUBTYPE, index == 0 ? MFVideoFormat_YUY2 : MFVideoFormat_NV12);
  const OutputShape& s = shape();
  // Width sits in the high 32 bits and height in the low ones.
  type->SetUINT64(MF_MT_FRAME_SIZE, (UINT64{s.width} << 32) | s.height);
  // The attribute is unsigned, so a bottom-up stride is stored as its bit pattern: -1376 becomes
  // 4294965920.
  if (s.stride) type->SetUINT32(MF_MT_DEFAULT_STRIDE, static_cast<UINT32>(*s.stride));
  if (s.aperture) {
    MFVideoArea area{};
    area.OffsetX.value = 8;  // offsets are never used
    area.Area.cx = s.aperture->first;
    area.Area.cy = s.aperture->second;
    type->SetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<const UINT8*>(&area), sizeof area);
  }
  *out = type.Detach();
  return S_OK;
}

HRESULT FakeTransform::write_picture(MFT_OUTPUT_DATA_BUFFER* out) {
  const OutputShape& s = shape();
  // A missing or negative stride falls back to the width.
  const std::uint64_t stride = s.stride && *s.stride > 0 ? static_cast<std::uint64_t>(*s.stride) : s.width;
  // For 64 x 32 this is 3072 bytes, or 3071 with short_by 1.
  const DWORD size = static_cast<DWORD>(stride * s.height * 3 / 2 - script_.short_by);
  ComPtr<IMFMediaBuffer> buffer;
  if (script_.provides_samples) {
    ComPtr<IMFSample> sample;
    mf_api().create_sample(&sample);
    mf_api().create_memory_buffer(size, &buffer);
    sample->AddBuffer(buffer.Get());
    // Detach hands the reference to the caller, who has to release the sample.
    out->pSample = sample.Detach();
  } else {
    if (!out->pSample) return E_POINTER;
    out->pSample->GetBufferByIndex(0, &buffer);
  }
  BYTE* data = nullptr;
  DWORD max = 0;
  if (FAILED(buffer->Lock(&data, &max, nullptr)) || max < size) return E_FAIL;
  const std::uint64_t luma = stride * s.height;
  std::memset(data, script_.luma, luma);
  // 128 is neutral chroma, so the picture is plain grey; a shortened buffer loses its bytes here,
  // at the end.
  std::memset(data + luma, 128, size - luma);
  buffer->Unlock();
  // The buffer may be larger than the picture; this length tells the reader how much was written.
  buffer->SetCurrentLength(size);
  return S_OK;
}

HRESULT FakeTransform::ProcessOutput(DWORD, DWORD, MFT_OUTPUT_DATA_BUFFER* out, DWORD*) {
  ++counts.process_output;
  // A script that is empty or used up asks for more input, which ends the caller's loop.
  Step step = Step::NeedMore;
  if (script_.always_stream_change) {
    step = Step::StreamChange;
  } else if (!script_.steps.empty()) {
    step = script_.steps.front();
    script_.steps.pop_front();
  }
  switch (step) {
    case Step::StreamChange:
      // Moved before returning, so the next type query already describes the new shape.
      ++shape_index_;
      return MF_E_TRANSFORM_STREAM_CHANGE;
    case Step::NeedMore:
      return MF_E_TRANSFORM_NEED_MORE_INPUT;
    case Step::Fail:
      return E_UNEXPECTED;
    case Step::EmptySuccess:
      return S_OK;
    case Step::Picture:
      return write_picture(out);
  }
  return E_UNEXPECTED;
}

}  // namespace vv::h264dec::test_fake
