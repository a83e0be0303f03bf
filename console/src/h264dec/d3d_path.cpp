// The graphics-card path: the Direct3D device handed to the transform through
// a DXGI device manager, and pictures read back through a staging texture.
#include <d3d10.h>

#include "base/files.h"
#include "h264dec/h264dec.h"
#include "h264dec/step_error.h"

namespace vv::h264dec {

// Refuses a transform that does not declare Direct3D 11 support before any device is made. The
// rest runs in a fixed order: device, thread protection, manager, device into manager, manager
// into transform. On an early return the ComPtr members release whatever was already created.
Result<D3dParts> create_d3d_device(IMFTransform* transform) {
  ComPtr<IMFAttributes> attributes;
  UINT32 aware = 0;
  if (FAILED(transform->GetAttributes(&attributes)) || !attributes ||
      FAILED(attributes->GetUINT32(MF_SA_D3D11_AWARE, &aware)) || aware == 0)
    return make_sys_error(0x80004001, "dekodirnik ne podpira D3D11");

  D3dParts parts;
  HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_VIDEO_SUPPORT, nullptr,
                                 0, D3D11_SDK_VERSION, &parts.device, nullptr, &parts.context);
  if (SUCCEEDED(hr) && (!parts.device || !parts.context)) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "naprave Direct3D za video ni mogoče ustvariti");

  ComPtr<ID3D10Multithread> multithread;
  // The transform can work on this device from its own threads while take_frame uses the same
  // immediate context, so the context must serialise its calls.
  if (SUCCEEDED(parts.device.As(&multithread)) && multithread) multithread->SetMultithreadProtected(TRUE);

  if (!mf_api().create_dxgi_device_manager) return make_sys_error(0x80004001, "upravljalnik naprav DXGI ni na voljo");
  UINT token = 0;
  hr = mf_api().create_dxgi_device_manager(&token, &parts.manager);
  if (SUCCEEDED(hr) && !parts.manager) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "upravljalnika naprav DXGI ni mogoče ustvariti");
  // The manager accepts a device only with the token from its own creation, and it needs the
  // device before the transform starts asking for it.
  hr = parts.manager->ResetDevice(parts.device.Get(), token);
  if (FAILED(hr)) return step_failed(hr, "upravljalnik naprav DXGI ne sprejme naprave");
  hr = transform->ProcessMessage(MFT_MESSAGE_SET_D3D_MANAGER, reinterpret_cast<ULONG_PTR>(parts.manager.Get()));
  if (FAILED(hr)) return step_failed(hr, "dekodirnik ne sprejme upravljalnika naprav");
  return parts;
}

// Brings one decoded picture from video memory into the frame: finds the texture behind the
// sample, copies its slice to the staging texture, maps that and copies the visible part out.
Status take_frame(Decoder& d, IMFSample* sample, Nv12Frame& frame) {
  ComPtr<IMFMediaBuffer> buffer;
  ComPtr<IMFDXGIBuffer> dxgi;
  ComPtr<ID3D11Texture2D> texture;
  UINT index = 0;
  HRESULT hr = sample->GetBufferByIndex(0, &buffer);
  if (SUCCEEDED(hr) && !buffer) hr = E_POINTER;
  if (SUCCEEDED(hr)) hr = buffer.As(&dxgi);
  if (SUCCEEDED(hr) && !dxgi) hr = E_POINTER;
  if (SUCCEEDED(hr)) hr = dxgi->GetResource(IID_PPV_ARGS(&texture));
  if (SUCCEEDED(hr) && !texture) hr = E_POINTER;
  // A decoder can hand out slices of one texture array, so the texture alone does not identify the
  // picture; the index picks the slice.
  if (SUCCEEDED(hr)) hr = dxgi->GetSubresourceIndex(&index);
  if (FAILED(hr)) return step_failed(hr, "slike na grafični kartici ni mogoče dobiti");

  D3D11_TEXTURE2D_DESC desc{};
  texture->GetDesc(&desc);
  // The staging texture is kept between pictures and rebuilt only when the texture size changes.
  // The decoder takes the new one over after creation has succeeded.
  if (!d.staging || d.staging_width != desc.Width || d.staging_height != desc.Height) {
    D3D11_TEXTURE2D_DESC s{};
    s.Width = desc.Width;
    s.Height = desc.Height;
    s.MipLevels = 1;
    s.ArraySize = 1;
    s.Format = DXGI_FORMAT_NV12;
    s.SampleDesc.Count = 1;
    s.Usage = D3D11_USAGE_STAGING;
    s.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ComPtr<ID3D11Texture2D> staging;
    hr = d.device->CreateTexture2D(&s, nullptr, &staging);
    if (SUCCEEDED(hr) && !staging) hr = E_FAIL;
    if (FAILED(hr)) return step_failed(hr, "vmesne teksture ni mogoče ustvariti");
    d.staging = std::move(staging);
    d.staging_width = desc.Width;
    d.staging_height = desc.Height;
  }
  d.context->CopySubresourceRegion(d.staging.Get(), 0, 0, 0, 0, texture.Get(), index, nullptr);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  hr = d.context->Map(d.staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
  if (FAILED(hr)) return step_failed(hr, "vmesne teksture ni mogoče prebrati");
  // An NV12 staging texture holds its chroma rows right after the luma rows.
  const std::size_t length = static_cast<std::size_t>(mapped.RowPitch) * desc.Height * 3 / 2;
  // The length counts the luma rows and half as many chroma rows: a pitch of 2048 and a height of
  // 1088 give 3,342,336 bytes. The visible size is capped at the texture's, so no row or column
  // outside it is asked for.
  const bool copied = copy_nv12_planes(static_cast<const std::uint8_t*>(mapped.pData), length, mapped.RowPitch,
                                       desc.Height, std::min<std::uint64_t>(d.visible_width, desc.Width),
                                       std::min<std::uint64_t>(d.visible_height, desc.Height), frame);
  // Unmapped before the result is checked, so the staging texture is free for the next copy on
  // both outcomes.
  d.context->Unmap(d.staging.Get(), 0);
  if (!copied) return make_sys_error(0x80004005, "slika na grafični kartici ima neveljavno obliko");
  return {};
}

}  // namespace vv::h264dec
