#pragma once
// The customer's screen on the graphics card. A decoded NV12 picture stays in
// its two plane textures and is drawn straight into the window's back buffer
// in one pass (BT.709 limited range); tiles go into a BGRA picture texture of
// the customer's screen size, which the NV12 picture is converted into only
// when a tile lands on it or the picture is read back. All calls on the thread
// that owns the window, with its device.
#include <windows.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.h"
#include "gfx/renderer.h"
#include "h264dec/nv12.h"

namespace vv::remote {

using Microsoft::WRL::ComPtr;

struct VideoPipeline {
  ComPtr<ID3D11VertexShader> vertex_shader;
  ComPtr<ID3D11PixelShader> nv12_shader;
  ComPtr<ID3D11PixelShader> rgb_shader;
  ComPtr<ID3D11SamplerState> linear_sampler;
  ComPtr<ID3D11SamplerState> point_sampler;
  ComPtr<ID3D11Texture2D> picture;
  ComPtr<ID3D11RenderTargetView> picture_target;
  ComPtr<ID3D11ShaderResourceView> picture_view;
  std::uint32_t picture_width = 0;
  std::uint32_t picture_height = 0;
  ComPtr<ID3D11Texture2D> luma;
  ComPtr<ID3D11ShaderResourceView> luma_view;
  ComPtr<ID3D11Texture2D> chroma;
  ComPtr<ID3D11ShaderResourceView> chroma_view;
  std::uint64_t nv12_width = 0;
  std::uint64_t nv12_height = 0;
  // The newest picture is the NV12 one; the BGRA texture is behind it.
  bool nv12_newest = false;
  // How far the screen reaches into the NV12 planes (x, y); beyond 1 is black.
  ComPtr<ID3D11Buffer> nv12_reach;
  float reach_x = 0, reach_y = 0;
  // ClearView honours its rectangles on this device (checked once).
  bool clear_rects = false;
  // The renderer's device generation it was made under.
  std::uint32_t device_generation = 0;
};

// 32-bit pixels blue, green, red, 0; rows top to bottom without padding.
struct BgrxPicture {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct DrawRect {
  float left, top, width, height;  // back-buffer pixels
};

enum class Sampler : std::uint8_t { Linear = 0, Point = 1 };

// Compiles the three shaders and makes both samplers; no textures yet.
Result<VideoPipeline> create_video_pipeline(ID3D11Device* device);

// A black picture texture of the new size; a zero side or the same size does
// nothing; a failure keeps the old texture.
Status resize_textures(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context, std::uint32_t width,
                       std::uint32_t height);
// Writes one decoded picture into the NV12 plane textures; it shows from the
// screen's top-left corner, and what it does not cover is black.
Status upload_frame(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context,
                    const h264dec::Nv12Frame& frame);
// Brings the BGRA picture texture up to the newest NV12 picture (one pass).
void convert_to_picture(VideoPipeline& p, ID3D11DeviceContext* context);
// Draws the newest picture into the renderer's back buffer over the
// rectangle; the caller has ended its two-dimensional drawing. What lies
// outside the rectangle is left as it is (see clear_around).
Status draw_picture(VideoPipeline& p, gfx::Renderer& renderer, DrawRect rect, Sampler sampler);
// A Direct3D clear of the back buffer outside the rectangle only: the bars
// beside a picture that covers the rest; nothing when it covers every pixel.
// The top `covered_top` rows are left as they are: the frame paints them
// opaquely after. Where ClearView ignores rectangles the whole back buffer is
// cleared instead, as one clear.
Status clear_around(const VideoPipeline& p, gfx::Renderer& renderer, DrawRect rect, std::uint32_t rgb,
                    std::uint32_t covered_top = 0);
// The parts of a width x height target outside the rectangle (a pixel is the
// picture's when its centre lies inside it) and below the top `covered_top`
// rows, at most four; the whole target below them when the rectangle covers
// no pixel.
std::vector<D3D11_RECT> bars_around(DrawRect rect, std::uint32_t width, std::uint32_t height,
                                    std::uint32_t covered_top = 0);
// A copy of the texture in memory; none on any failure.
std::optional<BgrxPicture> read_back_picture(ID3D11Texture2D* texture, ID3D11Device* device,
                                             ID3D11DeviceContext* context);
// A copy of the newest picture at the screen's size; none without one.
std::optional<BgrxPicture> read_back_picture(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context);
// Copies a tile of 32-bit BGRA rows into the picture texture when it lies
// wholly inside it (over the newest picture); false otherwise.
bool copy_tile(VideoPipeline& p, ID3D11DeviceContext* context, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t height, const std::uint8_t* bgra, std::size_t size);
// Drops the picture texture so nothing is drawn until the next size.
void release_picture(VideoPipeline& p);

}  // namespace vv::remote
