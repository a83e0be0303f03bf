#pragma once
// Random bytes from the system's generator, for WebSocket keys and masks and
// multipart boundaries (cryptographic keys come from the TLS library).
#include <cstddef>
#include <cstdint>
#include <string>

namespace vv {

// n bytes; zeros in the (in practice impossible) case that the system generator fails.
std::string random_bytes(std::size_t n);
std::uint64_t random_word();

}  // namespace vv
