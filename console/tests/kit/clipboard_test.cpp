#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "kit/clipboard.h"
#include "kit/clipboard_formats.h"

namespace vv::kit {
namespace {

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A DIB header with the given fields and `extra` bytes after it.
Bytes dib_header(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression,
                 std::uint32_t used, std::size_t extra) {
  Bytes b(40 + extra, 0);
  put32(b, 0, 40);
  put32(b, 4, static_cast<std::uint32_t>(w));
  put32(b, 8, static_cast<std::uint32_t>(h));
  b[12] = 1;
  b[14] = static_cast<std::uint8_t>(bits);
  put32(b, 16, compression);
  put32(b, 32, used);
  return b;
}

Bytes drop_list(const std::vector<std::wstring>& names, bool wide) {
  Bytes b(20, 0);
  put32(b, 0, 20);
  put32(b, 16, wide ? 1 : 0);
  for (const auto& n : names) {
    for (const wchar_t c : n) {
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    b.push_back(0);
    b.push_back(0);
  }
  b.push_back(0);
  b.push_back(0);
  return b;
}

TEST(ClipboardFormats, Utf16TextWithTerminator) {
  EXPECT_EQ(utf8_to_utf16(""), (Bytes{0, 0}));
  EXPECT_EQ(utf8_to_utf16("\xC5\xA1" "a"), (Bytes{0x61, 0x01, 0x61, 0x00, 0, 0}));
  EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), (Bytes{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
  // No zero unit: the whole block, an odd last byte ignored; a lone surrogate is U+FFFD.
  EXPECT_EQ(utf16_bytes_to_utf8(Bytes{0x61, 0, 0x62, 0, 0x63}), "ab");
  EXPECT_EQ(utf16_bytes_to_utf8(Bytes{0x61, 0, 0, 0, 0x62, 0}), "a");
  EXPECT_EQ(utf16_bytes_to_utf8(Bytes{0x00, 0xD8, 0x61, 0}), "\xEF\xBF\xBD" "a");
}

TEST(ClipboardFormats, ImageBecomesBottomUpDib) {
  // 3 x 2 pixels: row 0 all 0x11, row 1 all 0x22, plus a stray half row.
  Bytes px(3 * 4, 0x11);
  px.insert(px.end(), 3 * 4, 0x22);
  px.insert(px.end(), 5, 0x33);
  const Bytes dib = dib_from_bgra(3, 2, px);
  ASSERT_EQ(dib.size(), 40u + 24u);
  EXPECT_EQ(get32(dib, 0), 40u);
  EXPECT_EQ(get32(dib, 4), 3u);
  EXPECT_EQ(get32(dib, 8), 2u);
  EXPECT_EQ(dib[12] | (dib[13] << 8), 1);
  EXPECT_EQ(dib[14] | (dib[15] << 8), 32);
  EXPECT_EQ(get32(dib, 20), 24u);  // the rows written, not the stray half row
  EXPECT_EQ(dib[40], 0x22);  // second row first
  EXPECT_EQ(dib[52], 0x11);
  EXPECT_EQ(dib_from_bgra(0, 2, px).size(), 40u);
}

TEST(ClipboardFormats, DibDeclaresOnlyTheRowsItHolds) {
  // A reader of the clipboard trusts height and image size: neither may
  // announce rows that are not there.
  struct Case { std::uint32_t w, h; std::size_t bytes; std::uint32_t rows; };
  const Case cases[] = {
      {3, 2, 24, 2}, {3, 5, 24, 2}, {3, 5, 23, 1}, {3, 5, 11, 0}, {3, 0, 24, 0},
      {0, 7, 24, 0}, {0x80000000u, 1, 24, 0}, {1, 0xFFFFFFFFu, 8, 2},
  };
  for (const auto& c : cases) {
    const Bytes px(c.bytes, 0x5A);
    const Bytes dib = dib_from_bgra(c.w, c.h, px);
    const std::uint64_t row = c.rows == 0 ? 0 : std::uint64_t{c.w} * 4;
    ASSERT_EQ(dib.size(), 40u + c.rows * row) << c.w << "x" << c.h;
    EXPECT_EQ(get32(dib, 8), c.rows) << c.w << "x" << c.h;
    EXPECT_EQ(get32(dib, 20), c.rows * row) << c.w << "x" << c.h;
    EXPECT_LE(get32(dib, 4), 0x7FFFFFFFu) << c.w << "x" << c.h;  // a LONG, never negative
  }
}

TEST(ClipboardFormats, BmpPixelOffsets) {
  struct Case { Bytes dib; std::uint32_t offset; };
  const Case cases[] = {
      {dib_header(2, 2, 32, 0, 0, 16), 14 + 40},
      {dib_header(2, 2, 8, 0, 0, 1024 + 8), 14 + 40 + 1024},
      {dib_header(2, 2, 8, 0, 3, 12 + 8), 14 + 40 + 12},
      {dib_header(2, 2, 32, 3, 0, 12 + 16), 14 + 40 + 12},
      {dib_header(2, 2, 32, 6, 0, 16 + 16), 14 + 40 + 16},
      {dib_header(2, -2, 24, 0, 0, 16), 14 + 40},  // top-down rows
  };
  for (const auto& c : cases) {
    const auto bmp = bmp_from_dib(c.dib);
    ASSERT_TRUE(bmp.has_value()) << c.offset;
    EXPECT_EQ((*bmp)[0], 'B');
    EXPECT_EQ((*bmp)[1], 'M');
    EXPECT_EQ(get32(*bmp, 2), c.dib.size() + 14);
    EXPECT_EQ(get32(*bmp, 10), c.offset);
    EXPECT_TRUE(std::equal(c.dib.begin(), c.dib.end(), bmp->begin() + 14));
  }
}

TEST(ClipboardFormats, HostileDibsAreRefused) {
  // Shorter than its header; rows beyond the data; a colour count that would wrap
  // a 32-bit offset; a header size pointing past the data; an extreme height.
  const Bytes cases[] = {
      Bytes(39, 0),
      dib_header(100, 100, 32, 0, 0, 16),
      dib_header(1, 1, 8, 0, 0x40000000, 8),
      [] { auto b = dib_header(1, 1, 32, 0, 0, 4); put32(b, 0, 0xFFFFFFF0); return b; }(),
      dib_header(1, INT32_MIN, 32, 0, 0, 4),
      dib_header(INT32_MIN, INT32_MIN, 32, 0, 0, 4),  // rows x stride is 2^64
  };
  for (const auto& dib : cases) EXPECT_FALSE(bmp_from_dib(dib).has_value()) << dib.size();
  // A compressed bitmap has no computable row size; its offset is clamped to the data.
  const auto rle = bmp_from_dib(dib_header(4, 4, 8, 1, 0x40000000, 10));
  ASSERT_TRUE(rle.has_value());
  EXPECT_EQ(get32(*rle, 10), 14u + 50u);
}

TEST(ClipboardFormats, DropLists) {
  EXPECT_EQ(parse_drop_list(drop_list({L"C:\\a\\\u010D.txt", L"D:\\b"}, true)),
            (std::vector<std::string>{"C:\\a\\\xC4\x8D.txt", "D:\\b"}));
  EXPECT_TRUE(parse_drop_list(drop_list({L"C:\\a"}, false)).empty());
  EXPECT_TRUE(parse_drop_list(Bytes(19, 0)).empty());
  auto outside = drop_list({L"C:\\a"}, true);
  put32(outside, 0, static_cast<std::uint32_t>(outside.size()));
  EXPECT_TRUE(parse_drop_list(outside).empty());
  auto cut = drop_list({L"C:\\abc"}, true);
  cut.resize(cut.size() - 6);  // ends inside the name
  EXPECT_TRUE(parse_drop_list(cut).empty());
}

// Round trips through the real clipboard of this (Wine) session.
class ClipboardSystem : public testing::Test {
 protected:
  void TearDown() override {
    if (OpenClipboard(nullptr)) {
      EmptyClipboard();
      CloseClipboard();
    }
  }
};

template <class T>
const T* as(const ClipboardContent& c) { return std::get_if<T>(&c); }

TEST_F(ClipboardSystem, TextRoundTrips) {
  const std::string text = "Pozdrav, \xC5\xA1" "ef! \xF0\x9F\x98\x80";
  ASSERT_TRUE(clipboard_write_text(nullptr, text));
  const auto c = clipboard_read(nullptr);
  ASSERT_NE(as<ClipboardText>(c), nullptr);
  EXPECT_EQ(as<ClipboardText>(c)->text, text);
  EXPECT_EQ(clipboard_get_text(), text);
  ASSERT_TRUE(clipboard_set_text("\xC4\x8D" "a\r\nj"));
  EXPECT_EQ(clipboard_get_text(), "\xC4\x8D" "a\r\nj");
  ASSERT_TRUE(clipboard_write_text(nullptr, ""));
  EXPECT_EQ(clipboard_get_text(), "");
}

TEST_F(ClipboardSystem, ImageRoundTripsAsBmp) {
  std::vector<std::uint8_t> px(3 * 2 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(clipboard_write_image(nullptr, 3, 2, px));
  const auto c = clipboard_read(nullptr);
  ASSERT_NE(as<ClipboardBitmap>(c), nullptr);
  const Bytes& bmp = as<ClipboardBitmap>(c)->bmp;
  ASSERT_GE(bmp.size(), 14u + 40u + 24u);
  EXPECT_EQ(get32(bmp, 10), 54u);
  EXPECT_EQ(get32(bmp, 14 + 4), 3u);
  EXPECT_EQ(get32(bmp, 14 + 8), 2u);
  // Bottom-up: the file's first pixel row is the image's second row.
  EXPECT_TRUE(std::equal(px.begin() + 12, px.end(), bmp.begin() + 54));
  EXPECT_TRUE(std::equal(px.begin(), px.begin() + 12, bmp.begin() + 66));
}

TEST_F(ClipboardSystem, FileListRoundTrips) {
  const Bytes list = drop_list({L"C:\\Temp\\poro\u010Dilo.txt", L"C:\\x"}, true);
  ASSERT_TRUE(clipboard_write(nullptr, CF_HDROP, list, false));
  const auto c = clipboard_read(nullptr);
  ASSERT_NE(as<ClipboardFiles>(c), nullptr);
  EXPECT_EQ(as<ClipboardFiles>(c)->paths,
            (std::vector<std::string>{"C:\\Temp\\poro\xC4\x8Dilo.txt", "C:\\x"}));
}

TEST_F(ClipboardSystem, ExclusionFormatMarksTheValue) {
  const Bytes code = utf8_to_utf16("123-456");
  ASSERT_TRUE(clipboard_write(nullptr, CF_UNICODETEXT, code, true));
  const UINT excl = RegisterClipboardFormatW(clipboard_exclusion_format);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(excl));
  const auto marker = clipboard_read_format(excl);
  CloseClipboard();
  ASSERT_TRUE(marker.has_value());
  ASSERT_FALSE(marker->empty());
  EXPECT_EQ((*marker)[0], 1);
  EXPECT_EQ(clipboard_get_text(), "123-456");
  // Without the flag nothing marks it.
  ASSERT_TRUE(clipboard_write_text(nullptr, "x"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(excl));
  CloseClipboard();
}

TEST_F(ClipboardSystem, MalformedForeignContentGivesEmptyNotACrash) {
  ASSERT_TRUE(clipboard_write(nullptr, CF_DIB, dib_header(4000, 4000, 32, 0, 0, 8), false));
  EXPECT_NE(as<ClipboardEmpty>(clipboard_read(nullptr)), nullptr);
  ASSERT_TRUE(clipboard_write(nullptr, CF_DIB, Bytes(12, 0xFF), false));
  EXPECT_NE(as<ClipboardEmpty>(clipboard_read(nullptr)), nullptr);
  ASSERT_TRUE(clipboard_write(nullptr, CF_HDROP, drop_list({L"C:\\a"}, false), false));
  const auto c = clipboard_read(nullptr);
  ASSERT_NE(as<ClipboardFiles>(c), nullptr);
  EXPECT_TRUE(as<ClipboardFiles>(c)->paths.empty());
}

// Windows refuses SetClipboardData after EmptyClipboard on a clipboard opened
// without a window (it has no owner then), so a copy from code that has no
// window of its own would silently put nothing there. A viewer of this thread
// hears of each change inside CloseClipboard, while the writer still holds it.
TEST_F(ClipboardSystem, WritesWithoutAWindowOfTheirOwnStillHaveAnOwner) {
  static HWND seen_owner;
  static int changes;
  WNDCLASSW wc{};
  wc.lpszClassName = L"vv-clipboard-viewer-test";
  wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DRAWCLIPBOARD) {
      ++changes;
      seen_owner = GetClipboardOwner();
      return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
  };
  RegisterClassW(&wc);
  HWND viewer = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(viewer, nullptr);
  const HWND next = SetClipboardViewer(viewer);
  const auto owner_of = [&](auto write) {
    seen_owner = nullptr;
    changes = 0;
    EXPECT_TRUE(write());
    MSG msg;
    while (PeekMessageW(&msg, viewer, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_GE(changes, 1);
    return seen_owner;
  };
  EXPECT_NE(owner_of([] { return clipboard_set_text("kopija"); }), nullptr);
  EXPECT_NE(owner_of([] { return clipboard_write_text(nullptr, "kopija 2"); }), nullptr);
  EXPECT_EQ(owner_of([&] { return clipboard_write_text(viewer, "kopija 3"); }), viewer) << "a given window owns it";
  ChangeClipboardChain(viewer, next);
  DestroyWindow(viewer);
  // The data outlives the window that owned it for the call.
  EXPECT_EQ(clipboard_get_text(), "kopija 3");
  ASSERT_TRUE(clipboard_set_text("ostane"));
  EXPECT_EQ(clipboard_get_text(), "ostane");
}

TEST_F(ClipboardSystem, HeldClipboardMakesReadBusyAndWriteFail) {
  ASSERT_TRUE(clipboard_write_text(nullptr, "prej"));
  // This thread holds it open through a window; another thread cannot open it.
  HWND holder = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(holder, nullptr);
  ASSERT_TRUE(OpenClipboard(holder));
  struct Outcome {
    bool write_ok = true;
    bool busy = false;
    std::string got = "x";
  } out;
  HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD {
    auto* o = static_cast<Outcome*>(p);
    o->write_ok = clipboard_write_text(nullptr, "potem");
    o->busy = std::holds_alternative<ClipboardBusy>(clipboard_read(nullptr));
    o->got = clipboard_get_text();
    return 0;
  }, &out, 0, nullptr);
  ASSERT_NE(t, nullptr);
  WaitForSingleObject(t, 10000);
  CloseHandle(t);
  CloseClipboard();
  DestroyWindow(holder);
  EXPECT_FALSE(out.write_ok);
  EXPECT_TRUE(out.busy);
  EXPECT_EQ(out.got, "");
  EXPECT_EQ(clipboard_get_text(), "prej");
}

}  // namespace
}  // namespace vv::kit
