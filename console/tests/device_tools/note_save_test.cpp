// Saving device notes: the character cut and the one POST the worker sends,
// against the private test server.
#include "device_tools/note_save.h"

#include <gtest/gtest.h>

#include "log/log.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace vv::device_tools {
namespace {

using testing_support::test_server;

TEST(NoteCut, Table) {
  const std::string cz = "\xC4\x8D";
  std::string two_byte;
  for (int i = 0; i < 7900; ++i) two_byte += cz;  // 15,800 bytes, 7,900 characters
  const std::string marker = "\n\xE2\x80\xA6 (skrajšano)";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"short", "kratko", "kratko"},
      {"7,900", std::string(7900, 'a'), std::string(7900, 'a')},
      {"7,901", std::string(7901, 'a'), std::string(7900, 'a') + marker},
      {"two-byte characters count once", two_byte, two_byte},
      {"one more two-byte character", two_byte + cz, two_byte + marker},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_note_text(c.text), c.want) << c.name;
  EXPECT_EQ(marker.size(), 17u);
}

class NoteSaveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const std::wstring dir = testing_support::make_temp_dir(L"device_tools");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    test_server().control("POST", "/__test/reset");
    auto c = api::connect(test_server().http());
    ASSERT_TRUE(c.ok()) << c.error().message;
    client = c.value();
    ASSERT_TRUE(api::store_auth_reply(client, test_server().control("POST", "/__test/auth/issue")));
  }
  static nlohmann::json requests() { return test_server().control("GET", "/__test/requests"); }
  api::Client client;
};

TEST_F(NoteSaveTest, PostsTheTextUnderTheEncodedId) {
  const api::ApiResult r = save_note_thread(client, "dev/1", "Pregledi naprave PC: č");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const nlohmann::json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  EXPECT_EQ(seen[0]["raw_path"], "/api/devices/dev%2F1/notes");
  EXPECT_EQ(nlohmann::json::parse(seen[0]["body"].get<std::string>()),
            nlohmann::json({{"text", "Pregledi naprave PC: č"}}));
}

TEST_F(NoteSaveTest, EmptyIdSendsNothingAndRefusalIsAnError) {
  EXPECT_FALSE(save_note_thread(client, "", "x").ok());
  EXPECT_TRUE(requests().empty());
  test_server().control("POST", "/__test/script",
                        {{"method", "POST"}, {"path", "/api/devices/d1/notes"}, {"status", 500},
                         {"body", R"({"error":"Zapis ni uspel."})"}});
  const api::ApiResult r = save_note_thread(client, "d1", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().message.empty());
}

}  // namespace
}  // namespace vv::device_tools
