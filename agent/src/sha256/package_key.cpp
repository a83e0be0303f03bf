#include "sha256/sha256.h"

#include "product_config.h"

namespace vv::sha256 {

// The service's key comes from the build configuration; without one no package verifies.
std::string_view package_public_key() { return VV_PACKAGE_PUBLIC_KEY; }

}  // namespace vv::sha256
