#pragma once
// A texture's pixels in memory through a staging copy: the back buffer for a
// screenshot, a session's picture for the clipboard and for tests.
#include <d3d11.h>

#include "base/result.h"
#include "gfx/image.h"

namespace vv::gfx {

// The texture's 32-bit pixels as it holds them. The error's text names the
// failed step ("vmesna tekstura", "branje teksture") and carries its HRESULT.
Result<Image> read_texture(ID3D11Device* device, ID3D11DeviceContext* context, ID3D11Texture2D* texture);

}  // namespace vv::gfx
