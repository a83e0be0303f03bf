// The decoder transform: creation with the choice of path, the output type and
// the decoding loop of one access unit.
//
// Sections: failures; creation; output type; decoding.
#include <mferror.h>

#include <cstring>

#include "base/files.h"
#include "base/try.h"
#include "h264dec/h264dec.h"
#include "h264dec/sps_colour.h"
#include "h264dec/step_error.h"
#include "log/log.h"

namespace vv::h264dec {

// Shared by the whole process: decode sets it after a failure on the graphics card, and
// create_decoder reads it, so decoders made later skip the card. Decoders that already exist keep
// their path.
std::atomic<bool> processor_only{false};

namespace {

// {62CE7E72-4C71-4D20-B15D-452831A87D9D}: the system's H.264 decoder transform.
constexpr CLSID clsid_h264_decoder = {0x62CE7E72, 0x4C71, 0x4D20, {0xB1, 0x5D, 0x45, 0x28, 0x31, 0xA8, 0x7D, 0x9D}};
// CODECAPI_AVLowLatencyMode {9C27891A-ED7A-40E1-88E8-B22727A024EE}.
constexpr GUID low_latency_mode = {0x9C27891A, 0xED7A, 0x40E1, {0x88, 0xE8, 0xB2, 0x27, 0x27, 0xA0, 0x24, 0xEE}};
// Bounds the output loop for one unit, so a transform that never asks for more input cannot hold
// the caller forever.
constexpr int max_output_passes = 64;
constexpr std::int64_t time_step = 41667;  // one picture at 24 fps, 100 ns units

// Set by whichever path is logged first, so the choice of path appears once per process and not
// once per decoder.
std::atomic<bool> g_mode_logged{false};
std::atomic<TransformFactory> g_factory{nullptr};

// ---- failures ----

// A call that succeeded but handed back nothing counts as failed. The output is
// taken by reference so it is read after the call has filled it.
template <class P>
HRESULT or_fail(HRESULT hr, const P& out) {
  // Lets callers chain steps on the HRESULT alone: after a success the pointer is known to be set
  // and can be used without another check.
  return SUCCEEDED(hr) && !out ? E_FAIL : hr;
}

// ---- creation ----

bool processor_forced() {
  bool present = false;
  // Only the presence of the variable counts; its value is dropped.
  files::env(L"ZEZODADIZIDIV_AZ_OV_IDOZOD", &present);
  return present;
}

// Names just the major type and H.264, without a frame size; the transform learns the size from
// the stream and reports it through a stream change.
Status set_input_type(IMFTransform* transform) {
  ComPtr<IMFMediaType> type;
  HRESULT hr = or_fail(mf_api().create_media_type(&type), type);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
  if (SUCCEEDED(hr)) hr = type->SetGUID(MF_MT_SUBTYPE, MFVideoFormat_H264);
  if (SUCCEEDED(hr)) hr = transform->SetInputType(0, type.Get(), 0);
  if (FAILED(hr)) return step_failed(hr, "vhodne vrste H.264 ni mogoče nastaviti");
  return {};
}

}  // namespace

Result<ComPtr<IMFTransform>> system_transform() {
  ComPtr<IMFTransform> transform;
  const HRESULT hr = or_fail(CoCreateInstance(clsid_h264_decoder, nullptr, CLSCTX_INPROC_SERVER,
                                              IID_PPV_ARGS(&transform)),
                             transform);
  if (FAILED(hr)) return step_failed(hr, "dekodirnika H.264 ni mogoče ustvariti");
  return transform;
}

void set_transform_factory_for_tests(TransformFactory factory) { g_factory.store(factory); }

void reset_process_flags_for_tests() {
  processor_only.store(false);
  g_mode_logged.store(false);
}

// Builds a decoder ready for its first unit. The order matters: the device manager goes in before
// the types are negotiated, the input type before the output type, and the start message last. A
// failure on the card falls back to the processor, while a failure in the later steps ends the
// creation.
Result<Decoder> create_decoder() {
  if (!probe_media_foundation()) return make_sys_error(0x8007007E, "Media Foundation ni na voljo.");
  VV_TRY(start_media_foundation());

  const TransformFactory factory = g_factory.load();
  // The factory, when one is set, replaces the system transform; everything after this line treats
  // both alike.
  VV_TRY_LET(made, factory ? factory() : system_transform());
  Decoder d;
  d.transform = std::move(made).value();

  ComPtr<IMFAttributes> attributes;
  // Low latency is a wish: a transform without attributes, or one that refuses the setting, is
  // still used.
  if (SUCCEEDED(d.transform->GetAttributes(&attributes)) && attributes)
    (void)attributes->SetUINT32(low_latency_mode, 1);

  if (!processor_only.load() && !processor_forced()) {
    auto parts = create_d3d_device(d.transform.Get());
    // A missing card path is not an error here. The other branch clears any manager from the
    // transform, so that it decodes into ordinary memory.
    if (parts) {
      d.device_manager = std::move(parts->manager);
      d.context = std::move(parts->context);
      d.device = std::move(parts->device);
    } else {
      (void)d.transform->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER, 0);
      if (!g_mode_logged.exchange(true))
        log::write(log::Level::Info, "video", "dekodiranje s procesorjem (kartica: " + parts.error().message + ")");
    }
  }

  // The H.264 transform offers its output types only once it knows its input type.
  VV_TRY(set_input_type(d.transform.Get()));
  VV_TRY(choose_output_type(d));
  const HRESULT hr = d.transform->ProcessMessage(MFT_MESSAGE_NOTIFY_START_OF_STREAM, 0);
  if (FAILED(hr)) return step_failed(hr, "dekodirnik H.264 ni začel toka");
  if (d.hardware() && !g_mode_logged.exchange(true))
    log::write(log::Level::Info, "video", "dekodiranje na grafični kartici (DXVA)");
  return d;
}

// ---- output type ----

Status choose_output_type(Decoder& d) {
  // Runs at creation and again on each stream change, and refreshes everything derived from the
  // type: sizes, stride, buffer size and kept buffers. The search has no upper bound of its own;
  // it ends at NV12 or when the transform has no further type, which is returned as an error.
  ComPtr<IMFMediaType> type;
  for (DWORD i = 0;; ++i) {
    ComPtr<IMFMediaType> candidate;
    HRESULT hr = or_fail(d.transform->GetOutputAvailableType(0, i, &candidate), candidate);
    if (FAILED(hr)) return step_failed(hr, "dekodirnik H.264 ne ponuja slik NV12");
    GUID subtype{};
    hr = candidate->GetGUID(MF_MT_SUBTYPE, &subtype);
    if (FAILED(hr)) return step_failed(hr, "vrste izhoda ni mogoče prebrati");
    if (subtype == MFVideoFormat_NV12) {
      type = std::move(candidate);
      break;
    }
  }
  HRESULT hr = d.transform->SetOutputType(0, type.Get(), 0);
  if (FAILED(hr)) return step_failed(hr, "izhodne vrste NV12 ni mogoče nastaviti");

  UINT64 packed = 0;
  if (FAILED(type->GetUINT64(MF_MT_FRAME_SIZE, &packed))) packed = 0;
  // The width sits in the upper 32 bits and the height in the lower: 0x0000078000000440 is 1920 by
  // 1088. Without the attribute both become 0.
  d.frame_width = packed >> 32;
  d.frame_height = packed & 0xFFFFFFFFu;
  UINT32 stride = 0;
  std::optional<std::int32_t> default_stride;
  // The attribute is stored unsigned but carries a signed stride, so the cast brings back a
  // negative value.
  if (SUCCEEDED(type->GetUINT32(MF_MT_DEFAULT_STRIDE, &stride))) default_stride = static_cast<std::int32_t>(stride);
  d.stride = stride_or_width(default_stride, d.frame_width);
  MFVideoArea area{};
  UINT32 area_size = 0;
  std::optional<std::int32_t> area_w, area_h;
  // Coded sizes are multiples of 16, so a 1080-row picture is coded with 1088 rows; the aperture
  // tells which part is meant to be seen. A blob of another size is ignored and both values stay
  // empty.
  if (SUCCEEDED(type->GetBlob(MF_MT_MINIMUM_DISPLAY_APERTURE, reinterpret_cast<UINT8*>(&area), sizeof area,
                              &area_size)) &&
      area_size == sizeof area) {
    area_w = area.Area.cx;
    area_h = area.Area.cy;
  }
  const VisibleSize visible = visible_size(d.frame_width, d.frame_height, area_w, area_h);
  d.visible_width = visible.width;
  d.visible_height = visible.height;

  MFT_OUTPUT_STREAM_INFO info{};
  hr = d.transform->GetOutputStreamInfo(0, &info);
  if (FAILED(hr)) return step_failed(hr, "podatkov o izhodu ni mogoče prebrati");
  // Either bit is taken to mean that the transform brings its own output samples; decode_unit then
  // passes none in.
  d.provides_samples = (info.dwFlags & 0x300) != 0;
  d.output_buffer_size = output_buffer_size(info.cbSize, d.stride, d.frame_height);
  // The kept sample was sized for the previous type, so the next pass must make another.
  d.output_sample.Reset();
  {
    std::lock_guard guard(d.pool->lock);
    d.pool->free.clear();  // sized for the old type
  }
  if (d.hardware()) {
    // Forces take_frame to build its staging texture anew for the new type.
    d.staging.Reset();
    d.staging_width = d.staging_height = 0;
  }
  return {};
}

// ---- decoding ----

Result<ComPtr<IMFSample>> new_output_sample(Decoder& d) {
  // One sample serves pass after pass while the type stays the same. The caller gets its own
  // reference, so releasing it leaves the kept sample alive.
  if (!d.output_sample) {
    ComPtr<IMFSample> sample;
    HRESULT hr = or_fail(mf_api().create_sample(&sample), sample);
    ComPtr<IMFMediaBuffer> buffer;
    if (SUCCEEDED(hr)) hr = or_fail(mf_api().create_memory_buffer(d.output_buffer_size, &buffer), buffer);
    if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
    if (FAILED(hr)) return step_failed(hr, "izhodnega vzorca ni mogoče ustvariti");
    d.output_sample = std::move(sample);
  }
  ComPtr<IMFMediaBuffer> first;
  HRESULT hr = or_fail(d.output_sample->GetBufferByIndex(0, &first), first);
  // A reused buffer still carries the length of its last picture; zero marks it empty before the
  // transform fills it.
  if (SUCCEEDED(hr)) hr = first->SetCurrentLength(0);
  if (FAILED(hr)) return step_failed(hr, "izhodnega vzorca ni mogoče pripraviti");
  return d.output_sample;
}

namespace {

// Copies the unit into a buffer of its own, so the caller's bytes need not outlive the call. The
// time stamp numbers the units and is how decode_unit later tells which unit a picture came from.
Result<ComPtr<IMFSample>> input_sample(Decoder& d, std::string_view unit) {
  const DWORD length = static_cast<DWORD>(unit.size());
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = or_fail(mf_api().create_memory_buffer(length, &buffer), buffer);
  BYTE* data = nullptr;
  if (SUCCEEDED(hr)) hr = or_fail(buffer->Lock(&data, nullptr, nullptr), data);
  if (SUCCEEDED(hr)) {
    std::memcpy(data, unit.data(), unit.size());
    hr = buffer->Unlock();
  }
  if (SUCCEEDED(hr)) hr = buffer->SetCurrentLength(length);
  ComPtr<IMFSample> sample;
  if (SUCCEEDED(hr)) hr = or_fail(mf_api().create_sample(&sample), sample);
  if (SUCCEEDED(hr)) hr = sample->AddBuffer(buffer.Get());
  if (SUCCEEDED(hr)) hr = sample->SetSampleTime(d.next_time);
  if (FAILED(hr)) return step_failed(hr, "vhodnega vzorca ni mogoče ustvariti");
  // Advanced only after every step has succeeded, so a sample that could not be built uses up no
  // time stamp.
  d.next_time += time_step;
  return sample;
}

// One processor picture; false when the buffer is too short for the output type.
Result<bool> copy_processor_picture(Decoder& d, IMFSample* sample, Nv12Frame& frame) {
  ComPtr<IMFMediaBuffer> buffer;
  HRESULT hr = or_fail(sample->ConvertToContiguousBuffer(&buffer), buffer);
  BYTE* data = nullptr;
  DWORD current = 0;
  if (SUCCEEDED(hr)) hr = or_fail(buffer->Lock(&data, nullptr, &current), data);
  if (FAILED(hr)) return step_failed(hr, "slike dekodirnika ni mogoče prebrati");
  bool written = false;
  // A buffer shorter than the full coded picture is skipped, not treated as an error; the unlock
  // below happens either way.
  if (current >= nv12_bytes(d.stride, d.frame_height))
    written = copy_nv12_planes(data, current, d.stride, d.frame_height, d.visible_width, d.visible_height, frame);
  hr = buffer->Unlock();
  if (FAILED(hr)) return step_failed(hr, "slike dekodirnika ni mogoče sprostiti");
  return written;
}

// A free output buffer back into the pool, unless the pool is full or gone with its decoder.
void give_back(const std::weak_ptr<SamplePool>& to, ComPtr<IMFSample> sample) {
  // The pool is held for the whole call, so a decoder destroyed meanwhile on another thread cannot
  // take the lock away. Declared before the guard, it also outlives it.
  const std::shared_ptr<SamplePool> pool = to.lock();
  if (!pool || !sample) return;
  std::lock_guard guard(pool->lock);
  if (pool->free.size() < SamplePool::max_free) pool->free.push_back(std::move(sample));
}

// A lent output buffer: locked while a frame holds it; unlocked and given back
// when its last holder drops it, on whatever thread that happens.
struct LentBuffer {
  ComPtr<IMFSample> sample;
  ComPtr<IMFMediaBuffer> buffer;
  std::weak_ptr<SamplePool> pool;
  ~LentBuffer() {
    // An empty buffer means that the lock never succeeded; the sample is then simply released and
    // does not return to the pool.
    if (!buffer) return;
    (void)buffer->Unlock();
    give_back(pool, std::move(sample));
  }
};

// The caller's output sample for one pass when lending: a given-back one, or a new one.
Result<ComPtr<IMFSample>> lending_sample(Decoder& d) {
  // Each round removes one sample from the pool, so the loop ends at a usable sample or an empty
  // pool. The lock covers only the removal, not the checks on the sample.
  for (;;) {
    ComPtr<IMFSample> sample;
    {
      std::lock_guard guard(d.pool->lock);
      if (d.pool->free.empty()) break;
      sample = std::move(d.pool->free.back());
      d.pool->free.pop_back();
    }
    ComPtr<IMFMediaBuffer> first;
    DWORD max_length = 0;
    // A buffer lent before a type change can return after choose_output_type has emptied the pool,
    // so its capacity is checked again; one that is too small is dropped here.
    if (FAILED(sample->GetBufferByIndex(0, &first)) || !first || FAILED(first->GetMaxLength(&max_length)) ||
        max_length < d.output_buffer_size || FAILED(first->SetCurrentLength(0)))
      continue;
    return sample;
  }
  // Clearing the kept sample makes new_output_sample create one. Clearing it again afterwards
  // leaves the result as the only reference, so no later pass writes into a picture that a frame
  // still shows.
  d.output_sample.Reset();
  VV_TRY_LET(made, new_output_sample(d));
  ComPtr<IMFSample> sample = std::move(made).value();
  d.output_sample.Reset();  // this one goes out with its picture
  ++d.buffers_made;
  return sample;
}

// One processor picture lent into the frame; false when the buffer is too short.
Result<bool> lend_processor_picture(Decoder& d, IMFSample* sample, Nv12Frame& frame) {
  auto lent = std::make_shared<LentBuffer>();
  // Sample and pool are set before anything can fail, since the destructor of LentBuffer needs
  // both to return the buffer.
  lent->sample = sample;
  lent->pool = d.pool;
  HRESULT hr = or_fail(sample->ConvertToContiguousBuffer(&lent->buffer), lent->buffer);
  BYTE* data = nullptr;
  DWORD current = 0;
  if (SUCCEEDED(hr)) hr = or_fail(lent->buffer->Lock(&data, nullptr, &current), data);
  if (FAILED(hr)) {
    lent->buffer.Reset();  // nothing to unlock
    return step_failed(hr, "slike dekodirnika ni mogoče prebrati");
  }
  if (current < nv12_bytes(d.stride, d.frame_height) ||
      !nv12_rows_fit(current, d.stride, d.frame_height, d.visible_width, d.visible_height)) {
    return false;  // the buffer goes back to the pool with `lent`
  }
  // The frame's earlier buffer goes back as `lent` replaces it: only once a new
  // picture is there, so a call that gives none leaves the frame as it was.
  frame.width = d.visible_width & ~std::uint64_t{1};
  frame.height = d.visible_height & ~std::uint64_t{1};
  frame.pitch = d.stride;
  frame.lent_luma = data;
  // Chroma starts after all coded rows, not after the visible ones: a stride of 1920 and 1088 rows
  // put it at byte 2,088,960, even if 1080 rows are shown.
  frame.lent_chroma = data + d.stride * d.frame_height;
  frame.lent = std::move(lent);
  return true;
}

// Owns the raw pointers of one pass, so that each way out of the loop body, early returns
// included, releases them once.
struct OutputBuffer {
  MFT_OUTPUT_DATA_BUFFER data{};
  ~OutputBuffer() {
    if (data.pSample) data.pSample->Release();
    if (data.pEvents) data.pEvents->Release();
  }
};

// Feeds one unit and then draws output until the transform asks for more input. True means that at
// least one picture reached the frame; false is normal while the transform still holds pictures
// back.
Result<bool> decode_unit(Decoder& d, std::string_view unit, Nv12Frame& frame) {
  // Must stay alive while input_sample reads it, because the view passed on points into this
  // string.
  const std::optional<std::string> plain = with_plain_colour(unit);
  VV_TRY_LET(input, input_sample(d, plain ? std::string_view(*plain) : unit));
  HRESULT hr = d.transform->ProcessInput(0, input->Get(), 0);
  if (FAILED(hr)) return step_failed(hr, "dekodirnik H.264 ni sprejel podatkov");
  ++d.units_in;

  // Lending needs output buffers that this code allocates, so it is off on the card and when the
  // transform supplies the samples.
  const bool lending = d.lend && !d.hardware() && !d.provides_samples;
  bool written = false;
  for (int pass = 0; pass < max_output_passes; ++pass) {
    OutputBuffer out;
    out.data.dwStreamID = 0;
    if (lending) {
      VV_TRY_LET(sample, lending_sample(d));
      // Detach hands the reference over to the output buffer, whose destructor releases it.
      out.data.pSample = sample->Detach();
    } else if (!d.provides_samples) {
      VV_TRY_LET(sample, new_output_sample(d));
      out.data.pSample = sample->Detach();
    }
    DWORD status = 0;
    hr = d.transform->ProcessOutput(0, 1, &out.data, &status);
    if (out.data.pEvents) {
      out.data.pEvents->Release();
      // Cleared so that the destructor does not release the events a second time.
      out.data.pEvents = nullptr;
    }
    if (hr == MF_E_TRANSFORM_STREAM_CHANGE) {
      // No picture came with this result. The next pass asks again with a sample sized for the new
      // type.
      VV_TRY(choose_output_type(d));
      continue;
    }
    if (hr == MF_E_TRANSFORM_NEED_MORE_INPUT) {
      // The unused buffer returns to the pool. The ComPtr takes a reference of its own, so the
      // release by the output buffer still balances.
      if (lending && out.data.pSample) give_back(d.pool, ComPtr<IMFSample>(out.data.pSample));
      break;
    }
    if (FAILED(hr)) return step_failed(hr, "dekodiranje H.264 ni uspelo");
    if (!out.data.pSample || d.visible_width == 0) continue;
    // Adding half a step rounds to the nearest unit: a time of 83,330, just short of two steps
    // (83,334), gives 2 where plain division would give 1.
    LONGLONG time = 0;
    if (SUCCEEDED(out.data.pSample->GetSampleTime(&time)) && time >= 0)
      d.picture_unit = static_cast<std::uint64_t>((time + time_step / 2) / time_step);
    if (d.hardware()) {
      VV_TRY(take_frame(d, out.data.pSample, frame));
      written = true;
    } else if (lending) {
      VV_TRY_LET(taken, lend_processor_picture(d, out.data.pSample, frame));
      // Several passes can each deliver a picture; the frame then holds the last one, and an
      // earlier success is not undone by a short buffer.
      written = written || *taken;
    } else {
      VV_TRY_LET(copied, copy_processor_picture(d, out.data.pSample, frame));
      written = written || *copied;
    }
  }
  return written;
}

}  // namespace

// Counts the accepted units after the one shown last: with 5 units in and picture_unit 2, units 3
// and 4 are held, so 2. Before the first picture all accepted units count. The comparison keeps
// the unsigned subtraction from wrapping.
std::uint64_t held_pictures(const Decoder& d) {
  if (!d.picture_unit) return d.units_in;
  return d.units_in > *d.picture_unit + 1 ? d.units_in - *d.picture_unit - 1 : 0;
}

Result<bool> decode(Decoder& d, std::string_view unit, Nv12Frame& frame) {
  auto result = decode_unit(d, unit, frame);
  // Any error on the card path counts, whichever step it came from. This decoder is not converted:
  // the caller still gets the error, and a decoder created afterwards takes the processor path.
  if (!result && d.hardware()) {
    processor_only.store(true);
    log::event("decoder: graphics card failed, switching to the processor");
  }
  return result;
}

}  // namespace vv::h264dec
