// Image files to pixels and pixels to PNG through WIC.
#include "gfx/image.h"

#include <wrl/client.h>

#include <cstring>
#include <limits>

#include "base/files.h"
#include "gfx/image_checks.h"

namespace vv::gfx {
namespace {

using Microsoft::WRL::ComPtr;

// Decodes image files into 32-bit blue, green, red rows and encodes such rows as PNG. Both
// decoders read the first frame's size and check it before allocating pixels; one then takes the
// frame's own bytes where the format allows, the other converts to premultiplied alpha. Work runs
// as a chain of HRESULTs in which a failed step skips the rest and ends as an Error with a message
// for the user. The functions that create their own WIC factory need COM initialised on the
// calling thread.
Error image_error(HRESULT hr) {
  return make_sys_error(static_cast<std::uint32_t>(hr),
                        "Slike ni mogoče prebrati (" + files::hex_code(static_cast<std::uint32_t>(hr)) + ").");
}

// Serves both ends of the size check, so a picture with a zero side gets this message too.
Error too_big(std::uint32_t w, std::uint32_t h) {
  return make_sys_error(static_cast<std::uint32_t>(E_INVALIDARG),
                        "Slika " + std::to_string(w) + " × " + std::to_string(h) + " točk je prevelika ali prazna.");
}

HRESULT memory_stream(IWICImagingFactory* factory, std::string_view bytes, ComPtr<IWICStream>& stream) {
  // The length is passed as a 32-bit DWORD; a larger buffer would be cut short by the cast below.
  // The stream reads the caller's bytes in place, so they must outlive it and whatever decodes
  // from it.
  if (bytes.size() > std::numeric_limits<DWORD>::max()) return E_INVALIDARG;
  HRESULT hr = factory->CreateStream(stream.GetAddressOf());
  if (SUCCEEDED(hr))
    hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                      static_cast<DWORD>(bytes.size()));
  return hr;
}

HRESULT copy_out(IWICBitmapSource* source, Image& image) {
  // Needs width and height already set and a source with 4 bytes per pixel. A picture of 1920 ×
  // 1080 has rows of 7680 bytes and takes 8,294,400 in all.
  const std::size_t stride = std::size_t{image.width} * 4;
  image.pixels.resize(stride * image.height);
  return source->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(image.pixels.size()),
                            image.pixels.data());
}

// 24-bit blue, green, red rows spread to 32 bits in place, from the last pixel back.
void spread_bgr(Image& image) {
  const std::size_t count = std::size_t{image.width} * image.height;
  std::uint8_t* p = image.pixels.data();
  // Going backwards, a write at i * 4 cannot hit a triple that is still to be read at a lower i.
  // Testing before the decrement also ends the loop correctly for a count of 0.
  for (std::size_t i = count; i-- > 0;) {
    // Red goes first: pixel 1 moves bytes 5, 4, 3 to 6, 5, 4, and starting with blue would
    // overwrite the green in byte 4. The fourth byte keeps old data until decode_image clears it.
    p[i * 4 + 2] = p[i * 3 + 2];
    p[i * 4 + 1] = p[i * 3 + 1];
    p[i * 4] = p[i * 3];
  }
}

// The frame's own pixels when they are already blue, green, red: Wine's
// converter costs more than the decoding itself on a full-screen picture.
HRESULT copy_native(IWICBitmapFrameDecode* frame, Image& image, bool& done) {
  // S_OK with `done` still false means the format needs the converter; it is not an error.
  done = false;
  WICPixelFormatGUID format{};
  HRESULT hr = frame->GetPixelFormat(&format);
  if (FAILED(hr)) return hr;
  const bool bgr24 = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
  // BGRA is taken as it is too: its colours are not blended with the alpha, which decode_image
  // then sets to 0.
  if (!bgr24 && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
    return S_OK;
  if (!bgr24) {
    hr = copy_out(frame, image);
  } else {
    const std::size_t stride = std::size_t{image.width} * 3;
    // Sized for 32 bits although the frame fills only three quarters: 100 × 10 pixels take 4000
    // bytes, 3000 of them read here, and spread_bgr needs the rest.
    image.pixels.resize(std::size_t{image.width} * image.height * 4);
    hr = frame->CopyPixels(nullptr, static_cast<UINT>(stride), static_cast<UINT>(stride * image.height),
                           image.pixels.data());
    if (SUCCEEDED(hr)) spread_bgr(image);
  }
  done = SUCCEEDED(hr);
  return hr;
}

}  // namespace

Result<Image> decode_image(std::string_view bytes, std::uint32_t max_side, std::uint64_t max_pixels) {
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.GetAddressOf()));
  if (FAILED(hr)) return image_error(hr);
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICFormatConverter> converter;
  hr = memory_stream(factory.Get(), bytes, stream);
  if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnLoad, decoder.GetAddressOf());
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.GetAddressOf());
  Image image;
  if (SUCCEEDED(hr)) hr = frame->GetSize(&image.width, &image.height);
  if (FAILED(hr)) return image_error(hr);
  // Checked before the pixels are decoded: a picture from the server or the
  // clipboard must not make us allocate gigabytes.
  if (!decoded_size_ok(image.width, image.height, max_side, max_pixels)) return too_big(image.width, image.height);
  bool copied = false;
  hr = copy_native(frame.Get(), image, copied);
  // The converter runs only for formats copy_native passed over, such as palette or grey pictures.
  if (SUCCEEDED(hr) && !copied) {
    hr = factory->CreateFormatConverter(converter.GetAddressOf());
    if (SUCCEEDED(hr))
      hr = converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGR, WICBitmapDitherTypeNone, nullptr, 0.0,
                                 WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr)) hr = copy_out(converter.Get(), image);
  }
  if (FAILED(hr)) return image_error(hr);
  // The fourth byte has no meaning in this result; zeroing it makes the bytes the same whether
  // they were copied, spread or converted.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 0;
  return image;
}

Result<Image> decode_image_limited(IWICImagingFactory* factory, std::string_view bytes, std::uint32_t announced_width,
                                   std::uint32_t announced_height) {
  // The announced size is checked before the data is touched, and the real size must then equal
  // it, so the buffer cannot grow past what was accepted here.
  if (!announced_size_ok(announced_width, announced_height)) return too_big(announced_width, announced_height);
  // The factory is the caller's and is only borrowed; null comes back as an error.
  if (!factory) return image_error(E_POINTER);
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  Image image;
  HRESULT hr = memory_stream(factory, bytes, stream);
  if (SUCCEEDED(hr)) hr = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.GetAddressOf());
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.GetAddressOf());
  if (SUCCEEDED(hr)) hr = frame->GetSize(&image.width, &image.height);
  if (FAILED(hr)) return image_error(hr);
  if (image.width != announced_width || image.height != announced_height)
    return make_sys_error(static_cast<std::uint32_t>(E_INVALIDARG),
                          "Velikost slike " + std::to_string(image.width) + " × " + std::to_string(image.height) +
                              " se ne ujema z napovedano.");
  ComPtr<IWICBitmapSource> converted;
  // Unlike decode_image, this keeps the alpha, with the colours premultiplied: white at alpha 128
  // is stored as 128, 128, 128, 128.
  hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.Get(), converted.GetAddressOf());
  if (SUCCEEDED(hr)) hr = copy_out(converted.Get(), image);
  if (FAILED(hr)) return image_error(hr);
  return image;
}

Result<std::string> encode_png(const Image& image) {
  // The pixel count must match before the copy loop below indexes by width and height; the width
  // limit also keeps `width * 3` within 32 bits.
  if (!pixel_buffer_ok(image.pixels.size(), image.width, image.height) || image.width == 0 || image.height == 0 ||
      image.width > 0x3FFFFFFF)
    return make_sys_error(static_cast<std::uint32_t>(E_INVALIDARG), "Slika nima toliko točk, kot jih napoveduje.");
  ComPtr<IWICImagingFactory> factory;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(factory.GetAddressOf()));
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  // TRUE hands the memory to the stream, which frees it on release, so it is not freed here and
  // the result must be copied out first.
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf());
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.GetAddressOf());
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.GetAddressOf(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(image.width, image.height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  // SetPixelFormat may replace the requested format with the nearest one the encoder supports;
  // rows of 3 bytes per pixel would then be misread, so that counts as failure.
  if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    const std::size_t count = std::size_t{image.width} * image.height;
    std::vector<std::uint8_t> bgr(count * 3);
    // Takes blue, green and red and leaves out the fourth byte, so the PNG has no transparency.
    for (std::size_t i = 0; i < count; ++i) std::memcpy(&bgr[i * 3], &image.pixels[i * 4], 3);
    hr = frame->WritePixels(image.height, image.width * 3, static_cast<UINT>(bgr.size()), bgr.data());
  }
  // The frame is committed before the encoder; the PNG in the stream is complete only after both.
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  STATSTG stat{};
  // The length comes from the stream because the memory block behind it can be larger than what
  // was written.
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.Get(), &memory);
  if (FAILED(hr)) return make_sys_error(static_cast<std::uint32_t>(hr), "Slike ni mogoče zapisati kot PNG.");
  const void* data = GlobalLock(memory);
  if (!data) return make_sys_error(static_cast<std::uint32_t>(E_FAIL), "Slike ni mogoče zapisati kot PNG.");
  std::string out(static_cast<const char*>(data), static_cast<std::size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return out;
}

}  // namespace vv::gfx
