/*
 * Runs staging against real files below a temporary root: a package is written to disk,
 * stage_downloaded examines it, and the tests look at the record it leaves or withholds. Other
 * cases cover the writer that holds a download to its announced size, and the removal of the
 * update folder. The fixture just names that folder, so each test creates it before use.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "support/temp_dir.h"
#include "update/package_fixture.h"
#include "update/update.h"
#include "support/checked.h"

namespace vv::update {
namespace {

class Staging : public ::testing::Test {
 protected:
  void SetUp() override { root_ = testing_support::make_temp_dir(L"staging"); dir_ = files::join(root_, L"update"); }
  void TearDown() override { testing_support::remove_tree(root_); }
  std::wstring root_, dir_;
};

TEST_F(Staging, VerifiedRecordIsCompactSortedAndMatches) {
  auto pkg = write_package(dir_, "MZ program", "1.4.80");
  pkg.record["releaseNotes"] = "Popravki";
  ASSERT_TRUE(stage_downloaded(dir_, pkg.record));
  const std::string text = files::read_all(files::join(dir_, verified_file)).value_or("");
  // A note with a space in it would fail this too, so keep the test's record values free of
  // spaces.
  EXPECT_EQ(text.find(' '), std::string::npos);
  // Searching backwards from position 0 can match at the start alone, so this is a prefix check.
  EXPECT_EQ(text.rfind("{\"id\":", 0), 0u) << text;
  // The temporary file must be gone once the record stands under its final name.
  EXPECT_FALSE(files::exists(files::join(dir_, verified_tmp_file)));
  // The same record with keys in another order still matches.
  auto reordered = nlohmann::json::parse(R"({"version":"1.4.80"})");
  for (auto& [k, v] : pkg.record.items()) reordered[k] = v;
  EXPECT_TRUE(staged_matches(reordered, dir_, testing_support::checked(read_json_file(text))));
  auto changed = pkg.record;
  // The id and version stay the same here, which shows that the notes count in the match too.
  changed["releaseNotes"] = "Drugo";
  EXPECT_FALSE(staged_matches(changed, dir_, testing_support::checked(read_json_file(text))));
}

TEST_F(Staging, RefusedPackageLeavesNoRecord) {
  // The program does not begin with MZ, and that is what staging refuses.
  auto pkg = write_package(dir_, "not a program", "1.4.80");
  auto st = stage_downloaded(dir_, pkg.record);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "Paket ne vsebuje izvršljive datoteke Windows.");
  EXPECT_FALSE(files::exists(files::join(dir_, verified_file)));
}

TEST_F(Staging, LimitedWriterRefusesThePieceThatPassesTheSize) {
  files::create_dirs(dir_);
  auto f = files::File::create(files::join(dir_, L"package.zip"));
  ASSERT_TRUE(f);
  // The writer borrows the open file and takes at most 10 bytes, so the file must outlive it.
  LimitedWriter w{&*f, 10};
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_TRUE(limited_writer_write(w, data, 8));
  // With 8 bytes written, 3 more would make 11. The piece is refused whole and uses up none of the
  // room, so the next 2 bytes still fit and the file ends at exactly 10.
  auto st = limited_writer_write(w, data, 3);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message, "Paket je večji od napovedane velikosti.");
  EXPECT_TRUE(limited_writer_write(w, data, 2));
  f->close();
  EXPECT_EQ(files::size_of(files::join(dir_, L"package.zip")).value_or(0), 10u);
}

TEST_F(Staging, RemovingTheFolderDeletesLinksAsLinks) {
  const std::wstring outside = files::join(root_, L"outside");
  files::create_dirs(outside);
  ASSERT_TRUE(files::write_all(files::join(outside, L"keep.txt"), "ostane"));
  files::create_dirs(files::join(dir_, L"sub"));
  ASSERT_TRUE(files::write_all(files::join(dir_, L"sub\\a.bin"), "x"));
  const std::wstring link = files::join(dir_, L"link");
  // Making links needs a right or a setting that some machines lack, so the test is skipped there.
  if (!CreateSymbolicLinkW(link.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2 /* unprivileged */))
    GTEST_SKIP() << "folder links cannot be made here";
  // Following the link would delete keep.txt outside the folder, so the link itself has to be
  // removed and its target left alone.
  ASSERT_TRUE(files::remove_tree(dir_));
  EXPECT_FALSE(files::exists(dir_));
  EXPECT_EQ(files::read_all(files::join(outside, L"keep.txt")).value_or(""), "ostane");
}

}  // namespace
}  // namespace vv::update
