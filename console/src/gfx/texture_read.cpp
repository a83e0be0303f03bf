/*
 * Copies a texture into a staging twin that the CPU can map, then packs its rows into an image
 * without padding between them.
 */
#include "gfx/texture_read.h"

#include <wrl/client.h>

#include <cstring>

namespace vv::gfx {

Result<Image> read_texture(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture) {
  if (!device || !context || !texture) return make_sys_error(static_cast<std::uint32_t>(E_POINTER), "ni teksture");
  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  // Size, format and mip count stay as they were because CopyResource needs matching resources; a
  // staging texture accepts no bind flags.
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  Microsoft::WRL::ComPtr<ID3D11Texture2D> staging;
  HRESULT hr = device->CreateTexture2D(&desc, nullptr, &staging);
  if (FAILED(hr) || !staging) return make_sys_error(static_cast<std::uint32_t>(hr), "vmesna tekstura");
  context->CopyResource(staging.Get(), texture);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  hr = context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
  if (FAILED(hr)) return make_sys_error(static_cast<std::uint32_t>(hr), "branje teksture");
  Image out;
  out.width = desc.Width;
  out.height = desc.Height;
  const std::size_t row = std::size_t{desc.Width} * 4;
  out.pixels.resize(row * desc.Height);
  // RowPitch may exceed the bytes of a row, so rows are copied singly: at width 100 each takes 400
  // bytes even where the source steps by 512.
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(out.pixels.data() + y * row, static_cast<const std::uint8_t*>(mapped.pData) + y * std::size_t{mapped.RowPitch},
                row);
  context->Unmap(staging.Get(), 0);
  return out;
}

}  // namespace vv::gfx
