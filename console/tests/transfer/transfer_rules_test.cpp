// The pure rules of transfers: pieces, names, places and the record.
#include <gtest/gtest.h>

#include "transfer/transfer_rules.h"

namespace vv::transfer {
namespace {

// Follows next_piece from the offset until it returns nothing, each round starting where the last
// piece ended. It ends only if every piece has a length above zero.
std::vector<Piece> plan(std::uint64_t offset, std::uint64_t size) {
  std::vector<Piece> out;
  while (auto p = next_piece(offset, size)) {
    out.push_back(*p);
    offset = p->offset + p->length;
  }
  return out;
}

// Ten mebibytes split into 4, 4 and 2; the last piece is whatever remains.
TEST(TransferRules, PiecesOfFourMebibytesFromTheResumeOffset) {
  const std::uint64_t mib = 1048576;
  auto ten = plan(0, 10 * mib);
  ASSERT_EQ(ten.size(), 3u);
  EXPECT_EQ(ten[0].length, 4 * mib);
  EXPECT_EQ(ten[1].offset, 4 * mib);
  EXPECT_EQ(ten[2].length, 2 * mib);
  // The end of a content range is inclusive: 8388608 + 2097152 - 1 = 10485759.
  EXPECT_EQ(content_range(ten[2].offset, ten[2].length, 10 * mib), "bytes 8388608-10485759/10485760");
  // The server already holds part of it: the first piece starts there.
  auto resumed = plan(5 * mib, 10 * mib);
  ASSERT_EQ(resumed.size(), 2u);
  EXPECT_EQ(resumed[0].offset, 5 * mib);
  EXPECT_EQ(resumed[0].length, 4 * mib);
  EXPECT_EQ(resumed[1].length, 1 * mib);
  // An offset at or past the end leaves nothing to send, and neither case may wrap around to a
  // huge length.
  EXPECT_TRUE(plan(10 * mib, 10 * mib).empty());
  EXPECT_TRUE(plan(11 * mib, 10 * mib).empty());
  EXPECT_TRUE(plan(0, 0).empty());
  // The piece size never drops to zero, even for an empty file.
  EXPECT_EQ(piece_size(0), 1u);
  EXPECT_EQ(piece_size(10), 10u);
}

// A value of the wrong JSON kind counts as absent instead of throwing: text, fractions and
// negative numbers all resume from 0.
TEST(TransferRules, RecordFieldsAreReadByKindOnly) {
  EXPECT_EQ(resume_offset(nlohmann::json{{"bytesTransferred", 7}}), 7u);
  EXPECT_EQ(resume_offset(nlohmann::json{{"bytesTransferred", -7}}), 0u);
  EXPECT_EQ(resume_offset(nlohmann::json{{"bytesTransferred", "7"}}), 0u);
  EXPECT_EQ(resume_offset(nlohmann::json{{"bytesTransferred", 7.5}}), 0u);
  EXPECT_EQ(resume_offset(nlohmann::json::array()), 0u);
  EXPECT_EQ(transfer_state(nlohmann::json{{"status", "Completed"}}), TransferState::Completed);
  EXPECT_EQ(transfer_state(nlohmann::json{{"status", "Cancelled"}}), TransferState::Failed);
  // An unreadable status leaves the transfer running, so a malformed record does not end it.
  EXPECT_EQ(transfer_state(nlohmann::json{{"status", 3}}), TransferState::Running);
  EXPECT_EQ(transfer_state(nullptr), TransferState::Running);
  // An empty error text is kept as it is; the default wording replaces only a value that is not
  // text.
  EXPECT_EQ(failure_text(nlohmann::json{{"error", ""}}), "");
  EXPECT_EQ(failure_text(nlohmann::json{{"error", 5}}), "prenos ni uspel");
}

TEST(TransferRules, ChecksumsCompareWithoutCase) {
  EXPECT_TRUE(same_checksum("abcdef01", "ABCDEF01"));
  EXPECT_FALSE(same_checksum("abcdef01", "abcdef0"));
  EXPECT_FALSE(same_checksum("abcdef01", "abcdef02"));
}

TEST(TransferRules, TemporaryNamesKeepOnlyPlainIdCharacters) {
  // The extension gives way to the id and ".part".
  EXPECT_EQ(part_file_name("porocilo.pdf", "ab-12"), "porocilo.ab-12.part");
  EXPECT_EQ(part_file_name("README", "x"), "README.x.part");
  // Dots and backslashes are dropped from the id, so it cannot lead out of the folder. When
  // nothing remains, as in the next case, "prenos" stands in.
  EXPECT_EQ(part_file_name("a.pdf", "..\\..\\evil"), "a.evil.part");
  EXPECT_EQ(part_file_name("a.pdf", "/:*"), "a.prenos.part");
}

TEST(TransferRules, PlacePathsNumberTheStem) {
  const struct {
    const char* name;
    const char* stem;
    const char* ext;
  } cases[] = {{"Datoteka.txt", "Datoteka", ".txt"}, {".bashrc", ".bashrc", ""}, {"..", "..", ""},
               {"a.b.c", "a.b", ".c"},               {"brez", "brez", ""}};
  // Only the last dot splits, and a leading dot belongs to the stem, so ".bashrc" has no
  // extension.
  for (const auto& c : cases) {
    auto s = split_extension(c.name);
    EXPECT_EQ(s.stem, c.stem) << c.name;
    EXPECT_EQ(s.extension, c.ext) << c.name;
  }
  const auto name = split_extension("Datoteka.txt");
  // Attempt 1 keeps the plain name; numbering shows from 2 onwards.
  EXPECT_EQ(place_path("C:\\Users\\Ana\\Downloads", name, 1), "C:\\Users\\Ana\\Downloads\\Datoteka.txt");
  // The folder ends in two backslashes here, and the result must have just one separator.
  EXPECT_EQ(place_path("C:\\Users\\Ana\\Downloads\\\\", name, 2), "C:\\Users\\Ana\\Downloads\\Datoteka (2).txt");
  EXPECT_EQ(place_path("D:\\", name, 20), "D:\\Datoteka (20).txt");
}

TEST(TransferRules, TheFirstPlaceOfTheNameDecides) {
  const auto places = nlohmann::json::parse(
      R"([{"name":"Prenosi"},{"name":"Prenosi","path":"C:\\x"},{"name":"Namizje","path":"C:\\d"},5])");
  // The first "Prenosi" has no path, and the lookup does not go on to the second, which has one.
  EXPECT_FALSE(find_place_path(places, "Prenosi"));
  EXPECT_EQ(find_place_path(places, "Namizje").value_or(""), "C:\\d");
  // This search passes the whole list, including the bare number 5, which must be skipped without
  // an error.
  EXPECT_FALSE(find_place_path(places, "Dokumenti"));
  EXPECT_FALSE(find_place_path(nlohmann::json::object(), "Namizje"));
}

TEST(TransferRules, BodiesCarryTheirKeys) {
  auto up = upload_body("d1", "print", "a.pdf", 12, "ff", true);
  // The text can be compared exactly because nlohmann::json keeps object keys in alphabetical
  // order.
  EXPECT_EQ(up.dump(),
            R"({"deviceId":"d1","direction":"ToDevice","fileName":"a.pdf","overwrite":false,"printOnDevice":true,)"
            R"("remotePath":"print","sha256":"ff","sizeBytes":12})");
  auto down = download_body("d1", "C:\\Users\\Ana\\x.txt");
  // The name is the last component of the remote path.
  EXPECT_EQ(down["fileName"], "x.txt");
  EXPECT_EQ(down["direction"], "FromDevice");
  EXPECT_FALSE(down.contains("sizeBytes"));
}

TEST(TransferRules, SizesAddWithoutOverflowAndPercentStaysExact) {
  // Plain addition would wrap to 3 here.
  EXPECT_EQ(add_saturating(UINT64_MAX - 1, 5), UINT64_MAX);
  EXPECT_EQ(add_saturating(2, 3), 5u);
  // An empty transfer counts as complete, which also avoids dividing by zero; 1 of 3 rounds down
  // to 33.
  EXPECT_EQ(percent(0, 0), 100u);
  EXPECT_EQ(percent(1, 3), 33u);
  EXPECT_EQ(percent(3, 3), 100u);
}

}  // namespace
}  // namespace vv::transfer
