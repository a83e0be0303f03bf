#pragma once
// SHA-256 (FIPS 180-4) and the check of a signed update package, shared with the
// agent program.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/file.h"
#include "base/result.h"

namespace vv::sha256 {

using Digest = std::array<std::uint8_t, 32>;

struct State {
  std::array<std::uint32_t, 8> h{};
  std::array<std::uint8_t, 64> block{};
  std::size_t fill = 0;
  std::uint64_t blocks = 0;  // whole blocks folded in so far
};

State init();
// Folds one 64-byte block into the chaining words (SHA instructions when the CPU has them).
void compress_block(State& s, const std::uint8_t* block);
void update(State& s, const void* data, std::size_t n);
Digest finish(State& s);
Digest digest(std::string_view bytes);
std::string to_hex(const Digest& d);  // 64 lower-case digits

// Pure decoders used by the package check.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
std::optional<std::vector<std::uint8_t>> hex_decode(std::string_view text);
// DER SEQUENCE { INTEGER r, INTEGER s } -> r || s, 32 bytes each.
std::optional<std::array<std::uint8_t, 64>> der_signature_to_raw(const std::vector<std::uint8_t>& der);

// The package-signing public key built into the program (base64 SubjectPublicKeyInfo).
// Test programs link their own definition with the test key.
std::string_view package_public_key();

// The manifest check of the package archive; it reads the open file, the
// caller moves its position back.
using ManifestCheck = std::function<Status(files::File& file, const std::string& version)>;

// Checks signature, size, digest and manifest of the package file against its
// record; returns the file open (others may only read it) at offset 0.
Result<files::File> verify_package(const std::wstring& path, const nlohmann::json& record,
                                   const ManifestCheck& check_manifest);

// The package record's size: only a non-negative JSON integer counts.
std::optional<std::uint64_t> record_size(const nlohmann::json& record);

inline constexpr std::uint64_t max_package_size = 536870912;  // 512 MiB

}  // namespace vv::sha256
