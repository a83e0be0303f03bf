#pragma once
// Block functions behind sha256::compress_block; the tests compare the two.
#include <cstddef>
#include <cstdint>

namespace vv::sha256 {

extern const std::uint32_t round_constants[64];

void compress_blocks_portable(std::uint32_t* h, const std::uint8_t* data, std::size_t count);
// Needs the SHA, SSSE3 and SSE4.1 instructions; only called when the CPU has them.
void compress_blocks_shani(std::uint32_t* h, const std::uint8_t* data, std::size_t count);

}  // namespace vv::sha256
