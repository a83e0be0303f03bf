// The window's back buffer as a PNG file, for the test screenshot hooks.
#include <string>

#include "gfx/renderer.h"
#include "gfx/texture_read.h"

namespace vv::gfx {
namespace {

// Keeps the HRESULT's bits unchanged as an unsigned system code, so E_POINTER is stored as
// 0x80004003; `what` names the step that failed.
Status fail(HRESULT hr, const std::string& what) {
  return make_sys_error(static_cast<std::uint32_t>(hr), "Posnetka zaslona ni mogoče shraniti: " + what);
}

}  // namespace

Status save_png(Renderer& r, const std::wstring& path) {
  if (!r.swap_chain || !r.imaging) return fail(E_POINTER, "ni risalne površine");
  ComPtr<ID3D11Texture2D> back;
  HRESULT hr = r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back));
  if (FAILED(hr)) return fail(hr, "zadnji medpomnilnik");
  // The pixels are copied into CPU memory first, since the encoder takes a plain buffer. A failed
  // read already carries a code and a message, and both are wrapped again here.
  Result<Image> read = read_texture(r.device.Get(), r.immediate.Get(), back.Get());
  if (!read) return fail(static_cast<HRESULT>(read.error().sys_code), read.error().message);
  Image& shot = read.value();
  // Bytes per row at four bytes a pixel with no padding: a width of 1920 gives 7680.
  const UINT stride = shot.width * 4;

  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // Each step runs only while hr still holds success, so the first failure skips the rest and
  // reaches the single check at the end.
  hr = r.imaging->CreateStream(&stream);
  if (SUCCEEDED(hr)) hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE);
  if (SUCCEEDED(hr)) hr = r.imaging->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(shot.width, shot.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr))
    hr = frame->WritePixels(shot.height, stride, static_cast<UINT>(shot.pixels.size()), shot.pixels.data());
  // The frame has to be committed before its encoder; the encoder's commit then completes the
  // file.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  if (FAILED(hr)) return fail(hr, "zapis PNG");
  return {};
}

}  // namespace vv::gfx
