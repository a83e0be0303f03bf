#pragma once
// Overwrites a secret held in memory before it is freed.
#include <cstddef>
#include <string>

namespace vv {

inline void wipe(std::string& secret) {
  // Through volatile, so the stores are not dropped as dead before the free.
  volatile char* p = secret.data();
  for (std::size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

}  // namespace vv
