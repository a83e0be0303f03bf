// The picture pipeline: shaders and samplers, the picture texture, NV12
// conversion on the graphics card, drawing into the back buffer and read-back.
//
// Sections: shaders; creation; picture texture; NV12 upload; drawing; tiles
// and read-back.
#include "remote/video_pipeline.h"

#include <d3d11_1.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/files.h"
#include "base/try.h"
#include "gfx/shaders.h"
#include "gfx/texture_read.h"

namespace vv::remote {
namespace {

// Keeps the HRESULT as the error's code and repeats it in hexadecimal in the text, so a message
// shown to the user also names the failed result.
Error step_failed(HRESULT hr, const char* what) {
  const std::uint32_t code = static_cast<std::uint32_t>(hr);
  return make_sys_error(code, std::string(what) + " (" + files::hex_code(code) + ").");
}

// ---- shaders ----

// BT.709 limited range (luma 16-235, chroma 16-240) to full-range RGB. R is
// the screen's size over the planes' size: a picture smaller than the screen
// shows from its top-left corner, black beyond it. Arithmetic, not branches:
// Wine's shader compiler gets an early return wrong.
constexpr std::string_view nv12_source =
    "Texture2D<float4> Y:register(t0);Texture2D<float4> UV:register(t1);SamplerState S:register(s0);"
    "cbuffer C:register(b0){float4 R;};"
    "float4 main(float4 p:SV_Position,float2 s:TEXCOORD0):SV_Target{"
    "float2 t=s*R.xy;float k=1-saturate(floor(max(t.x,t.y)));"
    "float y=(Y.Sample(S,t).r-16.0/255)*1.1644;float2 c=UV.Sample(S,t).rg-128.0/255;"
    "return float4(k*saturate(y+1.7927*c.y),k*saturate(y-0.2132*c.x-0.5329*c.y),k*saturate(y+2.1124*c.x),1);}";

// Draws the BGRA picture texture. Alpha is forced to 1, because the fourth byte of a tile is
// whatever its sender put there.
constexpr std::string_view rgb_source =
    "Texture2D<float4> T:register(t0);SamplerState S:register(s0);"
    "float4 main(float4 p:SV_Position,float2 t:TEXCOORD0):SV_Target{return float4(T.Sample(S,t).rgb,1);}";

Result<ComPtr<ID3D11PixelShader>> pixel_shader(ID3D11Device* device, std::string_view source) {
  VV_TRY_LET(code, gfx::compile_shader(source, "ps_4_0"));
  ComPtr<ID3D11PixelShader> shader;
  HRESULT hr = device->CreatePixelShader(code->data(), code->size(), nullptr, &shader);
  // A call that reports success but hands back no object is turned into E_FAIL, so callers never
  // hold an empty pointer after success. The same check follows the other creation calls here.
  if (SUCCEEDED(hr) && !shader) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "Senčilnika slik ni mogoče ustvariti");
  return shader;
}

// ---- picture texture ----

D3D11_TEXTURE2D_DESC texture_desc(std::uint32_t width, std::uint32_t height, DXGI_FORMAT format) {
  // One mip level and one array slice make a single subresource, which is why the Map and
  // UpdateSubresource calls below use index 0. Usage stays at the default and no bind flags are
  // set: each caller adds its own.
  D3D11_TEXTURE2D_DESC d{};
  d.Width = width;
  d.Height = height;
  d.MipLevels = 1;
  d.ArraySize = 1;
  d.Format = format;
  d.SampleDesc.Count = 1;
  return d;
}

Status plane_texture(ID3D11Device* device, std::uint64_t width, std::uint64_t height, DXGI_FORMAT format,
                     ComPtr<ID3D11Texture2D>& texture, ComPtr<ID3D11ShaderResourceView>& view) {
  D3D11_TEXTURE2D_DESC d = texture_desc(static_cast<UINT>(width), static_cast<UINT>(height), format);
  // Dynamic with CPU write access, because the planes are rewritten through Map for each uploaded
  // picture. Such a texture can't be a render target, but the planes are only ever sampled.
  d.Usage = D3D11_USAGE_DYNAMIC;
  d.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  d.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  HRESULT hr = device->CreateTexture2D(&d, nullptr, &texture);
  if (SUCCEEDED(hr) && !texture) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = device->CreateShaderResourceView(texture.Get(), nullptr, &view);
  if (SUCCEEDED(hr) && !view) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "Teksture slike NV12 ni mogoče ustvariti");
  return {};
}

// Rows `pitch` apart into the mapped texture: the one copy of a picture on
// its way from the decoder's buffer to the card.
Status write_plane(ID3D11DeviceContext* context, ID3D11Texture2D* texture, const std::uint8_t* rows,
                   std::uint64_t pitch, std::uint64_t row_bytes, std::uint64_t count) {
  D3D11_MAPPED_SUBRESOURCE mapped{};
  // Discard gives fresh memory while the card may still be reading the previous picture, so the
  // call needn't wait for it. The old contents are lost with it, so the whole plane has to be
  // written each time.
  const HRESULT hr = context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) return step_failed(hr, "Teksture slike NV12 ni mogoče zapisati");
  auto* out = static_cast<std::uint8_t*>(mapped.pData);
  // One copy is possible only when neither side has padding. A plane 1366 bytes wide mapped with a
  // RowPitch of 1408 goes row by row, each row starting 1408 bytes after the last in the texture
  // but 1366 after it in a packed source.
  if (mapped.RowPitch == pitch && pitch == row_bytes)
    std::memcpy(out, rows, row_bytes * count);
  else
    for (std::uint64_t r = 0; r < count; ++r) std::memcpy(out + r * mapped.RowPitch, rows + r * pitch, row_bytes);
  context->Unmap(texture, 0);
  return {};
}

// The returned pointer is borrowed from the renderer's back_view: it is for immediate use and must
// not be kept or released.
Result<ID3D11RenderTargetView*> back_buffer_target(gfx::Renderer& r) {
  const HRESULT hr = gfx::make_back_buffer_view(r);
  if (FAILED(hr)) return step_failed(hr, "Slike ni mogoče narisati v okno");
  return r.back_view.Get();
}

// One triangle over the viewport into the target with the pixel shader and
// its textures; nothing stays bound after it.
template <std::size_t N>
void one_pass(const VideoPipeline& p, ID3D11DeviceContext* c, ID3D11RenderTargetView* target,
              const D3D11_VIEWPORT& viewport, ID3D11PixelShader* shader, ID3D11ShaderResourceView* const (&views)[N],
              ID3D11SamplerState* sampler) {
  c->OMSetRenderTargets(1, &target, nullptr);
  c->RSSetViewports(1, &viewport);
  c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  // No input layout and no vertex buffer: the vertex shader has to make its three corners from the
  // vertex number alone.
  c->IASetInputLayout(nullptr);
  c->VSSetShader(p.vertex_shader.Get(), nullptr, 0);
  c->PSSetShader(shader, nullptr, 0);
  c->PSSetShaderResources(0, static_cast<UINT>(N), views);
  c->PSSetSamplers(0, 1, &sampler);
  c->Draw(3, 0);
  // The picture texture is a target in convert_to_picture and a source in draw_picture. Direct3D
  // 11 doesn't allow both at once and would drop one of the bindings, so views and target are
  // unbound after each pass.
  ID3D11ShaderResourceView* none[N] = {};
  c->PSSetShaderResources(0, static_cast<UINT>(N), none);
  c->OMSetRenderTargets(0, nullptr, nullptr);
}

// One pass from the NV12 planes into the target over the viewport.
void draw_nv12(VideoPipeline& p, ID3D11DeviceContext* c, ID3D11RenderTargetView* target, const D3D11_VIEWPORT& viewport,
               ID3D11SamplerState* sampler) {
  // A 1920 x 1080 screen in planes of 1920 x 1088 gives 1 and about 0.9926, so the last 8 rows are
  // never shown. Planes of 960 x 540 for the same screen give 2 and 2: the picture fills the
  // top-left quarter and the rest is black.
  const float reach_x = static_cast<float>(p.picture_width) / static_cast<float>(p.nv12_width);
  const float reach_y = static_cast<float>(p.picture_height) / static_cast<float>(p.nv12_height);
  // The constant buffer is written only when a ratio changes. The stored ratios start at 0, which
  // no real picture gives, so the first draw always fills it.
  if (reach_x != p.reach_x || reach_y != p.reach_y) {
    const float reach[4] = {reach_x, reach_y, 0, 0};
    c->UpdateSubresource(p.nv12_reach.Get(), 0, nullptr, reach, 0, 0);
    p.reach_x = reach_x;
    p.reach_y = reach_y;
  }
  ID3D11Buffer* reach = p.nv12_reach.Get();
  c->PSSetConstantBuffers(0, 1, &reach);
  ID3D11ShaderResourceView* views[2] = {p.luma_view.Get(), p.chroma_view.Get()};
  one_pass(p, c, target, viewport, p.nv12_shader.Get(), views, sampler);
}

// Whether ClearView clears only its rectangles: a 2 x 1 target cleared black,
// then its right pixel white. Wine 8 takes the call and does nothing.
bool clear_view_works(ID3D11Device* device) {
  // Every failed step answers false, which costs only the narrower clear: clear_around then clears
  // the whole back buffer.
  ComPtr<ID3D11DeviceContext> context;
  device->GetImmediateContext(&context);
  ComPtr<ID3D11DeviceContext1> c1;
  if (!context || FAILED(context.As(&c1)) || !c1) return false;
  D3D11_TEXTURE2D_DESC d = texture_desc(2, 1, DXGI_FORMAT_B8G8R8A8_UNORM);
  d.BindFlags = D3D11_BIND_RENDER_TARGET;
  ComPtr<ID3D11Texture2D> texture;
  ComPtr<ID3D11RenderTargetView> target;
  if (FAILED(device->CreateTexture2D(&d, nullptr, &texture)) || !texture) return false;
  if (FAILED(device->CreateRenderTargetView(texture.Get(), nullptr, &target)) || !target) return false;
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  context->ClearRenderTargetView(target.Get(), black);
  const D3D11_RECT right{1, 0, 2, 1};
  c1->ClearView(target.Get(), white, &right, 1);
  Result<gfx::Image> read = gfx::read_texture(device, context.Get(), texture.Get());
  // Two pixels of four bytes. Byte 0 still being 0 shows that the left pixel was spared, and byte
  // 4 being 255 that the right one was really cleared; a call that does nothing fails the second
  // test, one that ignores the rectangle the first.
  return read && read->pixels.size() == 8 && read->pixels[0] == 0 && read->pixels[4] == 0xFF;
}

}  // namespace

// ---- creation ----

Result<VideoPipeline> create_video_pipeline(ID3D11Device* device) {
  // Everything is built in a local value, so a failure on the way releases what was already made
  // and the caller never gets a half-filled pipeline.
  VideoPipeline p;
  VV_TRY_LET(vs, gfx::compile_shader(gfx::viewport_vertex_source, "vs_4_0"));
  HRESULT hr = device->CreateVertexShader(vs->data(), vs->size(), nullptr, &p.vertex_shader);
  if (SUCCEEDED(hr) && !p.vertex_shader) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "Senčilnika oglišč ni mogoče ustvariti");
  VV_TRY_LET(nv12, pixel_shader(device, nv12_source));
  p.nv12_shader = std::move(nv12).value();
  VV_TRY_LET(rgb, pixel_shader(device, rgb_source));
  p.rgb_shader = std::move(rgb).value();
  VV_TRY_LET(linear, gfx::create_sampler(device, D3D11_FILTER_MIN_MAG_LINEAR_MIP_POINT));
  p.linear_sampler = std::move(linear).value();
  VV_TRY_LET(point, gfx::create_sampler(device, D3D11_FILTER_MIN_MAG_MIP_POINT));
  p.point_sampler = std::move(point).value();
  D3D11_BUFFER_DESC b{};
  // Sixteen bytes hold the shader's one float4; Direct3D 11 requires constant buffer sizes in
  // multiples of 16. It has no initial data, as draw_nv12 fills it before its first use.
  b.ByteWidth = 16;
  b.Usage = D3D11_USAGE_DEFAULT;
  b.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  hr = device->CreateBuffer(&b, nullptr, &p.nv12_reach);
  if (SUCCEEDED(hr) && !p.nv12_reach) hr = E_FAIL;
  if (FAILED(hr)) return step_failed(hr, "Senčilnika slik ni mogoče ustvariti");
  // Needs a working device but none of the shaders; the answer is kept, because the check draws
  // and reads back, which would be too slow for each frame.
  p.clear_rects = clear_view_works(device);
  return p;
}

Status resize_textures(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context, std::uint32_t width,
                       std::uint32_t height) {
  // The test for an existing texture matters as well as the sizes: without a texture, one is made
  // even when the numbers agree.
  if (width == 0 || height == 0 || (width == p.picture_width && height == p.picture_height && p.picture)) return {};
  D3D11_TEXTURE2D_DESC d = texture_desc(width, height, DXGI_FORMAT_B8G8R8A8_UNORM);
  d.BindFlags = D3D11_BIND_SHADER_RESOURCE | D3D11_BIND_RENDER_TARGET;
  ComPtr<ID3D11Texture2D> texture;
  ComPtr<ID3D11RenderTargetView> target;
  ComPtr<ID3D11ShaderResourceView> view;
  HRESULT hr = device->CreateTexture2D(&d, nullptr, &texture);
  if (SUCCEEDED(hr) && !texture) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = device->CreateRenderTargetView(texture.Get(), nullptr, &target);
  if (SUCCEEDED(hr) && !target) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    const float black[4] = {0, 0, 0, 1};
    // A new texture's contents are undefined, and tiles may cover just parts of it, so it starts
    // out black.
    context->ClearRenderTargetView(target.Get(), black);
    hr = device->CreateShaderResourceView(texture.Get(), nullptr, &view);
    if (SUCCEEDED(hr) && !view) hr = E_FAIL;
  }
  if (FAILED(hr)) return step_failed(hr, "Teksture zaslona stranke ni mogoče ustvariti");
  // The members are replaced only after all three objects exist, so texture, views and size always
  // belong together.
  p.picture = std::move(texture);
  p.picture_target = std::move(target);
  p.picture_view = std::move(view);
  p.picture_width = width;
  p.picture_height = height;
  p.nv12_newest = false;  // black until the next picture of the new size
  return {};
}

// The plane textures are kept for reuse. With no picture texture, upload_frame ignores frames and
// copy_tile refuses tiles until resize_textures has made a new one.
void release_picture(VideoPipeline& p) {
  p.nv12_newest = false;
  p.picture.Reset();
  p.picture_target.Reset();
  p.picture_view.Reset();
  p.picture_width = p.picture_height = 0;
}

// ---- NV12 upload ----

Status upload_frame(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context,
                    const h264dec::Nv12Frame& f) {
  // Frames that arrive before the screen's size is known are skipped without an error, since there
  // is nothing to relate their size to.
  if (f.width == 0 || !p.picture) return {};
  // A frame's planes are exactly sized by the decoder (a lent one's rows were
  // checked against its buffer there); anything else is no picture to draw.
  const bool packed_sizes = f.luma.size() == f.width * f.height && f.chroma.size() == f.width * f.height / 2;
  // A lent frame needs both pointers and a pitch of at least one row, a packed one exact sizes.
  // The limit of 16384 is the largest side of a 2D texture at feature level 11, and it also keeps
  // the later narrowing to 32 bits exact.
  if ((f.lent ? !f.lent_luma || !f.lent_chroma || f.pitch < f.width : !packed_sizes) || f.width > 16384 ||
      f.height > 16384)
    return make_sys_error(static_cast<std::uint32_t>(E_INVALIDARG), "Slika NV12 ima neveljavno velikost.");
  // Both planes are made before either replaces the old one, so a failure leaves a matching pair
  // with its recorded size.
  if (f.width != p.nv12_width || f.height != p.nv12_height) {
    ComPtr<ID3D11Texture2D> luma, chroma;
    ComPtr<ID3D11ShaderResourceView> luma_view, chroma_view;
    VV_TRY(plane_texture(device, f.width, f.height, DXGI_FORMAT_R8_UNORM, luma, luma_view));
    // Half the width and height, but two bytes per texel: 960 x 540 texels for a 1920 x 1080
    // picture, so a chroma row is again 1920 bytes. That is why the copy below uses the full width
    // with half the rows.
    VV_TRY(plane_texture(device, f.width / 2, f.height / 2, DXGI_FORMAT_R8G8_UNORM, chroma, chroma_view));
    p.luma = std::move(luma);
    p.luma_view = std::move(luma_view);
    p.chroma = std::move(chroma);
    p.chroma_view = std::move(chroma_view);
    p.nv12_width = f.width;
    p.nv12_height = f.height;
  }
  VV_TRY(write_plane(context, p.luma.Get(), h264dec::luma_row(f, 0), f.lent ? f.pitch : f.width, f.width, f.height));
  VV_TRY(write_plane(context, p.chroma.Get(), h264dec::chroma_row(f, 0), f.lent ? f.pitch : f.width, f.width,
                     f.height / 2));
  // Set only after both planes are written; from here on draw_picture prefers them to the BGRA
  // texture.
  p.nv12_newest = true;
  return {};
}

// ---- drawing ----

Status draw_picture(VideoPipeline& p, gfx::Renderer& r, DrawRect rect, Sampler choice) {
  // The planes win while they are newest, otherwise the BGRA texture is drawn. With neither there
  // is nothing to draw, and that counts as success.
  const bool nv12 = p.nv12_newest && p.luma_view;
  if (!nv12 && !p.picture_view) return {};
  VV_TRY_LET(target, back_buffer_target(r));
  ID3D11DeviceContext* c = r.immediate.Get();
  const D3D11_VIEWPORT viewport{rect.left, rect.top, rect.width, rect.height, 0, 1};
  if (nv12) {
    // One to one, point sampling hits every luma texel exactly and costs a
    // software rasterizer about a third less; each chroma pair then covers its
    // 2 x 2 block.
    draw_nv12(p, c, *target, viewport, choice == Sampler::Point ? p.point_sampler.Get() : p.linear_sampler.Get());
    return {};
  }
  ID3D11ShaderResourceView* views[1] = {p.picture_view.Get()};
  one_pass(p, c, *target, viewport, p.rgb_shader.Get(), views,
           choice == Sampler::Point ? p.point_sampler.Get() : p.linear_sampler.Get());
  return {};
}

// Does nothing unless the planes are newest, so repeated calls cost one pass at most. Clearing the
// flag at the end makes draw_picture switch to the BGRA texture, which by then shows the same
// picture.
void convert_to_picture(VideoPipeline& p, ID3D11DeviceContext* context) {
  if (!p.nv12_newest || !p.picture_target || !p.luma_view) return;
  const D3D11_VIEWPORT viewport{0, 0, static_cast<float>(p.picture_width), static_cast<float>(p.picture_height), 0, 1};
  // The viewport has the screen's own size, so each pixel centre falls on a luma texel centre and
  // linear sampling leaves the luma sharp; only the coarser chroma is blended.
  draw_nv12(p, context, p.picture_target.Get(), viewport, p.linear_sampler.Get());
  p.nv12_newest = false;
}

// Must run before draw_picture: the fallback clears the whole back buffer, picture and covered
// rows included.
Status clear_around(const VideoPipeline& p, gfx::Renderer& r, DrawRect rect, std::uint32_t rgb,
                    std::uint32_t covered_top) {
  const std::vector<D3D11_RECT> bars = bars_around(rect, r.width, r.height, covered_top);
  if (bars.empty()) return {};  // the picture covers every pixel: nothing to clear
  VV_TRY_LET(target, back_buffer_target(r));
  // The colour is 0xRRGGBB, so red sits in the highest of the three bytes: 0xFF8000 becomes 1,
  // about 0.502 and 0.
  const float colour[4] = {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
  ComPtr<ID3D11DeviceContext1> c1;
  if (!p.clear_rects || FAILED(r.immediate.As(&c1)) || !c1) {
    // Without rectangles the whole target is cleared; the picture is drawn over it next.
    r.immediate->ClearRenderTargetView(*target, colour);
    return {};
  }
  c1->ClearView(*target, colour, bars.data(), static_cast<UINT>(bars.size()));
  return {};
}

std::vector<D3D11_RECT> bars_around(DrawRect rect, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t covered_top) {
  const auto w = static_cast<LONG>(width), h = static_cast<LONG>(height);
  // A pixel belongs to the picture when its centre lies inside the rectangle.
  const auto edge = [](float v, LONG limit) {
    // Gives the first pixel whose centre is at or past the edge: 100.5 gives 100, 100.6 gives 101.
    // The same rule serves the right and bottom edges as exclusive ends, so the bars meet the
    // drawn picture without a gap or overlap.
    return static_cast<LONG>(std::clamp(std::ceil(v - 0.5f), 0.0f, static_cast<float>(limit)));
  };
  const LONG l = edge(rect.left, w), r = edge(rect.left + rect.width, w), t = edge(rect.top, h),
             b = edge(rect.top + rect.height, h);
  std::vector<D3D11_RECT> out;
  if (w == 0 || h == 0) return out;
  const LONG c = static_cast<LONG>(std::min<std::uint32_t>(covered_top, height));
  const auto add = [&](D3D11_RECT bar) {
    // Each bar is cut at the covered rows first and dropped when nothing is left of it, so callers
    // never get an empty rectangle.
    bar.top = std::max(bar.top, c);
    if (bar.top < bar.bottom && bar.left < bar.right) out.push_back(bar);
  };
  if (l >= r || t >= b) {
    add({0, 0, w, h});
    return out;
  }
  // Top and bottom bars take the full width and the side bars only the rows between, so none
  // overlap. A 1280 x 720 target with a picture 960 wide at left 160 and full height yields just
  // two: columns 0 to 160 and 1120 to 1280.
  add({0, 0, w, t});
  add({0, b, w, h});
  add({0, t, l, b});
  add({r, t, w, b});
  return out;
}

// ---- tiles and read-back ----

bool copy_tile(VideoPipeline& p, ID3D11DeviceContext* context, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t height, const std::uint8_t* bgra, std::size_t size) {
  if (!p.picture || width == 0 || height == 0) return false;
  // Subtracting avoids the wrap that x + width could have in 32 bits; the test of x before it
  // keeps the difference from going below zero. On a 1920 wide picture, x 1900 takes a width of 20
  // but not 21.
  if (x > p.picture_width || width > p.picture_width - x || y > p.picture_height || height > p.picture_height - y)
    return false;
  // Counts the complete rows in the buffer by division, which can't overflow: 16384 bytes make 64
  // rows of 64 pixels, one byte less only 63, and the tile is refused.
  if (size / 4 / width < height) return false;
  convert_to_picture(p, context);  // the tile lands on the picture shown now
  // Right and bottom are exclusive, and a 2D texture needs a depth from 0 to 1. The rows are taken
  // as tightly packed, width * 4 bytes apart.
  const D3D11_BOX box{x, y, 0, x + width, y + height, 1};
  context->UpdateSubresource(p.picture.Get(), 0, &box, bgra, width * 4, 0);
  return true;
}

std::optional<BgrxPicture> read_back_picture(ID3D11Texture2D* texture, ID3D11Device* device,
                                             ID3D11DeviceContext* context) {
  Result<gfx::Image> read = gfx::read_texture(device, context, texture);
  if (!read) return std::nullopt;
  BgrxPicture out{std::move(read->pixels), read->width, read->height};
  // Brings the fourth byte to the 0 that BgrxPicture promises, whatever the texture held as alpha.
  // Code that needs opaque pixels, such as copy_picture, has to set it again.
  for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 0;
  return out;
}

std::optional<BgrxPicture> read_back_picture(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context) {
  if (!p.picture) return std::nullopt;
  // Without this the copy would show the last converted picture or tile state instead of the
  // newest frame.
  convert_to_picture(p, context);
  return read_back_picture(p.picture.Get(), device, context);
}

}  // namespace vv::remote
