// The process-wide Media Foundation services: the probe for mfplat.dll, the one
// start, and the functions bound from the library on first use.
#include <mutex>

#include "base/files.h"
#include "h264dec/h264dec.h"
#include "h264dec/step_error.h"

namespace vv::h264dec {
namespace {

constexpr ULONG mf_version = 0x00020070;  // MF_VERSION
constexpr DWORD mf_startup_full = 0;

MfApi g_api;

template <class F>
bool bind(HMODULE module, const char* name, F& target) {
  target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return target != nullptr;
}

Status start_once() {
  if (!probe_media_foundation()) return make_sys_error(0x8007007E, "Media Foundation ni na voljo.");
  // Kept loaded for the life of the process: Media Foundation is never shut down.
  HMODULE mf = LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!mf) return make_sys_error(0x8007007E, "Media Foundation ni na voljo.");
  HRESULT(WINAPI * startup)(ULONG, DWORD) = nullptr;
  MfApi api;
  if (!bind(mf, "MFStartup", startup) || !bind(mf, "MFCreateMediaType", api.create_media_type) ||
      !bind(mf, "MFCreateMemoryBuffer", api.create_memory_buffer) || !bind(mf, "MFCreateSample", api.create_sample) ||
      !bind(mf, "MFCreateAttributes", api.create_attributes))
    return make_sys_error(0x8007007F, "Media Foundation nima vseh potrebnih funkcij.");
  // Older systems lack the DXGI device manager; the processor path still works.
  bind(mf, "MFCreateDXGIDeviceManager", api.create_dxgi_device_manager);
  const HRESULT hr = startup(mf_version, mf_startup_full);
  if (FAILED(hr))
    return make_sys_error(static_cast<std::uint32_t>(hr), "Media Foundation se ni zagnal (" +
                                                             files::hex_code(static_cast<std::uint32_t>(hr)) + ").");
  g_api = api;
  return {};
}

}  // namespace

bool probe_media_foundation() {
  static const bool found = [] {
    HMODULE mf = LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!mf) return false;
    FreeLibrary(mf);
    return true;
  }();
  return found;
}

Status start_media_foundation() {
  static const Status started = start_once();
  return started;
}

const MfApi& mf_api() { return g_api; }

Error step_failed(HRESULT hr, const char* what) { return files::code_error(static_cast<std::uint32_t>(hr), what); }

}  // namespace vv::h264dec
