#pragma once
// The process-wide low-level keyboard hook: while a session window that
// controls the customer's computer is in front, its keys (system shortcuts
// included) go to the customer and are swallowed locally.
#include <windows.h>

#include <cstdint>

#include "remote/session_state.h"

namespace vv::remote {

// Starts the "remote-keyboard-hook" thread once per process.
void start_keyboard_hook();
// Ends that thread and waits for it; called before the process ends, so the
// hook never reads a registry that is already gone. A later session window
// starts it again.
void stop_keyboard_hook();
bool keyboard_hook_running();
void keyboard_hook_thread();
LRESULT CALLBACK keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam);

// One key event as the hook sees it.
struct HookKey {
  std::uint32_t virtual_key = 0;
  std::uint32_t scan_code = 0;
  std::uint32_t flags = 0;  // LLKHF_*
  WPARAM message = 0;       // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP
};

enum class HookVerdict : std::uint8_t { PassOn, Swallow };

// What the hook does with a key for the session in front: queue it for the
// customer and swallow it, hold back Ctrl+V with files and Win+Shift+S, or
// pass it on to the local desktop.
HookVerdict handle_hook_key(SessionShared& s, const HookKey& key);

}  // namespace vv::remote
