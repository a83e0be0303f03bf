/*
 * Checks how settings are parsed from JSON, written back as one line and kept in the data folder,
 * and how that folder and the default server are chosen. The parsing tests hand the text and the
 * fallback server straight to from_json_text, so they touch no files. The file tests redirect
 * load, save and data_dir through an environment variable that must be set before the first of
 * these calls. The server tests use a hook variable and clear it again, since it would otherwise
 * reach later tests.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>

#include "base/files.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "support/test_hooks.h"

namespace vv::settings {
namespace {

const std::string kDefault = "https://privzeti.example:8443";

TEST(SettingsRead, MissingOrDamagedGivesDefaults) {
  // Empty text, a cut-off object, two valid values that are no object, a byte that is not UTF-8,
  // and an object whose only field has the wrong type: all end in the same defaults.
  for (const char* text : {"", "{", "[1,2]", "null", "\xFF{}", "{\"server\": 5}"}) {
    const Settings s = from_json_text(text, kDefault);
    EXPECT_EQ(s.server, kDefault) << text;
    EXPECT_EQ(s.username, "");
    EXPECT_TRUE(s.remember);
    EXPECT_TRUE(s.dark);
    EXPECT_EQ(s.quality, 100);
    EXPECT_EQ(s.fps, 60);
    EXPECT_EQ(s.codec, "h264");
    EXPECT_FALSE(s.folded.has_value());
    EXPECT_FALSE(s.workspace.has_value());
    EXPECT_TRUE(s.saved_workspaces.empty());
    EXPECT_EQ(s.sidebar_width, 248.0f);
    EXPECT_TRUE(s.device_columns.empty());
    EXPECT_FALSE(s.winbox_path.has_value());
  }
}

TEST(SettingsRead, FieldRulesTable) {
  struct Case { const char* json; std::int64_t fps; };
  // Only a whole number that fits in 64 signed bits is taken, and its range is not checked: -5
  // stays -5. A fraction, a string, or a number one above the largest signed value falls back to
  // 60.
  const Case fps_cases[] = {
      {R"({"fps": -5})", -5},
      {R"({"fps": 30.5})", 60},
      {R"({"fps": "30"})", 60},
      {R"({"fps": 9223372036854775807})", 9223372036854775807LL},
      {R"({"fps": 9223372036854775808})", 60},
      {R"({"fps": 144})", 144},
  };
  for (const auto& c : fps_cases) EXPECT_EQ(from_json_text(c.json, kDefault).fps, c.fps) << c.json;

  // The stored quality does not survive reading: 40 comes back as 100. The round trip in
  // CompactSortedOneLine shows the same.
  EXPECT_EQ(from_json_text(R"({"quality": 40})", kDefault).quality, 100);
  // An empty string is still a string, so it replaces the default; only a missing or wrongly typed
  // server falls back to kDefault.
  EXPECT_EQ(from_json_text(R"({"server": ""})", kDefault).server, "");
  EXPECT_EQ(from_json_text(R"({"username": ""})", kDefault).username, "");
  EXPECT_EQ(from_json_text(R"({"username": 7})", kDefault).username, "");
  EXPECT_EQ(from_json_text(R"({"sidebarWidth": -10})", kDefault).sidebar_width, -10.0f);
  EXPECT_EQ(from_json_text(R"({"sidebarWidth": "x"})", kDefault).sidebar_width, 248.0f);
  // Neither 0 nor the string "false" is a JSON boolean, so both switches keep their default of
  // true.
  EXPECT_TRUE(from_json_text(R"({"remember": 0, "dark": "false"})", kDefault).remember);
  EXPECT_TRUE(from_json_text(R"({"remember": 0, "dark": "false"})", kDefault).dark);
  EXPECT_FALSE(from_json_text(R"({"remember": false, "dark": false})", kDefault).remember);
  EXPECT_EQ(from_json_text(R"({"codec": ""})", kDefault).codec, "");
  // Entries that are not strings are dropped one by one, without discarding the list.
  EXPECT_EQ(from_json_text(R"({"folded": ["a", 1, "b"]})", kDefault).folded,
            (std::vector<std::string>{"a", "b"}));
  // An empty list is a stored value and differs from no value, which is what the string on the
  // next line gives.
  EXPECT_EQ(from_json_text(R"({"folded": []})", kDefault).folded, std::vector<std::string>{});
  EXPECT_FALSE(from_json_text(R"({"folded": "a"})", kDefault).folded.has_value());
  EXPECT_EQ(from_json_text(R"({"workspace": ""})", kDefault).workspace, "");
  EXPECT_EQ(from_json_text(R"({"winboxPath": "C:\\w.exe"})", kDefault).winbox_path, "C:\\w.exe");

  // Twelve entries go in and ten come out, so the last two, 6 and 7, are cut. Widths are held
  // between 0 and 700: -20 becomes 0 and 900 becomes 700. An entry that is no number keeps its
  // place as an empty one, so the widths after it stay with their columns.
  const Settings cols = from_json_text(R"({"deviceColumns": [-20, 900, null, "x", 120.5, 1,2,3,4,5,6,7]})", kDefault);
  ASSERT_EQ(cols.device_columns.size(), 10u);
  EXPECT_EQ(cols.device_columns[0], 0.0f);
  EXPECT_EQ(cols.device_columns[1], 700.0f);
  EXPECT_FALSE(cols.device_columns[2].has_value());
  EXPECT_FALSE(cols.device_columns[3].has_value());
  EXPECT_EQ(cols.device_columns[4], 120.5f);
}

TEST(SettingsRead, SavedWorkspaces) {
  const Settings s = from_json_text(
      R"({"savedWorkspaces": [
          {"name": "a", "start": "Naprave"},
          {"name": "b"},
          5,
          {"name": "c", "start": "x", "deviceId": "d1", "deviceName": 3, "tab": "Procesi", "folded": ["g", 2]},
          {"name": "e", "start": "y", "deviceId": 9, "deviceName": "ignored"}]})",
      kDefault);
  // Of five entries "a", "c" and "e" remain: "b" has no start and 5 is no object. The indexes
  // below count only the kept ones.
  ASSERT_EQ(s.saved_workspaces.size(), 3u);
  EXPECT_FALSE(s.saved_workspaces[0].device.has_value());
  EXPECT_EQ(s.saved_workspaces[0].tab, "");
  ASSERT_TRUE(s.saved_workspaces[1].device.has_value());
  EXPECT_EQ(s.saved_workspaces[1].device->id, "d1");
  // A device needs a text id but not a text name: the name 3 becomes empty and the device stays.
  EXPECT_EQ(s.saved_workspaces[1].device->name, "");
  EXPECT_EQ(s.saved_workspaces[1].tab, "Procesi");
  EXPECT_EQ(s.saved_workspaces[1].folded, std::vector<std::string>{"g"});
  // The id 9 is no string, so there is no device at all and its valid name is dropped too.
  EXPECT_FALSE(s.saved_workspaces[2].device.has_value());
}

TEST(SettingsWrite, CompactSortedOneLine) {
  Settings s;
  s.server = "https://s:8443";
  s.quality = 40;
  // A missing width and NaN are both written as null, as JSON has no NaN.
  s.device_columns = {12.0f, std::nullopt, NAN};
  s.saved_workspaces.push_back({"n", "Naprave", std::nullopt, "", {}});
  EXPECT_EQ(to_json_text(s),
            R"({"codec":"h264","dark":true,"deviceColumns":[12.0,null,null],"folded":null,"fps":60,"quality":40,)"
            R"("remember":true,"savedWorkspaces":[{"deviceId":null,"deviceName":null,"folded":[],"name":"n",)"
            R"("start":"Naprave","tab":""}],"server":"https://s:8443","sidebarWidth":248.0,"username":"",)"
            R"("winboxPath":null,"workspace":null})");
  // What was written reads back the same.
  const Settings back = from_json_text(to_json_text(s), kDefault);
  EXPECT_EQ(back.server, s.server);
  EXPECT_EQ(back.saved_workspaces.size(), 1u);
  // 40 was written, as the text above shows, but reading puts 100 in its place.
  EXPECT_EQ(back.quality, 100);
}

class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing_support::make_temp_dir(L"settings");
    // The last two folders do not exist yet, so a save succeeds only if it creates the whole path.
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", (dir_ + L"\\nova\\mapa").c_str());
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", nullptr);
    testing_support::remove_tree(dir_);
  }
  std::wstring dir_;
};

TEST_F(SettingsFiles, SaveCreatesFolderWritesThroughTmpAndLoads) {
  // Nothing has been saved yet, so this load starts from the defaults.
  Settings s = load();
  s.username = "ana";
  s.dark = false;
  ASSERT_TRUE(save(s));
  const std::wstring data = dir_ + L"\\nova\\mapa";
  EXPECT_FALSE(files::exists(data + L"\\settings.json.tmp"));
  const Settings back = load();
  EXPECT_EQ(back.username, "ana");
  EXPECT_FALSE(back.dark);

  // A stale tmp file is simply overwritten; a settings.json that is a folder makes the rename fail.
  ASSERT_TRUE(files::write_all(data + L"\\settings.json.tmp", "{stale"));
  ASSERT_TRUE(save(s));
  // The file has to go first, because a folder of the same name cannot be created beside it.
  ASSERT_TRUE(files::remove(data + L"\\settings.json"));
  CreateDirectoryW((data + L"\\settings.json").c_str(), nullptr);
  EXPECT_FALSE(save(s));
  // The temporary file is still there, which shows that the write went through and only the rename
  // failed.
  EXPECT_TRUE(files::exists(data + L"\\settings.json.tmp"));
}

TEST_F(SettingsFiles, MissingServerIsTheBuiltInOneEvenWithTestServer) {
  // The hook is set around the load alone. default_server_url would follow it, but the fallback
  // used by load must not, or a test address could end up in saved settings.
  vv::testing_support::set_hook_variable(L"KX_TEST_SERVER", L"http://127.0.0.1:9");
  const Settings s = load();
  vv::testing_support::set_hook_variable(L"KX_TEST_SERVER", nullptr);
  EXPECT_EQ(s.server, builtin_server_url());
}

TEST_F(SettingsFiles, DeviceTabAndDataDir) {
  EXPECT_EQ(data_dir(), dir_ + L"\\nova\\mapa");
  EXPECT_FALSE(load_device_tab().has_value());
  // data_dir only names the folder; without this call the writes below would have nowhere to go.
  files::create_dirs(data_dir());
  // Blanks and line ends around the name are trimmed. Text made of nothing else, as in the next
  // write, counts as no stored tab.
  ASSERT_TRUE(files::write_all(data_dir() + L"\\device_tab.txt", "  \n Procesi \r\n"));
  EXPECT_EQ(load_device_tab(), "Procesi");
  ASSERT_TRUE(files::write_all(data_dir() + L"\\device_tab.txt", " \n\t "));
  EXPECT_FALSE(load_device_tab().has_value());

  // An empty value counts as no override, so the path is built under LOCALAPPDATA instead.
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", L"");
  SetEnvironmentVariableW(L"LOCALAPPDATA", L"C:\\lokalno");
  EXPECT_EQ(data_dir(), L"C:\\lokalno\\VelostranVuvi\\AdminQz");
}

TEST(DefaultServer, TestServerNeedsMoreThanEightBytes) {
  vv::testing_support::set_hook_variable(L"KX_TEST_SERVER", L"http://x");  // exactly 8 bytes
  EXPECT_EQ(default_server_url(), builtin_server_url());
  // Nine bytes, the shortest length that is accepted.
  vv::testing_support::set_hook_variable(L"KX_TEST_SERVER", L"http://xy");
  EXPECT_EQ(default_server_url(), "http://xy");
  vv::testing_support::set_hook_variable(L"KX_TEST_SERVER", nullptr);
  EXPECT_EQ(default_server_url(), builtin_server_url());
  EXPECT_TRUE(builtin_server_url().starts_with("https://"));
  EXPECT_TRUE(builtin_server_url().ends_with(":8443"));
}

}  // namespace
}  // namespace vv::settings
