#include "remote/keyboard_hook.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/threads.h"
#include "base/worker.h"
#include "log/log.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

constexpr std::uint16_t scan_left_shift = 0x2A, scan_right_shift = 0x36, scan_ctrl = 0x1D;
constexpr std::uint16_t scan_left_win = 0x5B, scan_right_win = 0x5C;
constexpr std::uint8_t extended_bit = 2;

bool held(const std::set<HeldKey>& keys, std::uint16_t scan, std::uint8_t extended) {
  return keys.count(HeldKey{scan, extended}) != 0;
}

}  // namespace

HookVerdict handle_hook_key(SessionShared& s, const HookKey& key) {
  if (s.view_only.load() || s.local_ui_keyboard.load() || !s.connected.load() || s.customer_ended.load())
    return HookVerdict::PassOn;
  if ((key.flags & LLKHF_LOWER_IL_INJECTED) != 0) return HookVerdict::PassOn;
  // F11 toggles the window's own full screen; VK_PACKET carries injected characters.
  if (key.virtual_key == VK_F11 || key.virtual_key == VK_PACKET) return HookVerdict::PassOn;

  const bool ext_flag = (key.flags & LLKHF_EXTENDED) != 0;
  std::uint16_t scan = static_cast<std::uint16_t>(key.scan_code);
  if (scan == 0) scan = static_cast<std::uint16_t>(MapVirtualKeyW(key.virtual_key, MAPVK_VK_TO_VSC));
  std::uint8_t extended = ext_flag ? extended_bit : 0;
  if (key.virtual_key == VK_RSHIFT) {
    scan = scan_right_shift;
    extended = 0;
  } else if (key.virtual_key == VK_LSHIFT) {
    scan = ext_flag ? 0 : scan_left_shift;
  } else if ((scan == scan_left_shift || scan == scan_right_shift) && ext_flag) {
    scan = 0;  // a fake shift that comes with some extended keys
  }
  // The message says up; any other message defers to the event's own up flag.
  const bool up = key.message == WM_KEYUP || key.message == WM_SYSKEYUP || (key.flags & LLKHF_UP) != 0;

  if (key.virtual_key == 'V') {
    if (!up) {
      bool ctrl;
      {
        std::lock_guard lock(s.held_keys.lock);
        ctrl = held(s.held_keys.value, scan_ctrl, 0) || held(s.held_keys.value, scan_ctrl, extended_bit);
      }
      if (ctrl && s.local_clipboard_holds_files.load()) {
        s.ctrl_v_held_back.store(true);
        s.paste_files_request.store(true);
        signal_render(s.render_event);
        return HookVerdict::Swallow;
      }
    } else if (s.ctrl_v_held_back.exchange(false)) {
      return HookVerdict::Swallow;
    }
  } else if (key.virtual_key == 'S') {
    if (!up) {
      bool win, shift;
      {
        std::lock_guard lock(s.held_keys.lock);
        const auto& k = s.held_keys.value;
        win = held(k, scan_left_win, extended_bit) || held(k, scan_right_win, extended_bit);
        shift = held(k, scan_left_shift, 0) || held(k, scan_right_shift, 0);
      }
      if (win && shift) {
        s.s_held_back.store(true);
        // The customer must not be left with Win or Shift down while the
        // picture is copied locally instead of the customer's snipping tool.
        for (const HeldKey k : {HeldKey{scan_left_win, extended_bit}, HeldKey{scan_right_win, extended_bit},
                                HeldKey{scan_left_shift, 0}, HeldKey{scan_right_shift, 0}}) {
          {
            std::lock_guard lock(s.held_keys.lock);
            s.held_keys.value.erase(k);
          }
          queue_message(s, session::encode_key(k.scan_code, static_cast<std::uint8_t>(k.extended + 1)));
        }
        s.copy_screenshot_request.store(true);
        signal_render(s.render_event);
        return HookVerdict::Swallow;
      }
    } else if (s.s_held_back.exchange(false)) {
      return HookVerdict::Swallow;
    }
  }

  if (scan == 0) return HookVerdict::PassOn;
  {
    std::lock_guard lock(s.held_keys.lock);
    if (up) s.held_keys.value.erase(HeldKey{scan, extended});
    else s.held_keys.value.insert(HeldKey{scan, extended});
  }
  queue_message(s, session::encode_key(scan, static_cast<std::uint8_t>(extended + (up ? 1 : 0))));
  return HookVerdict::Swallow;
}

LRESULT CALLBACK keyboard_hook_proc(int code, WPARAM wparam, LPARAM lparam) {
  if (code < 0) return CallNextHookEx(nullptr, code, wparam, lparam);
  Session session = session_of_window(GetForegroundWindow());
  if (!session) return CallNextHookEx(nullptr, code, wparam, lparam);
  const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
  const HookKey key{k->vkCode, k->scanCode, k->flags, wparam};
  if (handle_hook_key(*session, key) == HookVerdict::Swallow) return 1;
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

namespace {

struct HookThread {
  std::mutex lock;
  std::thread thread;
  std::atomic<DWORD> id{0};
  std::atomic<bool> finished{false};
};
// Never destroyed: a thread object that is still joinable would end the
// process from a static destructor.
HookThread& hook_thread() {
  static HookThread* const holder = new HookThread;
  return *holder;
}

}  // namespace

void keyboard_hook_thread() {
  HMODULE module = GetModuleHandleW(nullptr);
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboard_hook_proc, module, 0);
  if (!hook) {
    log::event("keyboard hook failed");
    return;
  }
  // The hook lives until stop_keyboard_hook posts WM_QUIT; the loop only runs it.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  UnhookWindowsHookEx(hook);
}

void start_keyboard_hook() {
  HookThread& h = hook_thread();
  std::lock_guard guard(h.lock);
  if (h.thread.joinable()) {
    if (!h.finished.load()) return;
    h.thread.join();  // it ended by itself: the hook could not be set
  }
  h.finished.store(false);
  h.id.store(0);
  std::thread t;
  if (!threads::starts_fail_for_tests()) {
    try {
      t = std::thread([&h] {
        threads::set_current_name("remote-keyboard-hook");
        MSG msg;
        PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue WM_QUIT goes to
        h.id.store(GetCurrentThreadId());
        keyboard_hook_thread();
        h.finished.store(true);
      });
    } catch (const std::system_error&) {
    }
  }
  // A start the system refused is tried again by the next session window.
  if (!t.joinable()) {
    log::write(log::Level::Warn, "seja", "tipke sistema ne gredo v sejo: " + thread_start_error().message);
    return;
  }
  h.thread = std::move(t);
}

void stop_keyboard_hook() {
  HookThread& h = hook_thread();
  std::lock_guard guard(h.lock);
  if (!h.thread.joinable()) return;
  // Until the thread has its queue the post fails; it may also have ended by itself.
  while (!h.finished.load()) {
    const DWORD id = h.id.load();
    if (id != 0 && PostThreadMessageW(id, WM_QUIT, 0, 0)) break;
    Sleep(5);
  }
  h.thread.join();
}

bool keyboard_hook_running() {
  HookThread& h = hook_thread();
  std::lock_guard guard(h.lock);
  return h.thread.joinable() && !h.finished.load();
}

}  // namespace vv::remote
