#pragma once
// The data folder and the user's settings (settings.json).
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv::settings {

struct SavedDevice {
  std::string id;
  std::string name;
};

struct SavedWorkspace {
  std::string name;
  std::string start;
  std::optional<SavedDevice> device;
  std::string tab;
  std::vector<std::string> folded;
};

struct Settings {
  std::string server;
  std::string username;
  bool remember = true;
  bool dark = true;
  std::int64_t quality = 100;
  std::int64_t fps = 60;
  std::string codec = "h264";
  std::optional<std::vector<std::string>> folded;
  std::optional<std::string> workspace;
  std::vector<SavedWorkspace> saved_workspaces;
  float sidebar_width = 248.0f;
  std::vector<std::optional<float>> device_columns;  // at most 10
  std::optional<std::string> winbox_path;
};

std::wstring data_dir();
std::string default_server_url();
// The built-in default server URL, whatever KX_TEST_SERVER says.
std::string builtin_server_url();
// The server for this round of the sign-in loop; the settings are not changed.
std::string server_in_effect(const Settings& settings);

Settings load();
Status save(const Settings& s);
void save_ignoring_error(const Settings& s);

// Pure parts, shared by load/save and the tests.
Settings from_json_text(std::string_view text, const std::string& default_server);
std::string to_json_text(const Settings& s);
std::optional<SavedWorkspace> parse_saved_workspace(const nlohmann::json& v);

std::optional<std::string> load_device_tab();
// The caption of the device tab last chosen, written over the file as it is
// (no line end); a failure is the caller's to ignore.
Status save_device_tab(std::string_view caption);

}  // namespace vv::settings
