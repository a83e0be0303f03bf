// The file name the screenshot save dialog proposes.
#include <gtest/gtest.h>

#include <string>

#include "base/utf.h"
#include "remote/screenshot_saver.h"

namespace vv::remote {
namespace {

TEST(ScreenshotName, ProposedNameNeverEndsInHalfACharacter) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string stamp = "20260305-090712";
  // "VelostranVuvi-" takes the first 14 units, so the device's n-th unit is unit 14 + n.
  struct Case {
    std::string device;
    std::size_t units;
    std::string ends;
  } cases[] = {
      {"Ra\xC4\x8Dunalnik \xC5\xA0kofja", 51, "alnik \xC5\xA0kofja-20260305-090712.png"},
      {std::string(985, 'a') + emoji, 999, "aaa"},              // the pair would straddle the cut
      {std::string(984, 'a') + emoji, 1000, "aa" + emoji},      // the pair ends at the cut
      {std::string(983, 'a') + emoji + "bc", 1000, "a" + emoji + "b"},
  };
  for (const auto& c : cases) {
    const std::wstring name = proposed_screenshot_name(c.device, stamp);
    EXPECT_EQ(name.size(), c.units) << c.device.size();
    const std::string text = narrow(name);
    EXPECT_TRUE(text.ends_with(c.ends)) << text.substr(text.size() - std::min<std::size_t>(text.size(), 20));
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos) << "half a character became U+FFFD";
  }
}

}  // namespace
}  // namespace vv::remote
