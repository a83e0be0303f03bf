/*
 * Builds what the drawing and decoder tests share: a COM apartment, a log in a scratch folder,
 * encoded pictures and raw pixels. Two pieces of state outlive a call: a flag for each thread in
 * init_com, and the log path, which open_test_log fills once and read_log then reads. So
 * open_test_log has to run before read_log. encode_fixture enters COM itself and needs no earlier
 * call.
 */
#include "gfx/test_helpers.h"

#include <gtest/gtest.h>

#include <mutex>

#include "base/files.h"
#include "log/log.h"

namespace vv::test {

using Microsoft::WRL::ComPtr;

void init_com() {
  thread_local bool done = false;
  if (!done) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    done = true;
  }
}

std::wstring scratch_dir(const std::wstring& name) {
  // The process id keeps test programs running side by side apart; the same name within one
  // process gives the same folder.
  const std::wstring dir =
      files::join(files::temp_dir(), L"vv-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name);
  files::create_dirs(dir);
  return dir;
}

namespace {
std::wstring g_log_path;
}

// The log opens once per process: when another suite opened it first, its
// folder stands, so the path is taken right after our open.
void open_test_log() {
  static std::once_flag once;
  std::call_once(once, [] {
    bool present = false;
    files::env(L"RUVEDIRADORUZ_ADMIN_DATA", &present);
    // A folder already set in the environment is kept. The variable is set before log::open, so
    // that the log lands there.
    if (!present) set_env(L"RUVEDIRADORUZ_ADMIN_DATA", scratch_dir(L"data").c_str());
    log::open();
    g_log_path = log::file_path(0);
  });
}

std::string read_log() {
  const auto text = files::read_all(g_log_path);
  // A file that cannot be read gives empty text, not a failure.
  return text ? text.value() : std::string();
}

std::string encode_fixture(const GUID& container, const WICPixelFormatGUID& format, std::uint32_t width,
                           std::uint32_t height, const std::vector<std::uint8_t>& bgra) {
  init_com();
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IWICBitmap> source;
  HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (SUCCEEDED(hr))
    hr = factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, width * 4,
                                         static_cast<UINT>(bgra.size()), const_cast<BYTE*>(bgra.data()), &source);
  // TRUE makes the stream own its memory, which goes with the last reference, so the bytes are
  // copied into out before returning.
  if (SUCCEEDED(hr)) hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(hr)) hr = factory->CreateEncoder(container, nullptr, &encoder);
  if (SUCCEEDED(hr)) hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Initialize(nullptr);
  if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
  // SetPixelFormat may write back another format than the one asked for, hence a copy that can
  // change.
  WICPixelFormatGUID chosen = format;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&chosen);
  if (SUCCEEDED(hr)) hr = frame->WriteSource(source.Get(), nullptr);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  // The frame is committed before the encoder; only after both is the container complete in the
  // stream.
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  HGLOBAL memory = nullptr;
  STATSTG stat{};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.Get(), &memory);
  EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
  if (FAILED(hr)) return {};
  const char* data = static_cast<const char*>(GlobalLock(memory));
  // The length comes from Stat because the memory block can be larger than the stream written into
  // it.
  std::string out(data, static_cast<std::size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return out;
}

std::vector<std::uint8_t> solid(std::uint32_t width, std::uint32_t height, std::uint32_t argb) {
  // Widening before multiplying keeps large sizes from wrapping at 32 bits.
  std::vector<std::uint8_t> px(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // Lowest byte first: 0x80FF4000 becomes 00 40 FF 80, which is B, G, R, A.
    px[i] = argb & 0xFF;
    px[i + 1] = (argb >> 8) & 0xFF;
    px[i + 2] = (argb >> 16) & 0xFF;
    px[i + 3] = (argb >> 24) & 0xFF;
  }
  return px;
}

std::uint32_t png_crc(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives an all-ones mask when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch. Empty input ends as 0.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

void set_env(const wchar_t* name, const wchar_t* value) { SetEnvironmentVariableW(name, value); }

}  // namespace vv::test
