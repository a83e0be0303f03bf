// The window's back buffer as a PNG file, for the test screenshot hooks.
#include <string>

#include "gfx/renderer.h"

namespace vv::gfx {
namespace {

Status fail(HRESULT hr, const char* what) {
  return make_sys_error(static_cast<std::uint32_t>(hr), std::string("Posnetka zaslona ni mogoče shraniti: ") + what);
}

}  // namespace

Status save_png(Renderer& r, const std::wstring& path) {
  if (!r.swap_chain || !r.imaging) return fail(E_POINTER, "ni risalne površine");
  ComPtr<ID3D11Texture2D> back;
  HRESULT hr = r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back));
  if (FAILED(hr)) return fail(hr, "zadnji medpomnilnik");
  D3D11_TEXTURE2D_DESC desc{};
  back->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ComPtr<ID3D11Texture2D> staging;
  hr = r.device->CreateTexture2D(&desc, nullptr, &staging);
  if (FAILED(hr)) return fail(hr, "vmesna tekstura");
  r.immediate->CopyResource(staging.Get(), back.Get());
  D3D11_MAPPED_SUBRESOURCE mapped{};
  hr = r.immediate->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped);
  if (FAILED(hr)) return fail(hr, "branje teksture");

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  hr = r.imaging->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = r.imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(desc.Width, desc.Height);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr))
    hr = frame->WritePixels(desc.Height, mapped.RowPitch, mapped.RowPitch * desc.Height,
                            static_cast<BYTE*>(mapped.pData));
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  r.immediate->Unmap(staging.Get(), 0);
  if (FAILED(hr)) return fail(hr, "zapis PNG");
  return {};
}

}  // namespace vv::gfx
