// The package check: record signature first (no disk work for a bad record),
// then size, digest and manifest of the file itself.
#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include "base/json_fields.h"
#include "base/utf.h"
#include "sha256/sha256.h"

namespace vv::sha256 {
namespace {

// One text for every fault of the record, whether size, encoding or signature.
constexpr const char* k_bad_record = "Podpis ali velikost paketa ni veljavna.";

// Verifies the 64-byte r || s form over a finished digest; nothing is hashed here. A key that
// cannot be decoded or imported counts as an invalid signature.
bool signature_valid(const std::vector<std::uint8_t>& key_der, const std::vector<std::uint8_t>& digest,
                     std::array<std::uint8_t, 64>& raw) {
  CERT_PUBLIC_KEY_INFO* info = nullptr;
  DWORD info_size = 0;
  // With CRYPT_DECODE_ALLOC_FLAG the call allocates the structure itself and stores its address in
  // info, which LocalFree must release.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key_der.data(),
                           static_cast<DWORD>(key_der.size()), CRYPT_DECODE_ALLOC_FLAG, nullptr, &info,
                           &info_size))
    return false;
  BCRYPT_KEY_HANDLE key = nullptr;
  const BOOL imported = CryptImportPublicKeyInfoEx2(X509_ASN_ENCODING, info, 0, nullptr, &key);
  // Released before the result is looked at, so both outcomes free it.
  LocalFree(info);
  if (!imported) return false;
  const NTSTATUS st = BCryptVerifySignature(key, nullptr, const_cast<PUCHAR>(digest.data()),
                                            static_cast<ULONG>(digest.size()), raw.data(),
                                            static_cast<ULONG>(raw.size()), 0);
  BCryptDestroyKey(key);
  return st == 0;
}

}  // namespace

// The signature covers the record's digest and the file is then hashed against that same digest,
// which ties the file's bytes to the key.
Result<files::File> verify_package(const std::wstring& path, const nlohmann::json& record,
                                   const ManifestCheck& check_manifest) {
  const std::string digest_text = json_field_text(record, "sha256");
  const std::string signature_text = json_field_text(record, "signature");
  const auto size = record_size(record);
  if (!size || *size < 1 || *size > max_package_size) return make_error(k_bad_record);

  const auto digest = hex_decode(digest_text);
  const auto signature = base64_decode(signature_text);
  const auto key = base64_decode(package_public_key());
  if (!digest || !signature || !key) return make_error(k_bad_record);
  auto raw = der_signature_to_raw(*signature);
  // hex_decode takes any even number of digits, so the length of 32 bytes is checked here.
  if (!raw || digest->size() != 32) return make_error(k_bad_record);
  if (!signature_valid(*key, *digest, *raw)) return make_error(k_bad_record);

  auto opened = files::File::open_read(path);
  if (!opened) return std::move(opened).error();
  files::File file = std::move(opened).value();
  const auto actual_size = file.size();
  if (!actual_size) return actual_size.error();
  // Compared before hashing, so a file of the wrong length is refused without being read through.
  if (*actual_size != *size) return make_error("Velikost paketa se ne ujema.");

  State s = init();
  // Read in 64 KiB pieces, so memory use does not grow with the package.
  std::vector<std::uint8_t> buf(65536);
  for (;;) {
    const auto got = file.read(buf.data(), buf.size());
    if (!got) return got.error();
    if (*got == 0) break;
    update(s, buf.data(), *got);
  }
  // The record may spell the digest in upper case, while to_hex writes lower case.
  if (!equal_ascii_case(to_hex(finish(s)), digest_text)) return make_error("Kontrolna vsota paketa se ne ujema.");

  // Hashing left the position at the end, and the manifest check reads from the start.
  if (auto st = file.seek(0); !st) return st.error();
  if (auto st = check_manifest(file, json_field_text(record, "version")); !st) return st.error();
  if (auto st = file.seek(0); !st) return st.error();
  // The handle that was hashed is handed on, so the caller need not open the path again.
  return file;
}

}  // namespace vv::sha256
