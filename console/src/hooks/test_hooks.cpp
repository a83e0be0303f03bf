/*
 * Turns a fixed list of environment variables into one immutable snapshot that callers share. The
 * first request reads the environment, unless a snapshot was put in place before it, and later
 * requests return the same object. Replacing it swaps the whole snapshot under the same lock, so a
 * caller holding the earlier one can go on reading it.
 */
#include "hooks/test_hooks.h"

#include <mutex>

#include "base/files.h"

namespace vv::hooks {
namespace {

// The member pointer lets one loop fill every listed field, which therefore must be an optional
// wide string.
struct Variable {
  const wchar_t* name;
  std::optional<std::wstring> TestHooks::*field;
};

// A field without a row here stays empty when the environment is read.
constexpr Variable variables[] = {
    {L"KX_HIDDEN", &TestHooks::hidden},
    {L"KX_NO_P2P", &TestHooks::no_p2p},
    {L"KX_SHOT", &TestHooks::shot},
    {L"KX_SHOT_FORCE", &TestHooks::shot_force},
    {L"KX_SHOT_LOGIN", &TestHooks::shot_login},
    {L"KX_SHOT_REMOTE", &TestHooks::shot_remote},
    {L"KX_SHOT_TOOLS", &TestHooks::shot_tools},
    {L"KX_TEST_CONNECT", &TestHooks::test_connect},
    {L"KX_TEST_DPI", &TestHooks::test_dpi},
    {L"KX_TEST_EXIT", &TestHooks::test_exit},
    {L"KX_TEST_FILES", &TestHooks::test_files},
    {L"KX_TEST_FPS", &TestHooks::test_fps},
    {L"KX_TEST_INPUT", &TestHooks::test_input},
    {L"KX_TEST_INSTALL", &TestHooks::test_install},
    {L"KX_TEST_LAUNCHES", &TestHooks::test_launches},
    {L"KX_TEST_LOG", &TestHooks::test_log},
    {L"KX_TEST_PAGE", &TestHooks::test_page},
    {L"KX_TEST_PALETTE", &TestHooks::test_palette},
    {L"KX_TEST_PASS", &TestHooks::test_pass},
    {L"KX_TEST_PLACE", &TestHooks::test_place},
    {L"KX_TEST_REMOTE_SCRIPT", &TestHooks::test_remote_script},
    {L"KX_TEST_SCREEN", &TestHooks::test_screen},
    {L"KX_TEST_SCRIPT", &TestHooks::test_script},
    {L"KX_TEST_SECONDS", &TestHooks::test_seconds},
    {L"KX_TEST_SERVER", &TestHooks::test_server},
    {L"KX_TEST_SIZE", &TestHooks::test_size},
    {L"KX_TEST_SOUND", &TestHooks::test_sound},
    {L"KX_TEST_STUN", &TestHooks::test_stun},
    {L"KX_TEST_USER", &TestHooks::test_user},
    {L"KX_TEST_WALK", &TestHooks::test_walk},
    {L"KX_TEST_WALKPIC", &TestHooks::test_walkpic},
    {L"KX_TEST_WORK", &TestHooks::test_work},
    {L"KX_NETFLOW_DEVICE", &TestHooks::netflow_device},
    {L"KX_NETFLOW_IP", &TestHooks::netflow_ip},
};

struct Store {
  std::mutex lock;
  std::shared_ptr<const TestHooks> hooks;  // guarded by lock
};

// Never destroyed: detached threads still log while the process ends.
Store& store() {
  static Store* s = new Store();
  return *s;
}

}  // namespace

TestHooks read_environment() {
  TestHooks h;
  for (const Variable& v : variables) {
    // The flag decides, not the text: a variable reported as present with an empty value still
    // gives its field a value.
    bool present = false;
    std::wstring value = files::env(v.name, &present);
    if (present) h.*v.field = std::move(value);
  }
  return h;
}

std::shared_ptr<const TestHooks> test_hooks() {
  Store& s = store();
  std::lock_guard lock(s.lock);
  // Reading under the lock makes simultaneous first callers share one snapshot; changes to the
  // environment after that are not seen.
  if (!s.hooks) s.hooks = std::make_shared<const TestHooks>(read_environment());
  return s.hooks;
}

void set_test_hooks(TestHooks hooks) {
  // Built before the lock is taken, so other threads do not wait for the allocation.
  auto next = std::make_shared<const TestHooks>(std::move(hooks));
  Store& s = store();
  std::lock_guard lock(s.lock);
  s.hooks = std::move(next);
}

// Presence alone counts, so a value of 0 also gives true.
bool hidden() { return test_hooks()->hidden.has_value(); }

}  // namespace vv::hooks
