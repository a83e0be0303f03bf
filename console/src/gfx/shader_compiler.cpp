// The shader compiler, loaded from d3dcompiler_47.dll on first use so the
// program starts without it; and samplers.
#include <d3dcommon.h>

#include <string>

#include "base/files.h"
#include "gfx/shaders.h"

namespace vv::gfx {
namespace {

using Microsoft::WRL::ComPtr;

using CompileFn = HRESULT(WINAPI*)(const void*, SIZE_T, const char*, const D3D_SHADER_MACRO*, ID3DInclude*,
                                   const char*, const char*, UINT, UINT, ID3DBlob**, ID3DBlob**);

// The static is initialised once, even with several threads calling, and a null result is kept
// too: a failed load is not tried again. The module is never freed, because the pointer leads into
// it.
CompileFn compiler() {
  static const CompileFn fn = [] {
    // Searches System32 only, so a DLL of the same name beside the program or in the working
    // directory is not picked up.
    HMODULE module = LoadLibraryExW(L"d3dcompiler_47.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<CompileFn>(reinterpret_cast<void*>(GetProcAddress(module, "D3DCompile")))
                  : nullptr;
  }();
  return fn;
}

}  // namespace

Result<std::vector<std::uint8_t>> compile_shader(std::string_view source, const char* target) {
  const CompileFn compile = compiler();
  // Also reached when the DLL loads but does not export D3DCompile.
  if (!compile) return make_sys_error(0x8007007E, "Prevajalnik senčilnikov (d3dcompiler_47.dll) ni na voljo.");
  ComPtr<ID3DBlob> code;
  ComPtr<ID3DBlob> messages;  // released unread
  // The length is passed, so the source needs no terminating zero, but `target` does. No macros or
  // include handler are given, so the source must be complete in itself.
  HRESULT hr = compile(source.data(), source.size(), nullptr, nullptr, nullptr, "main", target, 0, 0, &code, &messages);
  // Success without a blob counts as failure, as the blob is dereferenced below.
  if (SUCCEEDED(hr) && !code) hr = E_FAIL;
  if (FAILED(hr))
    return make_sys_error(static_cast<std::uint32_t>(hr), std::string("Senčilnika ") + target +
                                                             " ni mogoče prevesti (" +
                                                             files::hex_code(static_cast<std::uint32_t>(hr)) + ").");
  // Copied out because the blob is released on return.
  const auto* bytes = static_cast<const std::uint8_t*>(code->GetBufferPointer());
  return std::vector<std::uint8_t>(bytes, bytes + code->GetBufferSize());
}

Result<ComPtr<ID3D11SamplerState>> create_sampler(ID3D11Device* device, D3D11_FILTER filter) {
  D3D11_SAMPLER_DESC d{};
  d.Filter = filter;
  // Coordinates outside 0 to 1 take the edge texel instead of wrapping to the opposite side.
  d.AddressU = d.AddressV = d.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  d.MaxLOD = 0;  // every texture here has one level
  ComPtr<ID3D11SamplerState> sampler;
  HRESULT hr = device->CreateSamplerState(&d, &sampler);
  if (SUCCEEDED(hr) && !sampler) hr = E_FAIL;
  if (FAILED(hr)) {
    const auto code = static_cast<std::uint32_t>(hr);
    return make_sys_error(code, "Vzorčevalnika ni mogoče ustvariti (" + files::hex_code(code) + ").");
  }
  return sampler;
}

}  // namespace vv::gfx
