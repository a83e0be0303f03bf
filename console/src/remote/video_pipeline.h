#pragma once
// The customer's screen on the graphics card: one picture texture (BGRA, the
// customer's screen size) written by decoded NV12 pictures, converted with
// BT.709 limited-range shaders, and by tiles; drawn scaled into a window's back
// buffer. All calls on the thread that owns the window, with its device.
#include <windows.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <optional>
#include <string_view>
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
// D3DCompile from d3dcompiler_47.dll, loaded on first use; entry "main".
Result<std::vector<std::uint8_t>> compile_shader(std::string_view source, const char* target);
Result<ComPtr<ID3D11SamplerState>> create_sampler(ID3D11Device* device, D3D11_FILTER filter);

// A black picture texture of the new size; a zero side or the same size does
// nothing; a failure keeps the old texture.
Status resize_textures(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context, std::uint32_t width,
                       std::uint32_t height);
// Converts one decoded picture into the picture texture from its top-left corner.
Status upload_frame(VideoPipeline& p, ID3D11Device* device, ID3D11DeviceContext* context,
                    const h264dec::Nv12Frame& frame);
// Draws the picture texture into the renderer's back buffer over the rectangle;
// the caller has ended its two-dimensional drawing and clears first.
Status draw_picture(VideoPipeline& p, gfx::Renderer& renderer, DrawRect rect, Sampler sampler);
// A copy of the texture in memory; none on any failure.
std::optional<BgrxPicture> read_back_picture(ID3D11Texture2D* texture, ID3D11Device* device,
                                             ID3D11DeviceContext* context);
// Copies a tile of 32-bit BGRA rows into the picture texture when it lies
// wholly inside it; false otherwise.
bool copy_tile(VideoPipeline& p, ID3D11DeviceContext* context, std::uint32_t x, std::uint32_t y, std::uint32_t width,
               std::uint32_t height, const std::uint8_t* bgra, std::size_t size);
// Drops the picture texture so nothing is drawn until the next size.
void release_picture(VideoPipeline& p);

}  // namespace vv::remote
