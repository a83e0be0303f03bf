// Device chain, size changes and the frame bracket of a window's renderer.
#include "gfx/renderer.h"

#include <dxgi1_5.h>

#include <atomic>
#include <string>

#include "base/files.h"
#include "log/log.h"

namespace vv::gfx {
namespace {

// Read in two places, create_device and present_with, and both skip it for a software renderer, so
// the fallback to WARP still works while it is set.
std::atomic<bool> g_fail_hardware{false};

// `what` is a noun phrase that the suffix completes into a sentence. The cast keeps the HRESULT's
// bit pattern, so a failure code stays a large unsigned number instead of a negative one.
Error step_error(HRESULT hr, const char* what) {
  return make_sys_error(static_cast<std::uint32_t>(hr), std::string(what) + " ni uspelo");
}

std::string code_and_message(const Error& e) { return files::hex_code(e.sys_code) + " " + e.message; }

// The adapter that drives the window's monitor; null when none is found.
ComPtr<IDXGIAdapter1> adapter_for_window(IDXGIFactory2* factory, HWND window) {
  // The nearest monitor stands in when the window lies outside all of them, so there is still
  // something to compare with.
  const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  ComPtr<IDXGIAdapter1> adapter;
  for (UINT a = 0; SUCCEEDED(factory->EnumAdapters1(a, &adapter)); ++a) {
    ComPtr<IDXGIOutput> output;
    for (UINT o = 0; SUCCEEDED(adapter->EnumOutputs(o, &output)); ++o) {
      DXGI_OUTPUT_DESC desc{};
      if (SUCCEEDED(output->GetDesc(&desc)) && desc.Monitor == monitor) return adapter;
      output.Reset();
    }
    adapter.Reset();
  }
  // Not an error: create_d3d then asks for the default hardware device.
  return nullptr;
}

HRESULT create_d3d(IDXGIAdapter1* adapter, bool software, ComPtr<ID3D11Device>& device,
                   ComPtr<ID3D11DeviceContext>& context) {
  // Direct2D can share a Direct3D 11 device only when it was made with BGRA support.
  const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
  HRESULT hr = E_FAIL;
  if (!software) {
    // Direct3D refuses an explicit adapter combined with the HARDWARE type, so a given adapter
    // needs UNKNOWN and a null one needs HARDWARE.
    hr = D3D11CreateDevice(adapter, adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE, nullptr, flags,
                           nullptr, 0, D3D11_SDK_VERSION, &device, nullptr, &context);
  }
  if (software || FAILED(hr)) {
    device.Reset();
    context.Reset();
    hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION, &device,
                           nullptr, &context);
  }
  // Callers test only the HRESULT and then use both pointers, so success without an object counts
  // as failure.
  if (SUCCEEDED(hr) && (!device || !context)) hr = E_FAIL;
  return hr;
}

// A composition swap chain must stretch and use a flip model; its premultiplied alpha lets the
// window be see-through. `tearing` counts only for a window swap chain, where it sets both the
// discard effect and the flag that presenting with tearing requires.
DXGI_SWAP_CHAIN_DESC1 swap_chain_desc(std::uint32_t width, std::uint32_t height, bool composition, bool tearing) {
  DXGI_SWAP_CHAIN_DESC1 d{};
  d.Width = width;
  d.Height = height;
  d.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  d.Stereo = FALSE;
  d.SampleDesc.Count = 1;
  d.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  // Flip-model swap chains need at least two buffers, and no multisampling.
  d.BufferCount = 2;
  if (composition) {
    d.Scaling = DXGI_SCALING_STRETCH;
    d.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    d.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  } else {
    d.Scaling = DXGI_SCALING_NONE;
    d.SwapEffect = tearing ? DXGI_SWAP_EFFECT_FLIP_DISCARD : DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    d.AlphaMode = DXGI_ALPHA_MODE_IGNORE;
    d.Flags = tearing ? DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0;
  }
  return d;
}

}  // namespace

void force_hardware_failure_for_tests(bool on) { g_fail_hardware.store(on); }

bool tearing_supported(IDXGIFactory2* factory) {
  ComPtr<IDXGIFactory5> f5;
  if (!factory || FAILED(factory->QueryInterface(IID_PPV_ARGS(&f5)))) return false;
  BOOL allow = FALSE;
  if (FAILED(f5->CheckFeatureSupport(DXGI_FEATURE_PRESENT_ALLOW_TEARING, &allow, sizeof(allow)))) return false;
  return allow != FALSE;
}

// Builds the chain in dependency order: Direct3D device, composition, swap chain, Direct2D,
// DirectWrite, WIC, then the target. Everything hangs on the local `r`, so an early error return
// releases what was made so far. COM must already be initialised on the calling thread, because
// WIC comes from CoCreateInstance.
Result<Renderer> create_device(HWND window, std::uint32_t width, std::uint32_t height, float dpi, bool composition,
                               bool software) {
  if (!software && g_fail_hardware.load()) return step_error(DXGI_ERROR_UNSUPPORTED, "Grafična kartica (preizkus)");
  // A 0 would not mean an empty picture to DXGI: a window swap chain takes it as the window's own
  // size, and a composition one refuses it. So 0 x 300 becomes 1 x 300.
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;

  Renderer r;
  r.window = window;
  r.dpi = dpi;
  r.width = width;
  r.height = height;
  r.software = software;
  r.composition_window = composition;

  ComPtr<IDXGIFactory2> factory;
  HRESULT hr = CreateDXGIFactory1(IID_PPV_ARGS(&factory));
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje tovarne DXGI");

  ComPtr<IDXGIAdapter1> adapter;
  if (!software) adapter = adapter_for_window(factory.Get(), window);
  hr = create_d3d(adapter.Get(), software, r.device, r.immediate);
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje naprave Direct3D 11");

  ComPtr<IDXGIDevice> dxgi_device;
  // The same device goes to DirectComposition and Direct2D, which is what lets Direct2D draw
  // straight into the swap chain's buffers.
  hr = r.device.As(&dxgi_device);
  if (FAILED(hr)) return step_error(hr, "Poizvedba naprave DXGI");

  if (composition) {
    hr = DCompositionCreateDevice(dxgi_device.Get(), IID_PPV_ARGS(&r.composition));
    if (FAILED(hr)) {
      // Wine has no DirectComposition: draw into the window itself instead.
      log::write(log::Level::Warn, "grafika",
                 "kompozicija ni na voljo (" + files::hex_code(static_cast<std::uint32_t>(hr)) +
                     "), rišem v okno brez kompozicije");
      r.composition.Reset();
    }
  }
  // Set from what was obtained, not from what was asked; composition_window keeps the ask for
  // recover.
  r.windowed = !r.composition;
  if (r.windowed) r.tearing = tearing_supported(factory.Get());

  const DXGI_SWAP_CHAIN_DESC1 desc = swap_chain_desc(width, height, !r.windowed, r.tearing);
  if (r.windowed) {
    hr = factory->CreateSwapChainForHwnd(r.device.Get(), window, &desc, nullptr, nullptr, &r.swap_chain);
    if (FAILED(hr)) return step_error(hr, "Ustvarjanje verige izmenjave");
  } else {
    hr = factory->CreateSwapChainForComposition(r.device.Get(), &desc, nullptr, &r.swap_chain);
    if (FAILED(hr)) return step_error(hr, "Ustvarjanje verige izmenjave za kompozicijo");
    // Target, visual and content form a small tree that takes effect only with the Commit at the
    // end. The steps are chained so that the first failure skips the rest and its code is the one
    // reported.
    hr = r.composition->CreateTargetForHwnd(window, TRUE, &r.composition_target);
    if (SUCCEEDED(hr)) hr = r.composition->CreateVisual(&r.composition_visual);
    if (SUCCEEDED(hr)) hr = r.composition_visual->SetContent(r.swap_chain.Get());
    if (SUCCEEDED(hr)) hr = r.composition_target->SetRoot(r.composition_visual.Get());
    if (SUCCEEDED(hr)) hr = r.composition->Commit();
    if (FAILED(hr)) return step_error(hr, "Priprava kompozicije");
  }
  // Keeps DXGI from switching the window to full screen on Alt+Enter; it has to be called on the
  // factory that made the swap chain.
  factory->MakeWindowAssociation(window, DXGI_MWA_NO_ALT_ENTER);

  D2D1_FACTORY_OPTIONS options{};
  hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                         reinterpret_cast<void**>(r.d2d_factory.GetAddressOf()));
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje tovarne Direct2D");
  hr = r.d2d_factory->CreateDevice(dxgi_device.Get(), &r.d2d_device);
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje naprave Direct2D");
  hr = r.d2d_device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &r.context);
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje risalnega konteksta");
  r.context->SetDpi(dpi, dpi);
  // ClearType blends each colour channel separately and needs an opaque background, which a
  // premultiplied composition surface does not promise.
  r.context->SetTextAntialiasMode(r.windowed ? D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE
                                             : D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  hr = r.context->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f), &r.brush);
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje čopiča");

  hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                           reinterpret_cast<IUnknown**>(r.dwrite.GetAddressOf()));
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje tovarne DirectWrite");
  hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&r.imaging));
  if (FAILED(hr)) return step_error(hr, "Ustvarjanje tovarne WIC");

  // Comes last because it needs the swap chain, the context and r.windowed.
  create_target(r);
  return r;
}

// When both attempts fail the caller gets the software error; the hardware one is only in the log.
Result<Renderer> create_renderer(HWND window, std::uint32_t width, std::uint32_t height, float dpi,
                                 bool composition) {
  Result<Renderer> hw = create_device(window, width, height, dpi, composition, false);
  if (hw) return hw;
  log::write(log::Level::Warn, "grafika",
             "grafična kartica ni uspela (" + code_and_message(hw.error()) + "), rišem s procesorjem");
  Result<Renderer> sw = create_device(window, width, height, dpi, composition, true);
  if (!sw)
    log::write(log::Level::Error, "grafika",
               "risanje ni mogoče niti s procesorjem (" + code_and_message(sw.error()) + ")");
  return sw;
}

bool is_device_loss(HRESULT hr) {
  // mingw spells the Direct2D code as an unsigned literal
  return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET ||
         hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
}

namespace {

// A failed step of the frame: a lost device is noted once, for the next frame to recover.
void note_failure(Renderer& r, HRESULT hr, const char* step) {
  // `lost` stays set until recover replaces the renderer, so later failures of the same device are
  // not logged again. Success codes fall out here too, so callers pass every result unchecked.
  if (!is_device_loss(hr) || r.lost) return;
  r.lost = true;
  log::write(log::Level::Warn, "grafika",
             std::string("naprava za risanje je izgubljena (") + step + " " +
                 files::hex_code(static_cast<std::uint32_t>(hr)) + "), ustvarim jo znova");
}

}  // namespace

bool recover(Renderer& r) {
  // A window holds one flip-model swap chain: the old one and its device go
  // first, or the new one is refused. The window, sizes and flags stay for a
  // later try when this one fails.
  { Renderer gone = std::move(r); }
  // Still readable after the move: moving a Renderer empties its COM pointers and containers but
  // merely copies plain members such as the handle, sizes and flags. `lost` survives the same way
  // when this attempt fails.
  Result<Renderer> made = create_renderer(r.window, r.width, r.height, r.dpi, r.composition_window);
  if (!made) return false;
  Renderer fresh = std::move(made).value();
  fresh.dump_on = r.dump_on;
  fresh.record_on = r.record_on;
  // A holder that made its bitmaps under number 3 sees 4 and knows they belong to a device that is
  // gone.
  fresh.device_generation = r.device_generation + 1;
  r = std::move(fresh);
  return true;
}

// Wraps buffer 0 as the context's target without copying it. On failure it returns with the target
// unset. The alpha mode must agree with the one swap_chain_desc chose.
void create_target(Renderer& r) {
  ComPtr<IDXGISurface> surface;
  if (!r.swap_chain || FAILED(r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&surface)))) return;
  const D2D1_BITMAP_PROPERTIES1 props = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM,
                        r.windowed ? D2D1_ALPHA_MODE_IGNORE : D2D1_ALPHA_MODE_PREMULTIPLIED),
      r.dpi, r.dpi);
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(r.context->CreateBitmapFromDxgiSurface(surface.Get(), &props, &bitmap))) return;
  r.target = bitmap;
  r.context->SetTarget(r.target.Get());
}

void resize(Renderer& r, std::uint32_t width, std::uint32_t height, float dpi) {
  width = width < 1 ? 1 : width;
  height = height < 1 ? 1 : height;
  if (width == r.width && height == r.height && dpi == r.dpi) return;
  // ResizeBuffers fails while anything still refers to a back buffer, so the context's target, the
  // bitmap, the view and the texture all go first. ClearState unbinds what the pipeline holds, and
  // Flush carries out destructions Direct3D has put off.
  r.context->SetTarget(nullptr);
  r.target.Reset();
  r.back_view.Reset();
  r.back_buffer.Reset();
  r.immediate->ClearState();
  r.immediate->Flush();
  DXGI_SWAP_CHAIN_DESC1 desc{};
  r.swap_chain->GetDesc1(&desc);
  // Count 0 and format UNKNOWN keep the present values. The tearing flag has to be passed again,
  // since it cannot be added or dropped by a resize.
  note_failure(r,
               r.swap_chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN,
                                           desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING),
               "ResizeBuffers");
  r.context->SetDpi(dpi, dpi);
  // These bitmaps were rasterised for the old DPI; a change of size alone keeps them.
  if (dpi != r.dpi) {
    lru_clear(r.text_bitmaps);
    lru_clear(r.row_bitmaps);
  }
  r.width = width;
  r.height = height;
  r.dpi = dpi;
  // Must follow the assignments above, because the target bitmap takes its DPI from r.dpi.
  create_target(r);
}

// Both members are set only after every step succeeded, so a failed call leaves them empty and the
// next one tries again.
HRESULT make_back_buffer_view(Renderer& r) {
  if (r.back_view) return S_OK;
  ComPtr<ID3D11Texture2D> back;
  HRESULT hr = r.swap_chain && r.device ? r.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back)) : E_POINTER;
  if (SUCCEEDED(hr) && !back) hr = E_FAIL;
  ComPtr<ID3D11RenderTargetView> view;
  if (SUCCEEDED(hr)) hr = r.device->CreateRenderTargetView(back.Get(), nullptr, &view);
  if (SUCCEEDED(hr) && !view) hr = E_FAIL;
  if (FAILED(hr)) return hr;
  r.back_buffer = std::move(back);
  r.back_view = std::move(view);
  return S_OK;
}

// Real and dry frames must start from the same value, or `shown` and `drawn` could not be
// compared.
constexpr std::uint64_t fold_seed = 14695981039346656037ull;

// Each byte is mixed in and multiplied, wrapping at 64 bits, so order matters. Call boundaries
// leave no trace: "ab" in one call gives the same number as "a" then "b" in two, and size 0
// changes nothing.
void note_shown(Renderer& r, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t h = r.shown;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  r.shown = h;
}

// Clears clip, layer and row state so that nothing left by the previous frame reaches this one.
// The transform is reset because Direct2D keeps it between frames.
void begin_draw(Renderer& r) {
  r.shown = fold_seed;
  r.frame_clips.clear();
  r.layers = 0;
  r.row.depth = 0;
  r.row.on = false;
  r.context->BeginDraw();
  r.context->SetTransform(D2D1::Matrix3x2F::Identity());
}

HRESULT end_draw(Renderer& r) {
  const HRESULT hr = r.context->EndDraw();
  note_failure(r, hr, "EndDraw");
  // The number later dry frames are measured against.
  r.drawn = r.shown;
  return hr;
}

bool begin_dry_frame(Renderer& r) {
  // There is no context after a recover that failed.
  if (!r.context) return false;
  // On the window's own target: switching targets churns Direct3D state, and
  // under Wine that alone woke the command thread. BeginDraw and EndDraw with
  // nothing between reach no Direct3D.
  r.shown = fold_seed;
  r.frame_clips.clear();
  r.layers = 0;
  r.row.depth = 0;
  r.row.on = false;
  r.dry = true;
  r.context->BeginDraw();
  r.context->SetTransform(D2D1::Matrix3x2F::Identity());
  return true;
}

// Leaves `drawn` alone: if the last real frame folded to A and this one to B, the answer is true,
// and stays true for each further dry frame giving B until end_draw stores it.
bool end_dry_frame(Renderer& r) {
  note_failure(r, r.context->EndDraw(), "EndDraw");
  r.dry = false;
  return r.shown != r.drawn;
}

namespace {

void present_with(Renderer& r, UINT interval, UINT flags) {
  if (r.swap_chain) {
    HRESULT hr = r.swap_chain->Present(interval, flags);
    // The seam: the graphics card "goes away" under a renderer that uses it.
    if (SUCCEEDED(hr) && !r.software && g_fail_hardware.load()) hr = DXGI_ERROR_DEVICE_REMOVED;
    note_failure(r, hr, "Present");
  }
  // Runs even when Present failed.
  if (r.composition) r.composition->Commit();
}

}  // namespace

void present(Renderer& r) { present_with(r, 1, 0); }

void present_at_once(Renderer& r) {
  // DXGI accepts the tearing flag only with interval 0 and on a swap chain created with tearing
  // allowed; r.tearing is set only for window swap chains, which are then made with that flag.
  if (r.tearing) present_with(r, 0, DXGI_PRESENT_ALLOW_TEARING);
  else present_with(r, 1, 0);
}

}  // namespace vv::gfx
