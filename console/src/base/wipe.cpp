#include "base/wipe.h"

namespace vv {

void wipe(void* data, std::size_t size) {
  // Volatile stores: the bytes are dead afterwards, so plain stores could be dropped.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

void wipe(std::string& secret) {
  wipe(secret.data(), secret.size());
  secret.clear();
}

}  // namespace vv
