// The shared small helpers: the one wipe and the one owned handle.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <utility>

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

}  // namespace
}  // namespace vv
