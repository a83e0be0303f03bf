/*
 * Runs the ZIP reader over archives built in memory, some intact and some damaged. read_entry goes
 * the whole way, from opening the archive and finding the name to reading the entry to its end,
 * and returns the first error it meets. Damage is done by overwriting header bytes at offsets from
 * the ZIP format, so these tests need an archive without a comment and with its first local header
 * at byte 0.
 */
#include <gtest/gtest.h>

#include "support/zip_builder.h"
#include "update/memory_source.h"
#include "update/zip_reader.h"

namespace vv::update {
namespace {

using testing_support::build_zip;
using testing_support::ZipItem;

Result<std::string> read_entry(const std::string& archive_bytes, const std::string& name) {
  auto a = zip::open(memory_source(archive_bytes));
  if (!a) return std::move(a).error();
  auto i = zip::find(*a, name);
  if (!i) return std::move(i).error();
  auto r = zip::open_entry(*a, *i);
  if (!r) return std::move(r).error();
  std::string out;
  char buf[7];  // small pieces: the reader must carry state between calls
  for (;;) {
    auto n = r->read(buf, sizeof buf);
    if (!n) return std::move(n).error();
    // A count of 0 means the end. A wrong checksum has to come back as an error by then, or the
    // damaged text would be returned as good.
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

TEST(ZipReader, ReadsStoredAndDeflatedEntries) {
  const std::string text(5000, 'x');
  const std::string zip = build_zip({{"a.txt", "kratko"}, {"dir/b.bin", text, true}});
  EXPECT_EQ(read_entry(zip, "a.txt").value_or("?"), "kratko");
  EXPECT_EQ(read_entry(zip, "dir/b.bin").value_or("?"), text);
  EXPECT_FALSE(read_entry(zip, "A.TXT"));  // names are exact
}

TEST(ZipReader, NamesInCodePage437WhenNotUtf8) {
  auto a = zip::open(memory_source(build_zip({{"\x9f" "ile\x81", "x"}})));
  ASSERT_TRUE(a);
  // Names come out as UTF-8: 0x9F becomes U+0192 and 0x81 becomes U+00FC.
  EXPECT_EQ(a->entries[0].name, "\xC6\x92ile\xC3\xBC");  // ƒileü
}

TEST(ZipReader, MalformedArchivesGiveErrors) {
  const std::string good = build_zip({{"a.txt", "hello"}, {"b.txt", "world", true}});
  // The end record is 22 bytes long when no comment follows it.
  const std::size_t eocd = good.size() - 22;
  // ZIP fields are little-endian, so the lowest byte is written first.
  const auto patch32 = [](std::string s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    return s;
  };
  const auto patch16 = [](std::string s, std::size_t at, std::uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
    return s;
  };
  struct Case { const char* what; std::string bytes; };
  // Offsets into the end record: 4 is the disk number, 8 and 10 are the two entry counts, and 16
  // is where the directory starts. The archive has two entries, so a count of 3 promises one too
  // many.
  const Case cases[] = {
      {"empty", ""},
      {"no end record", good.substr(0, eocd)},
      {"truncated central directory", good.substr(0, 40) + good.substr(eocd)},
      {"more entries than the directory holds", patch16(patch16(good, eocd + 8, 3), eocd + 10, 3)},
      {"directory past the end record", patch32(good, eocd + 16, static_cast<std::uint32_t>(eocd))},
      {"multi-disk", patch16(good, eocd + 4, 1)},
      {"zip64 marker", patch32(good, eocd + 16, 0xFFFFFFFF)},
  };
  for (const auto& c : cases) {
    auto a = zip::open(memory_source(c.bytes));
    if (a) {
      // Some damage only shows when an entry is read.
      auto r = read_entry(c.bytes, "b.txt");
      EXPECT_FALSE(r) << c.what;
    } else {
      EXPECT_FALSE(a.error().message.empty()) << c.what;
    }
  }
}

TEST(ZipReader, EntryLevelFaults) {
  // A lying CRC is found when the end is read.
  auto bad_crc = read_entry(build_zip({{"a", "payload", true, 0, 0, 0, 0x12345678u}}), "a");
  ASSERT_FALSE(bad_crc);
  EXPECT_NE(bad_crc.error().message.find("CRC-32"), std::string::npos);
  // Encrypted and unknown methods are refused.
  EXPECT_FALSE(read_entry(build_zip({{"a", "payload", false, 0, 0, 1}}), "a"));
  std::string bzip = build_zip({{"a", "payload"}});
  // Method 12 is bzip2. It is set here and at offset 10 of the directory record, so the refusal
  // cannot come from the two headers disagreeing.
  bzip[8] = 12;  // local header method
  const std::size_t cd = bzip.find("PK\x01\x02");
  bzip[cd + 10] = 12;
  EXPECT_FALSE(read_entry(bzip, "a"));
  // A broken local header.
  std::string local = build_zip({{"a", "payload"}});
  // This spoils the signature of the local header. The directory is untouched, so the name is
  // still there to be found.
  local[0] = 'X';
  EXPECT_FALSE(read_entry(local, "a"));
  // Deflate data cut short inside the archive: the compressed size claims less.
  std::string cut = build_zip({{"a", std::string(3000, 'q') + "tail", true}});
  const std::size_t cd2 = cut.find("PK\x01\x02");
  // Offset 20 of the directory record holds the compressed size in four bytes, set here to 3, 0,
  // 0, 0. Three bytes cannot hold the deflated form of these 3,004 characters.
  cut[cd2 + 20] = 3;  // compressed size 3
  cut[cd2 + 21] = cut[cd2 + 22] = cut[cd2 + 23] = 0;
  EXPECT_FALSE(read_entry(cut, "a"));
}

TEST(ZipReader, SymlinkEntries) {
  // The first two entries are marked as made on Unix, with the mode in the upper 16 bits: 0120777
  // is a link and 0100644 a plain file.
  auto a = zip::open(memory_source(build_zip({{"link", "target", false, 3, 0120777u << 16},
                                              {"file", "x", false, 3, 0100644u << 16},
                                              {"dos", "x", false, 0, 0120777u << 16}})));
  ASSERT_TRUE(a);
  EXPECT_TRUE(zip::is_symlink(a->entries[0]));
  EXPECT_FALSE(zip::is_symlink(a->entries[1]));
  EXPECT_FALSE(zip::is_symlink(a->entries[2]));  // MS-DOS attributes carry no mode
}

TEST(ZipReader, EnclosedNames) {
  struct Case { const char* name; bool enclosed; };
  // A path may step up as long as it stays inside: a/../b.exe returns to the start, while
  // a/../../b.exe goes one above it. Backslashes separate folders too, and a colon is refused
  // wherever it stands. Device names are refused in a subfolder or with an extension, but
  // console.exe merely begins like one.
  const Case cases[] = {
      {"VelostranVuvi.Admin.exe", true}, {"bin/x64/a.exe", true}, {"a/../b.exe", true}, {"./a.exe", true},
      {"../a.exe", false},  {"a/../../b.exe", false}, {"/abs/a.exe", false}, {"\\abs\\a.exe", false},
      {"C:/a.exe", false},  {"c:a.exe", false},       {"a/b:stream", false}, {"\\\\server\\share\\a.exe", false},
      {"CON", false},       {"dir/nul.txt", false},   {"LPT1", false},       {"com9.exe", false},
      {"console.exe", true}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(zip::is_enclosed_name(c.name), c.enclosed) << c.name;
  // The explicit length keeps the zero byte, where a plain literal would end after the a.
  EXPECT_FALSE(zip::is_enclosed_name(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace vv::update
