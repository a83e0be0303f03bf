/*
 * Builds signed package records and manifests as JSON. A record's bytes are hashed once with
 * SHA-256; the digest is then signed, wrapped as DER and written as Base64 for the signature
 * field. No state is kept between calls, as the key is imported and released for each signature.
 */
#pragma once
// Signs package records with the tests' own key (test programs only; see
// cmake/test_package_key.cmake).
#include <windows.h>
#include <bcrypt.h>

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sha256/sha256.h"
#include "test_package_key.h"

namespace vv::testing_support {

inline std::string base64_encode(const std::vector<std::uint8_t>& in) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 3) {
    // Bytes past the end count as zero here, and their characters become '=' below.
    const std::uint32_t v = (std::uint32_t(in[i]) << 16) | (i + 1 < in.size() ? std::uint32_t(in[i + 1]) << 8 : 0) |
                            (i + 2 < in.size() ? in[i + 2] : 0);
    out.push_back(t[(v >> 18) & 63]);
    out.push_back(t[(v >> 12) & 63]);
    out.push_back(i + 1 < in.size() ? t[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < in.size() ? t[v & 63] : '=');
  }
  return out;
}

// r || s as BCrypt gives it.
inline std::array<std::uint8_t, 64> sign_raw(const sha256::Digest& digest) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_KEY_HANDLE key = nullptr;
  std::array<std::uint8_t, 64> sig{};
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0);
  BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPRIVATE_BLOB, &key, const_cast<PUCHAR>(vv_test_package_private_blob),
                      sizeof vv_test_package_private_blob, 0);
  ULONG got = 0;
  // The digest is signed as it stands, without another hash; r and s fill 32 bytes each.
  BCryptSignHash(key, nullptr, const_cast<PUCHAR>(digest.data()), 32, sig.data(), 64, &got, 0);
  BCryptDestroyKey(key);
  BCryptCloseAlgorithmProvider(alg, 0);
  return sig;
}

// Writes a 32-byte big-endian number as a DER INTEGER. Leading zeros go, but one is put back when
// the top bit is set, since DER integers are signed: 31 zeros and 0x80 give 02 02 00 80. An
// all-zero number keeps its last byte and gives 02 01 00.
inline std::vector<std::uint8_t> der_integer(const std::uint8_t* p) {
  std::size_t i = 0;
  while (i < 31 && p[i] == 0) ++i;
  // Appended byte by byte: GCC 12 reports false bounds on vector::insert of these short runs.
  const bool pad = (p[i] & 0x80) != 0;
  std::vector<std::uint8_t> v;
  v.reserve(2 + 33);
  v.push_back(0x02);
  v.push_back(static_cast<std::uint8_t>(32 - i + (pad ? 1 : 0)));
  if (pad) v.push_back(0);
  for (std::size_t k = i; k < 32; ++k) v.push_back(p[k]);
  return v;
}

inline std::vector<std::uint8_t> der_signature(const std::array<std::uint8_t, 64>& raw) {
  auto r = der_integer(raw.data()), s = der_integer(raw.data() + 32);
  std::vector<std::uint8_t> out;
  out.reserve(2 + r.size() + s.size());
  out.push_back(0x30);
  // One length byte is enough: two integers take at most 70 bytes, and the short form reaches 127.
  out.push_back(static_cast<std::uint8_t>(r.size() + s.size()));
  for (const std::uint8_t b : r) out.push_back(b);
  for (const std::uint8_t b : s) out.push_back(b);
  return out;
}

inline std::string sign_digest_b64(const sha256::Digest& digest) { return base64_encode(der_signature(sign_raw(digest))); }

// The server's package record for these package bytes.
inline nlohmann::json package_record(const std::string& bytes, const std::string& version) {
  // The hash field and the signature use this one digest, so they cannot disagree.
  const auto d = sha256::digest(bytes);
  return nlohmann::json{{"id", "0123456789abcdef0123456789abcdef0123"},
                        {"version", version},
                        {"sizeBytes", bytes.size()},
                        {"sha256", sha256::to_hex(d)},
                        {"signature", sign_digest_b64(d)}};
}

// The text is compact, with the keys in sorted order, as the JSON library's default object keeps
// them.
inline std::string manifest_json(const std::string& version) {
  return nlohmann::json{{"architecture", "x64"}, {"executable", "VelostranVuvi.Admin.exe"},
                        {"format", "ruvediradoruz-console-vomb-v1"}, {"version", version}}
      .dump();
}

}  // namespace vv::testing_support
