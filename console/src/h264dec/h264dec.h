#pragma once
// H.264 access units (Annex B) to packed NV12 through the Media Foundation
// decoder transform: on the graphics card through a DXGI device manager when it
// can, on the processor otherwise. Media Foundation is bound on first use; no
// Media Foundation function runs before the probe has found mfplat.dll.
#include <windows.h>

#include <d3d11.h>
#include <mfapi.h>
#include <mfidl.h>
#include <mftransform.h>
#include <wrl/client.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "h264dec/nv12.h"

namespace vv::h264dec {

using Microsoft::WRL::ComPtr;

// Set once a decoder on the graphics card failed; every later decoder of the
// process is made on the processor. Never cleared.
extern std::atomic<bool> processor_only;

// The Media Foundation functions the console calls, bound from mfplat.dll by
// start_media_foundation.
struct MfApi {
  HRESULT(WINAPI* create_media_type)(IMFMediaType**) = nullptr;
  HRESULT(WINAPI* create_memory_buffer)(DWORD, IMFMediaBuffer**) = nullptr;
  HRESULT(WINAPI* create_sample)(IMFSample**) = nullptr;
  HRESULT(WINAPI* create_dxgi_device_manager)(UINT*, IMFDXGIDeviceManager**) = nullptr;
  HRESULT(WINAPI* create_attributes)(IMFAttributes**, UINT32) = nullptr;
};

// Whether mfplat.dll loads from the system folder; computed once per process.
bool probe_media_foundation();
// MFStartup once per process (never shut down); later calls give the same outcome.
Status start_media_foundation();
// The bound functions; only valid after start_media_foundation succeeded.
const MfApi& mf_api();

// Output buffers given back by the frames they were lent to; shared with
// them so a frame dropped by the window still returns its buffer.
struct SamplePool {
  std::mutex lock;
  std::vector<ComPtr<IMFSample>> free;  // at most max_free
  static constexpr std::size_t max_free = 4;
};

struct Decoder {
  ComPtr<IMFTransform> transform;
  // Present only on the graphics-card path.
  ComPtr<IMFDXGIDeviceManager> device_manager;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<ID3D11Device> device;
  ComPtr<ID3D11Texture2D> staging;
  std::uint32_t staging_width = 0;
  std::uint32_t staging_height = 0;
  std::uint64_t frame_width = 0;
  std::uint64_t frame_height = 0;
  std::uint64_t stride = 0;
  std::uint64_t visible_width = 0;
  std::uint64_t visible_height = 0;
  ComPtr<IMFSample> output_sample;  // only for transforms that want the caller's samples
  std::int64_t next_time = 0;       // 100 ns units
  std::uint32_t output_buffer_size = 0;
  bool provides_samples = false;
  // Processor pictures lent out of the decoder's own output buffers instead
  // of copied (one copy fewer on their way to the card). A lent buffer comes
  // back to the pool when the last frame holding it is dropped, on whatever
  // thread that happens.
  bool lend = false;
  std::shared_ptr<SamplePool> pool = std::make_shared<SamplePool>();
  std::uint64_t buffers_made = 0;  // output buffers allocated while lending
  std::uint64_t units_in = 0;                 // access units taken so far
  std::optional<std::uint64_t> picture_unit;  // the access unit (0 first) of the last picture written

  bool hardware() const { return device_manager != nullptr; }
};

// Pictures the decoder holds back: the access units taken after the one of
// the last picture written (all taken while none came out yet).
std::uint64_t held_pictures(const Decoder& decoder);

// Needs COM initialised on the calling thread. ZEZODADIZIDIV_AZ_OV_IDOZOD (any
// value) or an earlier graphics-card failure forces the processor path.
Result<Decoder> create_decoder();
// Decodes one complete access unit into frame; true when a picture was written
// (the last one when several came out). A failure of a graphics-card decoder
// turns all later decoders to the processor.
Result<bool> decode(Decoder& decoder, std::string_view access_unit, Nv12Frame& frame);

// Internal steps, named for the tests.
struct D3dParts {
  ComPtr<IMFDXGIDeviceManager> manager;
  ComPtr<ID3D11DeviceContext> context;
  ComPtr<ID3D11Device> device;
};
Result<D3dParts> create_d3d_device(IMFTransform* transform);
Status choose_output_type(Decoder& decoder);
Result<ComPtr<IMFSample>> new_output_sample(Decoder& decoder);
Status take_frame(Decoder& decoder, IMFSample* sample, Nv12Frame& frame);

// The system's H.264 decoder transform, as create_decoder makes it.
Result<ComPtr<IMFTransform>> system_transform();

// Test seam: while set, create_decoder takes its transform from here instead of
// the system's decoder class.
using TransformFactory = Result<ComPtr<IMFTransform>> (*)();
void set_transform_factory_for_tests(TransformFactory factory);
// Test seam: clears processor_only and the once-per-process mode line.
void reset_process_flags_for_tests();

}  // namespace vv::h264dec
