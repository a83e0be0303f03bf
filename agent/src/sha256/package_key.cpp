#include "sha256/sha256.h"

#if defined(VV_TEST_PACKAGE_PUBLIC_KEY)
// Compiled into test programs only, with the key pair the tests generated.
namespace vv::sha256 {
std::string_view package_public_key() { return VV_TEST_PACKAGE_PUBLIC_KEY; }
}  // namespace vv::sha256
#else
#include "product_config.h"

namespace vv::sha256 {
// The service's key comes from the build configuration; without one no package verifies.
std::string_view package_public_key() { return VV_PACKAGE_PUBLIC_KEY; }
}  // namespace vv::sha256
#endif
