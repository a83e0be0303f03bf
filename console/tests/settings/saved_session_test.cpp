/*
 * Checks how a server address and a refresh token become JSON, get protected on disk and are read
 * back, and what is left when a blob is foreign or a save fails. The fixture points an environment
 * variable at a fresh folder, so saving, reading and deleting meet in the same session.bin without
 * being given a path. The tests look into that folder directly to see what each call left behind.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include "base/files.h"
#include "settings/saved_session.h"
#include "support/temp_dir.h"

namespace vv::settings {
namespace {

// The variable belongs to the whole process, so TearDown clears it before the folder goes;
// otherwise a later test would inherit a path that no longer exists.
struct DataDir : ::testing::Test {
  std::wstring dir = testing_support::make_temp_dir(L"session");
  void SetUp() override { SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str()); }
  void TearDown() override {
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", nullptr);
    testing_support::remove_tree(dir);
  }
  std::wstring file(const wchar_t* name) const { return files::join(dir, name); }
};

TEST(SavedSession, PlaintextIsCompactSortedAndEscaped) {
  EXPECT_EQ(session_plaintext("https://a.example:8443", "rt_1"),
            R"({"refreshToken":"rt_1","server":"https://a.example:8443"})");
  // The token is the five characters a"b\c; in the JSON the quote and the backslash each gain one
  // backslash.
  EXPECT_EQ(session_plaintext("s", "a\"b\\c"), R"({"refreshToken":"a\"b\\c","server":"s"})");
}

TEST_F(DataDir, SaveWritesAProtectedBlobThatUnprotectsToThePlaintext) {
  save_session("https://a.example:8443", "rt_tok");
  auto blob = files::read_all(file(L"session.bin"));
  ASSERT_TRUE(blob.ok());
  EXPECT_EQ(blob->find("rt_tok"), std::string::npos);  // never in the clear
  EXPECT_FALSE(files::exists(file(L"session.bin.next")));
  auto plain = read_session_plaintext();
  ASSERT_TRUE(plain.has_value());
  EXPECT_EQ(*plain, R"({"refreshToken":"rt_tok","server":"https://a.example:8443"})");
  EXPECT_FALSE(files::exists(file(L"prijava.log")));  // a good save logs nothing

  // The listener saves again with every new token for its own server.
  SessionListener listener = make_session_listener("https://b.example");
  listener("rt_new");
  EXPECT_EQ(*read_session_plaintext(), R"({"refreshToken":"rt_new","server":"https://b.example"})");
  // The listener is moved into the call, so nothing below may use it again.
  session_listener_once(std::move(listener), "rt_once");
  EXPECT_EQ(*read_session_plaintext(), R"({"refreshToken":"rt_once","server":"https://b.example"})");

  delete_session();
  EXPECT_FALSE(files::exists(file(L"session.bin")));
  delete_session();  // a missing file is fine
  EXPECT_FALSE(read_session_plaintext().has_value());
}

TEST_F(DataDir, ForeignOrDamagedBlobsGiveNoPlaintext) {
  ASSERT_TRUE(files::write_all(file(L"session.bin"), "not a protected blob").ok());
  EXPECT_FALSE(read_session_plaintext().has_value());
  // Protected without the file's entropy: not ours.
  const std::string plain = "rt_x";
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB out{};
  // The third argument is the optional entropy. With null there the blob is valid for this user,
  // yet it cannot be opened by a reader that supplies entropy.
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
  ASSERT_TRUE(files::write_all(file(L"session.bin"), std::string(reinterpret_cast<char*>(out.pbData), out.cbData)).ok());
  // CryptProtectData allocates the output and leaves it to the caller to free, which may happen
  // only after the bytes are copied into the string above.
  LocalFree(out.pbData);
  EXPECT_FALSE(read_session_plaintext().has_value());
}

TEST_F(DataDir, FailedSaveKeepsTheOldFileAndLogsOneLine) {
  save_session("https://a.example", "rt_old");
  // A folder in the way of the temporary file makes the write fail.
  ASSERT_TRUE(CreateDirectoryW(file(L"session.bin.next").c_str(), nullptr));
  save_session("https://a.example", "rt_new");
  EXPECT_EQ(*read_session_plaintext(), R"({"refreshToken":"rt_old","server":"https://a.example"})");
  auto log = files::read_all(file(L"prijava.log"));
  ASSERT_TRUE(log.ok());
  const std::string suffix = " Zaščitene prijave ni bilo mogoče shraniti.\n";
  // Guards the subtraction below: a log shorter than the suffix would wrap the unsigned size. It
  // must be strictly longer because the time stands before the message.
  ASSERT_GT(log->size(), suffix.size());
  EXPECT_EQ(log->substr(log->size() - suffix.size()), suffix);
  EXPECT_EQ(log->find('\r'), std::string::npos);
}

TEST(SigninLog, LineIsSecondsBlankMessageLf) {
  EXPECT_EQ(settings::signin_log_line(1767225600, "Samodejna prijava: HTTP 403."), "1767225600 Samodejna prijava: HTTP 403.\n");
  // A time before 1970 is written as 0, so the line never starts with a minus sign.
  EXPECT_EQ(settings::signin_log_line(-5, "x"), "0 x\n");
}

}  // namespace
}  // namespace vv::settings
