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

}  // namespace
}  // namespace vv::update
