/*
 * Runs verify_package on a real file in a temporary folder. The fixture writes a small package and
 * builds a record that fits it; the tests then change the record, the file or the manifest result
 * and look at the outcome. A callback stands in for the manifest check: it notes the version it
 * receives and returns the result the test has set. An empty manifest_version_ therefore shows
 * that the check stopped before the manifest.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/files.h"
#include "sha256/sha256.h"
#include "support/package_signing.h"
#include "support/temp_dir.h"

namespace vv::sha256 {
namespace {

using testing_support::package_record;
using testing_support::sign_digest_b64;

// Must stay identical to k_bad_record in verify_package.cpp, because the tests compare the whole
// text.
constexpr const char* k_bad = "Podpis ali velikost paketa ni veljavna.";

class VerifyPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::make_temp_dir(L"verify");
    path_ = files::join(dir_, L"package.zip");
    bytes_ = "PK fake package bytes; the manifest check is a stand-in here";
    // A failed ASSERT in SetUp keeps the test body from running without its package.
    ASSERT_TRUE(files::write_all(path_, bytes_));
    // Built from the bytes as first written; tests that rewrite the file later keep this record.
    record_ = package_record(bytes_, "1.4.80");
  }
  // Files held by a test body are closed by now, as its locals are gone before TearDown runs.
  void TearDown() override { testing_support::remove_tree(dir_); }

  Result<files::File> verify(const nlohmann::json& record) {
    return verify_package(path_, record, [this](files::File& f, const std::string& version) -> Status {
      // Stored before the position test, so it is set whenever the callback ran, even if it then
      // refuses.
      manifest_version_ = version;
      char c = 0;
      // This read also moves the position to 1, which gives the second rewind in verify_package
      // something to undo.
      auto got = f.read(&c, 1);  // the check reads from the start
      if (!got || *got != 1 || c != 'P') return make_error("bad position");
      return manifest_result_;
    });
  }

  std::wstring dir_, path_;
  std::string bytes_;
  nlohmann::json record_;
  std::optional<std::string> manifest_version_;
  // The default value means success; a test assigns an error to make the manifest check refuse.
  Status manifest_result_;
};

TEST_F(VerifyPackage, AcceptsSignedPackageAndReturnsFileAtStart) {
  auto file = verify(record_);
  ASSERT_TRUE(file) << file.error().message;
  EXPECT_EQ(manifest_version_.value(), "1.4.80");
  char buf[2] = {};
  ASSERT_EQ(*file->read(buf, 2), 2u);
  // Without the rewind after the manifest check this would read "K " instead.
  EXPECT_EQ(std::string(buf, 2), "PK");
  // Nobody can change the package while it is held open.
  HANDLE w = CreateFileW(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // The request itself shares reading and writing, so the refusal comes from the handle in file,
  // which must still be in scope here.
  EXPECT_EQ(w, INVALID_HANDLE_VALUE);
  if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
}

// The signature still fits because it covers the decoded bytes, not their spelling.
TEST_F(VerifyPackage, UpperCaseDigestPasses) {
  std::string upper = record_["sha256"].get<std::string>();
  for (auto& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  auto rec = record_;
  rec["sha256"] = upper;
  EXPECT_TRUE(verify(rec));
}

TEST_F(VerifyPackage, RecordFaultsAreRefusedBeforeTheFileIsOpened) {
  ASSERT_TRUE(DeleteFileW(path_.c_str()));  // any file access would now fail differently
  const std::string hex = record_["sha256"].get<std::string>();
  const std::string sig = record_["signature"].get<std::string>();
  // Well formed, but made for another digest, so it passes the decoders and fails only at the
  // signature check.
  auto other_sig = sign_digest_b64(digest("something else"));
  auto raw = testing_support::sign_raw(digest(bytes_));
  auto der = testing_support::der_signature(raw);
  // The same signature with the length in the 0x82 form.
  // Sized first: GCC 12 reports a false -Warray-bounds for an insert that grows a short vector.
  std::vector<std::uint8_t> long_form(der.size() + 2);
  // The header 30 nn becomes 30 82 00 nn, two bytes longer. Taking der[1] as the whole length
  // holds because two integers of at most 2 + 33 bytes make 70, below 0x80.
  long_form[0] = 0x30;
  long_form[1] = 0x82;
  long_form[2] = 0x00;
  long_form[3] = der[1];
  std::copy(der.begin() + 2, der.end(), long_form.begin() + 4);

  struct Case { const char* what; std::function<void(nlohmann::json&)> change; };
  // Each case breaks one field. The sizes 0 and 536870913 lie just outside the allowed range, and
  // 66 digits decode cleanly to 33 bytes, so only the length check refuses them.
  const Case cases[] = {
      {"size 0", [](nlohmann::json& r) { r["sizeBytes"] = 0; }},
      {"size above 512 MiB", [](nlohmann::json& r) { r["sizeBytes"] = 536870913; }},
      {"size negative", [](nlohmann::json& r) { r["sizeBytes"] = -5; }},
      {"size fractional", [](nlohmann::json& r) { r["sizeBytes"] = 60.5; }},
      {"size text", [](nlohmann::json& r) { r["sizeBytes"] = "60"; }},
      {"size missing", [](nlohmann::json& r) { r.erase("sizeBytes"); }},
      {"digest 62 digits", [&](nlohmann::json& r) { r["sha256"] = hex.substr(0, 62); }},
      {"digest 66 digits", [&](nlohmann::json& r) { r["sha256"] = hex + "00"; }},
      {"digest not hex", [&](nlohmann::json& r) { r["sha256"] = "zz" + hex.substr(2); }},
      {"signature not base64", [](nlohmann::json& r) { r["signature"] = "%%%"; }},
      {"signature line break inside", [&](nlohmann::json& r) { r["signature"] = sig.substr(0, 10) + "\n" + sig.substr(10); }},
      {"signature of another digest", [&](nlohmann::json& r) { r["signature"] = other_sig; }},
      {"signature long length form", [&](nlohmann::json& r) { r["signature"] = testing_support::base64_encode(long_form); }},
      {"signature missing", [](nlohmann::json& r) { r.erase("signature"); }},
      {"digest of other bytes", [&](nlohmann::json& r) { r["sha256"] = to_hex(digest("x")); }},
  };
  for (const auto& c : cases) {
    auto rec = record_;
    c.change(rec);
    auto got = verify(rec);
    // ASSERT rather than EXPECT, since the next line reads the error and needs a failed result.
    ASSERT_FALSE(got) << c.what;
    EXPECT_EQ(got.error().message, k_bad) << c.what;
  }
  EXPECT_FALSE(manifest_version_);
}

TEST_F(VerifyPackage, SignatureWithBlanksAtTheEndsVerifies) {
  auto rec = record_;
  // base64_decode trims white space at the ends only; the line break inside a signature is refused
  // in the test above.
  rec["signature"] = "  " + rec["signature"].get<std::string>() + "\n";
  EXPECT_TRUE(verify(rec));
}

TEST_F(VerifyPackage, FileFaultsInTheirOrder) {
  // One byte short: the size check speaks first.
  ASSERT_TRUE(files::write_all(path_, bytes_.substr(0, bytes_.size() - 1)));
  auto got = verify(record_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "Velikost paketa se ne ujema.");
  // Same size, one byte changed.
  std::string changed = bytes_;
  // Turns the "k" of "fake" into "j", so the size check passes and the digest check has to find
  // it.
  changed[5] ^= 1;
  ASSERT_TRUE(files::write_all(path_, changed));
  got = verify(record_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "Kontrolna vsota paketa se ne ujema.");
  EXPECT_FALSE(manifest_version_);
  // Missing file: the system's text.
  ASSERT_TRUE(DeleteFileW(path_.c_str()));
  got = verify(record_);
  ASSERT_FALSE(got);
  // The record is still valid, so the check gets as far as opening the file, and the error carries
  // a system code.
  EXPECT_NE(got.error().sys_code, 0u);
}

TEST_F(VerifyPackage, ManifestRefusalEndsTheCheck) {
  // Signature, size and digest all pass here, so the refusal can come only from the callback, and
  // its text must arrive unchanged.
  manifest_result_ = make_error("Manifest paketa ni veljaven.");
  auto got = verify(record_);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message, "Manifest paketa ni veljaven.");
}

}  // namespace
}  // namespace vv::sha256
