// The renderer's own Direct3D blit of a cached row or block bitmap onto the
// back buffer (see BitmapPass): one to one, point sampled and blended as
// premultiplied pixels, so it shows what the Direct2D blit would; the
// bitmap's opaque rectangle is copied instead.
#include <d3d11.h>

#include <algorithm>

#include "gfx/draw_internal.h"
#include "gfx/shaders.h"

namespace vv::gfx {
namespace {

constexpr std::string_view blit_source =
    "Texture2D<float4> T:register(t0);SamplerState S:register(s0);"
    "float4 main(float4 p:SV_Position,float2 t:TEXCOORD0):SV_Target{return T.Sample(S,t);}";

bool make_pass(Renderer& r) {
  BitmapPass& p = r.bitmap_pass;
  if (p.pixel_shader) return true;
  if (p.failed || !r.device) return false;
  p.failed = true;  // until every part is made
  const Result<std::vector<std::uint8_t>> vs = compile_shader(viewport_vertex_source, "vs_4_0");
  const Result<std::vector<std::uint8_t>> ps = compile_shader(blit_source, "ps_4_0");
  if (!vs || !ps) return false;
  ComPtr<ID3D11VertexShader> vertex;
  ComPtr<ID3D11PixelShader> pixel;
  if (FAILED(r.device->CreateVertexShader(vs->data(), vs->size(), nullptr, &vertex)) || !vertex) return false;
  if (FAILED(r.device->CreatePixelShader(ps->data(), ps->size(), nullptr, &pixel)) || !pixel) return false;
  Result<ComPtr<ID3D11SamplerState>> sampler = create_sampler(r.device.Get(), D3D11_FILTER_MIN_MAG_MIP_POINT);
  if (!sampler) return false;
  D3D11_BLEND_DESC d{};
  D3D11_RENDER_TARGET_BLEND_DESC& t = d.RenderTarget[0];
  t.BlendEnable = TRUE;
  t.SrcBlend = t.SrcBlendAlpha = D3D11_BLEND_ONE;
  t.DestBlend = t.DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
  t.BlendOp = t.BlendOpAlpha = D3D11_BLEND_OP_ADD;
  t.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  ComPtr<ID3D11BlendState> blend;
  if (FAILED(r.device->CreateBlendState(&d, &blend)) || !blend) return false;
  D3D11_RASTERIZER_DESC raster{};
  raster.FillMode = D3D11_FILL_SOLID;
  raster.CullMode = D3D11_CULL_BACK;
  raster.DepthClipEnable = TRUE;
  raster.ScissorEnable = TRUE;
  ComPtr<ID3D11RasterizerState> scissored;
  if (FAILED(r.device->CreateRasterizerState(&raster, &scissored)) || !scissored) return false;
  p.scissored = std::move(scissored);
  p.vertex_shader = std::move(vertex);
  p.pixel_shader = std::move(pixel);
  p.sampler = std::move(sampler).value();
  p.blend = std::move(blend);
  p.failed = false;
  return true;
}

bool shader_view(Renderer& r, RowBitmap& b) {
  if (b.view) return true;
  ComPtr<IDXGISurface> surface;
  ComPtr<ID3D11Texture2D> texture;
  if (!b.bitmap || FAILED(b.bitmap->GetSurface(&surface)) || !surface || FAILED(surface.As(&texture)) || !texture)
    return false;
  b.texture = texture;
  D3D11_TEXTURE2D_DESC d{};
  texture->GetDesc(&d);
  // The bitmap's own texture, all of it: the pass maps the texture onto the bitmap's pixels.
  const D2D1_SIZE_U size = b.bitmap->GetPixelSize();
  if (!(d.BindFlags & D3D11_BIND_SHADER_RESOURCE) || d.Format != DXGI_FORMAT_B8G8R8A8_UNORM || d.Width != size.width ||
      d.Height != size.height || d.MipLevels != 1 || d.ArraySize != 1)
    return false;
  return SUCCEEDED(r.device->CreateShaderResourceView(texture.Get(), nullptr, &b.view)) && b.view;
}

// Whether the frame's context would put the bitmap on the back buffer
// unclipped: no clip or layer of its own, its target the window's.
bool unclipped_on_window(const Renderer& r) {
  if (!r.frame_clips.empty() || r.layers != 0 || !r.target) return false;
  ComPtr<ID2D1Image> target;
  r.context->GetTarget(&target);
  return target.Get() == static_cast<ID2D1Image*>(r.target.Get());
}

// The bitmap's opaque rectangle onto the back buffer with its top-left
// corner at (x, y), cut to the back buffer.
void copy_opaque(Renderer& r, const RowBitmap& b, LONG x, LONG y) {
  const D3D11_RECT o = b.opaque;
  const LONG left = std::max(o.left + x, 0L), top = std::max(o.top + y, 0L);
  const LONG right = std::min(o.right + x, static_cast<LONG>(r.width));
  const LONG bottom = std::min(o.bottom + y, static_cast<LONG>(r.height));
  if (left >= right || top >= bottom) return;
  const D3D11_BOX box{static_cast<UINT>(left - x), static_cast<UINT>(top - y), 0, static_cast<UINT>(right - x),
                      static_cast<UINT>(bottom - y), 1};
  r.immediate->CopySubresourceRegion(r.back_buffer.Get(), 0, static_cast<UINT>(left), static_cast<UINT>(top), 0,
                                     b.texture.Get(), 0, &box);
}

}  // namespace

bool blit_with_pass(Renderer& r, RowBitmap& b, float px, float py) {
  if (!r.row.direct3d || r.dry || !r.context || !unclipped_on_window(r) || !make_pass(r) || !shader_view(r, b) ||
      FAILED(make_back_buffer_view(r)))
    return false;
  // What the frame's context drew so far reaches the device first, so the
  // blit lands over it; a failure there shows at EndDraw.
  (void)r.context->Flush();
  const BitmapPass& p = r.bitmap_pass;
  ID3D11DeviceContext* c = r.immediate.Get();
  const D2D1_SIZE_U size = b.bitmap->GetPixelSize();
  const D3D11_VIEWPORT viewport{px, py, static_cast<float>(size.width), static_cast<float>(size.height), 0, 1};
  ID3D11RenderTargetView* target = r.back_view.Get();
  ID3D11ShaderResourceView* view = b.view.Get();
  ID3D11SamplerState* sampler = p.sampler.Get();
  c->OMSetRenderTargets(1, &target, nullptr);
  c->OMSetBlendState(p.blend.Get(), nullptr, 0xFFFFFFFF);
  c->RSSetViewports(1, &viewport);
  c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  c->IASetInputLayout(nullptr);
  c->VSSetShader(p.vertex_shader.Get(), nullptr, 0);
  c->PSSetShader(p.pixel_shader.Get(), nullptr, 0);
  c->PSSetShaderResources(0, 1, &view);
  c->PSSetSamplers(0, 1, &sampler);
  const D3D11_RECT o = b.opaque;
  const auto x = static_cast<LONG>(px), y = static_cast<LONG>(py);
  const auto bw = static_cast<LONG>(size.width), bh = static_cast<LONG>(size.height);
  if (o.left >= o.right || o.top >= o.bottom) {
    c->Draw(3, 0);
  } else {
    // Blending costs a software rasterizer per pixel: the opaque part is
    // copied (the same pixels, as an opaque pixel blends to itself), only
    // the strips around it are blended.
    copy_opaque(r, b, x, y);
    const D3D11_RECT strips[4] = {{0, 0, bw, o.top}, {0, o.bottom, bw, bh}, {0, o.top, o.left, o.bottom},
                                  {o.right, o.top, bw, o.bottom}};
    c->RSSetState(p.scissored.Get());
    for (const D3D11_RECT& strip : strips) {
      if (strip.left >= strip.right || strip.top >= strip.bottom) continue;
      const D3D11_RECT at{strip.left + x, strip.top + y, strip.right + x, strip.bottom + y};
      c->RSSetScissorRects(1, &at);
      c->Draw(3, 0);
    }
    c->RSSetState(nullptr);
  }
  // Nothing stays bound: the next pass of the window sets what it needs.
  ID3D11ShaderResourceView* none = nullptr;
  c->PSSetShaderResources(0, 1, &none);
  c->OMSetRenderTargets(0, nullptr, nullptr);
  c->OMSetBlendState(nullptr, nullptr, 0xFFFFFFFF);
  ++r.row.passes;
  return true;
}

}  // namespace vv::gfx
