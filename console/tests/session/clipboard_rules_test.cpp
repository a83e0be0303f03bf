// The clipboard's pure rules: what is sent, the customer's copied files and
// the names they get here, the drop list and the picture hash.
#include <gtest/gtest.h>

#include "session/clipboard_rules.h"

namespace vv::session {
namespace {

// Sent only when it isn't empty, differs from the text last exchanged and is shorter than
// 1,000,000 bytes; exactly a million is already too much.
TEST(ClipboardRules, TextIsSentOnceAndWithinItsLimit) {
  EXPECT_TRUE(text_to_send("a", ""));
  EXPECT_FALSE(text_to_send("a", "a"));
  EXPECT_FALSE(text_to_send("", "a"));
  EXPECT_TRUE(text_to_send(std::string(999999, 'x'), ""));
  EXPECT_FALSE(text_to_send(std::string(1000000, 'x'), ""));
}

// A relative path, the drive-relative "C:f.txt" and the blank line are dropped, which leaves six
// of the nine lines. A size that is missing, unreadable or too large gives 0 and keeps the file,
// so a bad number never hides a copied file.
TEST(ClipboardRules, CopiedFilesNeedAnAbsolutePath) {
  const auto files = parse_copied_files(
      "C:\\Users\\Ana\\a.txt\t12\nrelative\\b.txt\t5\nD:/c.txt\t+7\n\\\\srv\\share\\d.txt\tx\n"
      "E:\\e.txt\n\nC:f.txt\t3\r\nF:\\f.txt\t99999999999999999999999\nG:\\g.txt\t42\tfile\n");
  ASSERT_EQ(files.size(), 6u);
  EXPECT_EQ(files[0].path, "C:\\Users\\Ana\\a.txt");
  EXPECT_EQ(files[0].size, 12u);
  EXPECT_EQ(files[1].size, 7u);
  EXPECT_EQ(files[2].path, "\\\\srv\\share\\d.txt");
  EXPECT_EQ(files[2].size, 0u);
  EXPECT_EQ(files[3].size, 0u);
  EXPECT_EQ(files[4].size, 0u);  // too large to be a size
  EXPECT_EQ(files[5].size, 42u);  // a further field after the size
}

// The limit itself is still allowed, one byte more is not. In plain 64-bit addition the last pair
// would wrap to 1 and pass as tiny, so the sum has to stay large instead.
TEST(ClipboardRules, TheSizeLimitCountsWithoutOverflow) {
  std::vector<CopiedFile> exact{{"C:\\a", copied_files_limit}};
  EXPECT_FALSE(copied_total(exact) > copied_files_limit);
  std::vector<CopiedFile> over{{"C:\\a", copied_files_limit}, {"C:\\b", 1}};
  EXPECT_TRUE(copied_total(over) > copied_files_limit);
  std::vector<CopiedFile> wrapping{{"C:\\a", UINT64_MAX}, {"C:\\b", 2}};
  EXPECT_TRUE(copied_total(wrapping) > copied_files_limit);
}

// The name is what follows the last slash, backslash or colon, without trailing dots. When nothing
// usable is left, as with ".." or a device name such as CON, it becomes "datoteka". Names are
// compared without case, as Windows does, and the number goes before the extension.
TEST(ClipboardRules, HostileNamesStayPlainAndEqualNamesAreNumbered) {
  const std::vector<CopiedFile> files{{"C:\\a\\..\\x"}, {"C:\\a:b"},        {"C:\\CON"},   {"C:\\dots..."},
                                      {"C:\\Porocilo.pdf"}, {"D:\\porocilo.PDF"}, {"\\\\?\\C:\\.."}, {"C:\\a/..\\.."}};
  const auto names = copied_local_names(files);
  // One name per file and in the same order, since a name is matched to its file by index.
  ASSERT_EQ(names.size(), files.size());
  EXPECT_EQ(names[0], "x");
  EXPECT_EQ(names[1], "b");
  EXPECT_EQ(names[2], "datoteka");
  EXPECT_EQ(names[3], "dots");
  EXPECT_EQ(names[4], "Porocilo.pdf");
  EXPECT_EQ(names[5], "porocilo (2).PDF");
  EXPECT_EQ(names[6], "datoteka (2)");
  EXPECT_EQ(names[7], "datoteka (3)");
  for (const auto& n : names) {
    EXPECT_EQ(n.find_first_of("\\/:"), std::string::npos) << n;
    EXPECT_NE(n, "..");
  }
}

// The 20-byte DROPFILES header comes first, then each name in 16-bit units with its zero, then one
// more zero for the end of the list. "C:\a" takes 5 units, "b" takes 2 and the end 1: 8 units or
// 16 bytes, 36 in all.
TEST(ClipboardRules, TheDropListHasItsHeaderAndDoubleZero) {
  const auto bytes = drop_files_bytes({L"C:\\a", L"b"});
  ASSERT_EQ(bytes.size(), 20u + (5 + 2 + 1) * 2);
  // The offset at which the names begin, equal to the header's length.
  EXPECT_EQ(bytes[0], 20);
  // The flag for wide characters; without it the names would be read as single bytes.
  EXPECT_EQ(bytes[16], 1);
  EXPECT_EQ(bytes[20], 'C');
  EXPECT_EQ(bytes[28], 0);  // the first name's zero
  EXPECT_EQ(bytes[30], 'b');
  EXPECT_EQ(bytes[bytes.size() - 1], 0);
  EXPECT_EQ(bytes[bytes.size() - 2], 0);
  // The low byte of the zero after "b", at 32; the list's own zero follows at 34.
  EXPECT_EQ(bytes[bytes.size() - 4], 0);
}

// 2 x 2 and 4 x 1 have the same 16 bytes, so only the size can tell these pictures apart.
TEST(ClipboardRules, ThePictureHashFoldsInTheSize) {
  const std::vector<std::uint8_t> px(16, 7);
  EXPECT_NE(pixels_hash(2, 2, px), pixels_hash(4, 1, px));
  EXPECT_EQ(pixels_hash(2, 2, px), pixels_hash(2, 2, px));
  const std::vector<std::uint8_t> other(16, 8);
  EXPECT_NE(pixels_hash(2, 2, px), pixels_hash(2, 2, other));
}

TEST(ClipboardRules, FolderNamesAndNotices) {
  EXPECT_EQ(copy_folder_name("", 0), "84222325");
  // Always eight digits: a zero value is padded, not shortened.
  EXPECT_EQ(copy_folder_name("", 0x84222325), "00000000");
  EXPECT_TRUE(picture_file_name("A.JPEG"));
  EXPECT_FALSE(picture_file_name("a.pngx"));
  EXPECT_EQ(armed_files_notice(1),
            "V odložišču je 1 datoteka: Ctrl+V jih prilepi pri stranki (v mapo ali na namizje, kjer je odprto).");
  // One file is named by its last part alone; from two on only the number is given.
  EXPECT_EQ(pasted_notice({"C:\\Users\\Ana\\Downloads\\a.txt"}), "Prilepljeno pri stranki: a.txt");
  EXPECT_EQ(pasted_notice({"C:\\a", "C:\\b"}), "Prilepljeno pri stranki: 2 datotek");
  EXPECT_EQ(delivered_notice({L"C:\\t\\a.txt"}), "a.txt je v vašem odložišču: Ctrl+V jo prilepi na tem računalniku.");
}

}  // namespace
}  // namespace vv::session
