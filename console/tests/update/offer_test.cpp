// The offer record read from the update check's reply.
#include <gtest/gtest.h>

#include "update/offer.h"

namespace vv::update {
namespace {

TEST(Offer, ReadFromTheReply) {
  struct Case {
    nlohmann::json reply;
    std::string version;
    bool newer;
    std::uint64_t size;
    std::string notes;
  };
  // A missing package, one that is not an object, or a version that is not a string gives the
  // empty offer. Notes are trimmed at both ends, including the Unicode spaces U+00A0, U+2003 and
  // U+3000, and a size of -5 reads as 0. The newer column holds while the version compared against
  // is at least 1.4.72 and below 1.4.80.
  const Case cases[] = {
      {nullptr, "", false, 0, ""},
      {{{"updateAvailable", true}}, "", false, 0, ""},
      {{{"package", "1.4.80"}}, "", false, 0, ""},
      {{{"package", {{"version", 2}}}}, "", false, 0, ""},
      {{{"package", {{"version", "1.4.72"}}}}, "1.4.72", false, 0, ""},
      {{{"package", {{"version", "1.4.80"}, {"sizeBytes", 1572864}, {"releaseNotes", " \n\t "}}}}, "1.4.80", true,
       1572864, ""},
      {{{"package", {{"version", "1.5"}, {"sizeBytes", -5}, {"releaseNotes", "  Hitrejši seznam.\n"}}}}, "1.5", true,
       0, "Hitrejši seznam."},
      {{{"package", {{"version", "1.5"}, {"releaseNotes", "\xC2\xA0\xE3\x80\x80\n"}}}}, "1.5", true, 0, ""},
      {{{"package", {{"version", "1.5"}, {"releaseNotes", "\xE2\x80\x83Nov izgled.\xC2\xA0"}}}}, "1.5", true, 0,
       "Nov izgled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    const Offer offer = read_offer(c.reply);
    EXPECT_EQ(offer.version, c.version);
    EXPECT_EQ(offer.newer, c.newer);
    EXPECT_EQ(offer.size_bytes, c.size);
    EXPECT_EQ(offer.release_notes, c.notes);
  }
}

TEST(Offer, CheckReplyNamesOnlyAValidPackage) {
  const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
  const auto reply = [&](nlohmann::json package) {
    return nlohmann::json{{"updateAvailable", true}, {"package", std::move(package)}};
  };
  // The outcome 1 case must give this object back unchanged as the record, beside the parsed
  // fields.
  const nlohmann::json good = {{"id", id}, {"version", "1.4.80"}, {"sizeBytes", 1000}};
  struct Case { nlohmann::json reply; int outcome; };  // 0 nothing, 1 a package, 2 an error
  // Without a boolean true in updateAvailable the package is not looked at, so the string "true"
  // means no update. Once an update is announced, a missing or faulty package is an error. Version
  // 1.4.72 is well formed but not newer, and 536870913 is one byte more than 512 MiB.
  const Case cases[] = {
      {nullptr, 0},
      {{{"updateAvailable", false}, {"package", good}}, 0},
      {{{"updateAvailable", "true"}, {"package", good}}, 0},
      {reply(good), 1},
      {{{"updateAvailable", true}}, 2},
      {reply({{"id", "../../etc/passwd-aaaaaaaaaaaaaaaaaaaaaa"}, {"version", "1.4.80"}, {"sizeBytes", 1000}}), 2},
      {reply({{"id", id}, {"version", "1.4.72"}, {"sizeBytes", 1000}}), 2},
      {reply({{"id", id}, {"version", "1.4.80"}, {"sizeBytes", 0}}), 2},
      {reply({{"id", id}, {"version", "1.4.80"}, {"sizeBytes", 536870913}}), 2},
      {reply({{"id", id}, {"version", "1.4.80"}, {"sizeBytes", "1000"}}), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    const auto read = read_check_reply(c.reply);
    // The refusals share one text, so this does not show which field was at fault.
    if (c.outcome == 2) {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error().message, "package data not valid");
      continue;
    }
    ASSERT_TRUE(read.ok()) << read.error().message;
    // Having no update is a success with an empty optional, not an error.
    ASSERT_EQ(read.value().has_value(), c.outcome == 1);
    if (!read.value()) continue;
    EXPECT_EQ(read.value()->id, id);
    EXPECT_EQ(read.value()->version, "1.4.80");
    EXPECT_EQ(read.value()->size, 1000u);
    EXPECT_EQ(read.value()->record, good);
  }
}

}  // namespace
}  // namespace vv::update
