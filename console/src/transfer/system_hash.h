#pragma once
// SHA-256 through the system's hash provider, for transfer checksums. One
// object per content; feed it from one thread at a time.
#include <cstddef>
#include <string>

#include "base/result.h"

namespace vv::transfer {

inline constexpr const char* sha256_unavailable_text = "SHA-256 ni na voljo";

class SystemSha256 {
 public:
  // The failure "SHA-256 ni na voljo" when the provider gives no hash object.
  static Result<SystemSha256> create();

  SystemSha256(SystemSha256&& other) noexcept;
  SystemSha256& operator=(SystemSha256&& other) noexcept;
  SystemSha256(const SystemSha256&) = delete;
  SystemSha256& operator=(const SystemSha256&) = delete;
  ~SystemSha256();

  // Fed in steps of at most 1 MiB; a refused step makes the result a failure.
  void update(const void* data, std::size_t n);
  // 64 lower-case hex digits; the object is spent afterwards.
  Result<std::string> finish_hex();

 private:
  explicit SystemSha256(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // BCRYPT_HASH_HANDLE
  bool failed_ = false;
};

}  // namespace vv::transfer
