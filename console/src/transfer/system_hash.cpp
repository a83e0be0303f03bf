/*
 * Wraps one system hash object: create makes it, update feeds it, finish_hex reads the digest and
 * destroys it. Errors during feeding are only remembered, so callers learn of them from
 * finish_hex.
 */
#include "transfer/system_hash.h"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <utility>

#include "sha256/sha256.h"

namespace vv::transfer {
namespace {

// Keeps each step well within the 32-bit ULONG length that BCryptHashData takes.
constexpr std::size_t max_step_bytes = 1048576;

// The provider is opened once for the program's life; its handle is safe to
// share between threads.
BCRYPT_ALG_HANDLE sha256_provider() {
  // Initialised once even when threads race here. A failed open is kept as null, so every later
  // create() fails as well.
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE h = nullptr;
    if (BCryptOpenAlgorithmProvider(&h, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return BCRYPT_ALG_HANDLE{};
    return h;
  }();
  return provider;
}

}  // namespace

Result<SystemSha256> SystemSha256::create() {
  const BCRYPT_ALG_HANDLE provider = sha256_provider();
  BCRYPT_HASH_HANDLE hash = nullptr;
  // No object buffer: the provider keeps the hash state itself.
  if (!provider || BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) != 0 || !hash)
    return make_error(sha256_unavailable_text);
  return SystemSha256(hash);
}

SystemSha256::SystemSha256(SystemSha256&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), failed_(other.failed_) {}

SystemSha256& SystemSha256::operator=(SystemSha256&& other) noexcept {
  if (this != &other) {
    // The hash held so far is dropped, which lets a caller start over by assigning a fresh object.
    if (handle_) BCryptDestroyHash(handle_);
    handle_ = std::exchange(other.handle_, nullptr);
    failed_ = other.failed_;
  }
  return *this;
}

SystemSha256::~SystemSha256() {
  if (handle_) BCryptDestroyHash(handle_);
}

void SystemSha256::update(const void* data, std::size_t n) {
  if (!handle_ || failed_) return;
  auto* p = static_cast<const UCHAR*>(data);
  while (n > 0) {
    // 2.5 MiB goes in as steps of 1, 1 and 0.5 MiB.
    const std::size_t step = std::min(n, max_step_bytes);
    if (BCryptHashData(handle_, const_cast<PUCHAR>(p), static_cast<ULONG>(step), 0) != 0) {
      failed_ = true;
      return;
    }
    p += step;
    n -= step;
  }
}

Result<std::string> SystemSha256::finish_hex() {
  sha256::Digest digest{};
  // An earlier refused step skips the finish, so a digest of partial content is never returned.
  const bool done = handle_ && !failed_ && BCryptFinishHash(handle_, digest.data(), 32, 0) == 0;
  // Destroyed on success and failure alike; the null left behind keeps the destructor from doing
  // it again.
  if (handle_) BCryptDestroyHash(std::exchange(handle_, nullptr));
  if (!done) return make_error(sha256_unavailable_text);
  return sha256::to_hex(digest);
}

}  // namespace vv::transfer
