// The shared small helpers: the one wipe, the one owned handle and the one way a file is created.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <utility>

#include "base/file.h"
#include "base/files.h"
#include "base/handle.h"
#include "base/wipe.h"

namespace vv {
namespace {

TEST(Wipe, OverwritesEveryByte) {
  char bytes[] = "geslo123";
  wipe(bytes, sizeof bytes);
  for (const char c : bytes) EXPECT_EQ(c, 0);
  std::string secret = "rt_abc123";
  const char* data = secret.data();
  wipe(secret);
  EXPECT_TRUE(secret.empty());
  for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(data[i], 0) << i;  // the same buffer, now zero
}

bool is_open(HANDLE h) {
  DWORD flags = 0;
  return GetHandleInformation(h, &flags) != FALSE;
}

TEST(OwnedHandle, ClosesOnceAndMovesOwnership) {
  const HANDLE raw = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(raw, nullptr);
  OwnedHandle a(raw);
  EXPECT_TRUE(a.valid());
  OwnedHandle b(std::move(a));
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(b.get(), raw);
  EXPECT_TRUE(is_open(raw));
  {
    OwnedHandle c;
    c = std::move(b);
    EXPECT_FALSE(b.valid());
  }
  EXPECT_FALSE(is_open(raw)) << "closed when its last owner went";

  OwnedHandle none(INVALID_HANDLE_VALUE);
  EXPECT_FALSE(none.valid());
  const HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  OwnedHandle d(kept);
  EXPECT_EQ(d.release(), kept);
  EXPECT_FALSE(d.valid());
  EXPECT_TRUE(is_open(kept));
  CloseHandle(kept);
}

TEST(File, CreateMakesANewFileOrEmptiesAnOldOne) {
  wchar_t temp[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring path = std::wstring(temp) + L"vv-file-create-" + std::to_wstring(GetCurrentProcessId()) + L".bin";
  (void)files::remove(path);
  for (const std::string content : {"najprej dolga vsebina", "kratka"}) {
    {
      auto f = files::File::create(path);
      ASSERT_TRUE(f.ok()) << f.error().message;
      ASSERT_TRUE(f->write_all(content.data(), content.size()).ok());
      // Others may read it while it is written.
      EXPECT_EQ(files::read_all(path).value_or("?"), content);
    }
    EXPECT_EQ(files::read_all(path).value_or("?"), content);  // nothing of the longer old content is left
  }
  EXPECT_TRUE(files::remove(path).ok());
  EXPECT_FALSE(files::File::create(std::wstring(temp) + L"vv-ni-mape\\x.bin").ok());
}

}  // namespace
}  // namespace vv
