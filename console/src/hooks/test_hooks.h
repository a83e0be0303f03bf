#pragma once
// The KX_* variables the tests start the console with, read once into one
// record. A normal run has none: every field is empty. A field holds the
// variable's value when it is set, also when that value is empty.
#include <memory>
#include <optional>
#include <string>

namespace vv::hooks {

struct TestHooks {
  std::optional<std::wstring> hidden;              // KX_HIDDEN: no window, beep or system dialog is shown
  std::optional<std::wstring> no_p2p;              // KX_NO_P2P
  std::optional<std::wstring> shot;                // KX_SHOT: screenshot of each frame of the main window
  std::optional<std::wstring> shot_force;          // KX_SHOT_FORCE
  std::optional<std::wstring> shot_login;          // KX_SHOT_LOGIN
  std::optional<std::wstring> shot_remote;         // KX_SHOT_REMOTE
  std::optional<std::wstring> shot_tools;          // KX_SHOT_TOOLS
  std::optional<std::wstring> test_connect;        // KX_TEST_CONNECT
  std::optional<std::wstring> test_dpi;            // KX_TEST_DPI
  std::optional<std::wstring> test_exit;           // KX_TEST_EXIT
  std::optional<std::wstring> test_files;          // KX_TEST_FILES
  std::optional<std::wstring> test_fps;            // KX_TEST_FPS
  std::optional<std::wstring> test_input;          // KX_TEST_INPUT
  std::optional<std::wstring> test_install;        // KX_TEST_INSTALL
  std::optional<std::wstring> test_launches;       // KX_TEST_LAUNCHES
  std::optional<std::wstring> test_log;            // KX_TEST_LOG
  std::optional<std::wstring> test_page;           // KX_TEST_PAGE
  std::optional<std::wstring> test_palette;        // KX_TEST_PALETTE
  std::optional<std::wstring> test_pass;           // KX_TEST_PASS
  std::optional<std::wstring> test_place;          // KX_TEST_PLACE
  std::optional<std::wstring> test_remote_script;  // KX_TEST_REMOTE_SCRIPT
  std::optional<std::wstring> test_screen;         // KX_TEST_SCREEN
  std::optional<std::wstring> test_script;         // KX_TEST_SCRIPT
  std::optional<std::wstring> test_seconds;        // KX_TEST_SECONDS
  std::optional<std::wstring> test_server;         // KX_TEST_SERVER
  std::optional<std::wstring> test_size;           // KX_TEST_SIZE
  std::optional<std::wstring> test_sound;          // KX_TEST_SOUND
  std::optional<std::wstring> test_stun;           // KX_TEST_STUN
  std::optional<std::wstring> test_user;           // KX_TEST_USER
  std::optional<std::wstring> test_walk;           // KX_TEST_WALK
  std::optional<std::wstring> test_walkpic;        // KX_TEST_WALKPIC
  std::optional<std::wstring> test_work;           // KX_TEST_WORK
  std::optional<std::wstring> netflow_device;      // KX_NETFLOW_DEVICE: the self-test's computer
  std::optional<std::wstring> netflow_ip;          // KX_NETFLOW_IP: the self-test's network device
};

// Every hook from this process's environment.
TestHooks read_environment();

// The hooks in effect: read from the environment on the first call unless
// set before. The record never changes under a holder.
std::shared_ptr<const TestHooks> test_hooks();

// Puts `hooks` in effect; start-up reads the environment once through this,
// and tests use it in place of changing variables.
void set_test_hooks(TestHooks hooks);

// KX_HIDDEN: the console runs without showing anything.
bool hidden();

}  // namespace vv::hooks
