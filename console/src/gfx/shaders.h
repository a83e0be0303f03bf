#pragma once
// Direct3D shaders compiled at run time, the one vertex shader every
// full-viewport pass uses, and samplers.
#include <windows.h>

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vv::gfx {

// One triangle over the whole viewport, made from the vertex number; t runs
// from (0, 0) top left to (1, 1) bottom right.
inline constexpr std::string_view viewport_vertex_source =
    "struct O{float4 p:SV_Position;float2 t:TEXCOORD0;};"
    "O main(uint i:SV_VertexID){O o;o.t=float2((i<<1)&2,i&2);o.p=float4(o.t.x*2-1,1-o.t.y*2,0,1);return o;}";

// D3DCompile from d3dcompiler_47.dll, loaded on first use; entry "main".
Result<std::vector<std::uint8_t>> compile_shader(std::string_view source, const char* target);
// Clamped at the edges, one level.
Result<Microsoft::WRL::ComPtr<ID3D11SamplerState>> create_sampler(ID3D11Device* device, D3D11_FILTER filter);

}  // namespace vv::gfx
