// The commands of the toolbar's menus: session messages and actions to the
// agent, workers, notices and toasts.
#include <mutex>
#include <variant>

#include "base/utf.h"
#include "kit/clipboard.h"
#include "kit/toasts.h"
#include "remote/file_workers.h"
#include "remote/screenshot_saver.h"
#include "remote/session_audio.h"
#include "remote/session_bars.h"
#include "remote/session_dialogs.h"
#include "remote/session_registry.h"
#include "remote/window_input.h"
#include "session/session_menus.h"

namespace vv::remote {
namespace {

// Changes only the console's own scaling and sends the agent nothing, so it works the same with or
// without a connection.
void set_scale(BarsState& b, kit::Ui& ui, session::ScaleMode mode, const char* toast) {
  b.mode = mode;
  kit::toast(ui, kit::ToastKind::Info, toast);
}

// The value is kept in the bars' state as well as sent, so that state holds what was last asked
// for, not what the agent has confirmed. Both a preset and a single quality command end here.
void set_quality(BarsState& b, SessionShared& s, std::uint8_t quality) {
  b.quality = quality;
  send_action(s, session::ActionCode::Quality, quality);
}

void set_frame_rate(BarsState& b, SessionShared& s, std::uint8_t rate) {
  b.frame_rate = rate;
  send_action(s, session::ActionCode::FrameRate, rate);
}

// The new flag is stored before queue_view_settings, which is given nothing but the session and so
// has to find the value there. The old camera picture is dropped in both directions, so switching
// on again never starts with a leftover image.
void flip_camera(BarsState& b, SessionShared& s) {
  const bool on = !s.camera_on.load();
  s.camera_on.store(on);
  drop_camera(b.panes, s);
  queue_view_settings(s);
  // Turning the flag on only asks for the camera: the notice tells the technician that the
  // customer still has to click a button.
  show_notice_for(s, on ? "Stranka dobi gumb »Dovoli kamero«; brez njenega klika se kamera ne vklopi."
                        : "Ogled kamere zaprt.",
                  6000);
}

// A worker the system refused to start is told in the caption band.
void tell_unless_started(bool started, SessionShared& s) {
  // The callers pass the start call itself or its fresh result, so the error is read right after
  // the refused start, on the same thread.
  if (!started) show_notice_for(s, thread_start_error().message, 6500);
}

// The picture is read here, on the calling thread, because reading it uses the graphics device;
// only the saving goes to the worker. Without a reader or a picture the command ends quietly.
void save_screenshot(const BarsInput& in) {
  auto picture = in.read_picture ? in.read_picture() : std::nullopt;
  if (!picture) return;
  // The name, the picture and the window are captured by value, since the worker may still run
  // when the caller's input is gone. The lambda is mutable so that the pixels can be moved on
  // rather than copied again.
  const bool started =
      start_session_thread("remote-screenshot", [name = in.start.device_name, p = std::move(*picture), w = in.window]() mutable {
        save_screenshot_thread(name, std::move(p), w);
      });
  tell_unless_started(started, *in.session);
}

// The files on the local clipboard; none when it holds no files.
std::vector<std::wstring> copied_files(HWND window) {
  std::vector<std::wstring> paths;
  // The content is a variant: with text or an image on the clipboard get_if gives null and the
  // list stays empty.
  const kit::ClipboardContent content = kit::clipboard_read(window);
  if (const auto* files = std::get_if<kit::ClipboardFiles>(&content))
    for (const std::string& path : files->paths) paths.push_back(widen(path));
  return paths;
}

// Serves both sending commands. They differ only in the file list, which is filled from the
// clipboard for send_copied_files and left empty for send_files; the file chooser goes along in
// both cases.
void send_files_command(std::uint32_t c, const BarsInput& in) {
  SendFilesRequest request;
  if (c == session::command::send_copied_files) request.files = copied_files(in.window);
  request.device_id = in.start.device_id;
  request.session = in.session;
  request.client = in.start.client;
  request.window = in.window;
  request.choose = in.choose_files;
  tell_unless_started(send_files(std::move(request)), *in.session);
}

void print_command(const BarsInput& in) {
  tell_unless_started(print_at_customer(in.start.device_id, in.session, in.start.client, in.window, in.choose_files),
                      *in.session);
}

// Needs the run_agent callback. Without it nothing starts and no notice appears, yet
// run_bars_command still counts the command as handled.
void printer_status_command(const BarsInput& in) {
  if (in.run_agent) tell_unless_started(check_printer(in.run_agent, in.session), *in.session);
}

}  // namespace

void copy_picture(kit::Ui& ui, const BarsInput& in) {
  auto picture = in.read_picture ? in.read_picture() : std::nullopt;
  if (picture)  // the read-back leaves the fourth byte 0: the copy is opaque
    for (std::size_t i = 3; i < picture->pixels.size(); i += 4) picture->pixels[i] = 0xFF;
  // The test for a missing picture has to come first, as the other half dereferences it. Both
  // failures end in the same toast, and the clipboard number below is then left unchanged.
  if (!picture || !kit::clipboard_write_image(in.window, picture->width, picture->height, picture->pixels)) {
    kit::toast(ui, kit::ToastKind::Error, "Slike ni mogoče kopirati v odložišče.");
    return;
  }
  {
    std::lock_guard lock(in.session->clipboard_dedup.lock);
    // Windows raises the sequence number with every clipboard change, so it is read after the
    // write: read earlier, it would belong to the previous contents and not to this copy. The
    // block ends the lock before the toast.
    in.session->clipboard_dedup.value.ignored_sequence = GetClipboardSequenceNumber();
  }
  kit::toast(ui, kit::ToastKind::Success, "Slika zaslona je kopirana v odložišče.");
}

// Commands that carry a value are tried first through the lookups, then the fixed ones in the
// switch, and what is left goes to run_computer_command. True means the command was taken, not
// that it succeeded: a refresh without a connection shows an error and still returns true.
bool run_bars_command(BarsState& b, kit::Ui& ui, std::uint32_t c, const BarsInput& in) {
  SessionShared& s = *in.session;
  // A preset is a pair, so it sends two actions, quality first and then frame rate, and leaves the
  // same state as choosing both by hand.
  if (const auto preset = session::preset_of(c)) {
    set_quality(b, s, preset->quality);
    set_frame_rate(b, s, preset->frame_rate);
    return true;
  }
  if (const auto quality = session::quality_of(c)) {
    set_quality(b, s, *quality);
    return true;
  }
  if (const auto rate = session::frame_rate_of(c)) {
    set_frame_rate(b, s, *rate);
    return true;
  }
  // The test is whether the lookup found a monitor, not whether its number is nonzero, so a
  // monitor numbered 0 can be selected too.
  if (const auto monitor = session::monitor_of(c)) {
    b.selected_monitor = *monitor;
    send_action(s, session::ActionCode::SelectMonitor, *monitor);
    return true;
  }
  switch (c) {
    case session::command::fit: set_scale(b, ui, session::ScaleMode::Fit, "Slika je prilagojena oknu."); return true;
    case session::command::fill:
      set_scale(b, ui, session::ScaleMode::Fill, "Slika zapolni okno z obrezanimi robovi.");
      return true;
    case session::command::actual:
      set_scale(b, ui, session::ScaleMode::Actual, "Prikaz v pravi velikosti.");
      return true;
    case session::command::stretch:
      set_scale(b, ui, session::ScaleMode::Stretch, "Slika zapolni celotno okno.");
      return true;
    case session::command::refresh:
      // A key frame can only come over a live connection, so this is refused at once instead of
      // claiming that a request was sent.
      if (!s.connected.load()) {
        kit::toast(ui, kit::ToastKind::Error, "Slike ni mogoče osvežiti brez povezave.");
        return true;
      }
      send_action(s, session::ActionCode::KeyFrame, 0);
      kit::toast(ui, kit::ToastKind::Info, "Zahteva za osvežitev slike je poslana.");
      return true;
    case session::command::transfer_auto:
    case session::command::tiles_only: {
      // Each of the two commands sets a definite state instead of flipping it, so choosing the
      // same one twice changes nothing. The flag is stored before the settings are queued from the
      // session.
      const bool tiles = c == session::command::tiles_only;
      s.tiles_only.store(tiles);
      queue_view_settings(s);
      show_notice_for(s, tiles ? "Prenos: samo ploščice (brez H.264)." : "Prenos: samodejno (H.264, kjer gre).", 4000);
      return true;
    }
    case session::command::view_only: {
      const bool on = !s.view_only.load();
      s.view_only.store(on);
      // Keys held at this moment are released on entering view-only, so that none stays pressed at
      // the customer while the technician only watches. Leaving the mode has nothing to release.
      if (on) release_all_keys(s);
      kit::toast(ui, kit::ToastKind::Info, on ? "Vklopljen je samo ogled." : "Upravljanje je spet omogočeno.");
      return true;
    }
    case session::command::type_clipboard:
      queue_message(s, session::encode_message(session::kind_byte(session::SessionMessageKind::TypeOut),
                                               kit::clipboard_get_text()));
      kit::toast(ui, kit::ToastKind::Success, "Odložišče je poslano kot tipkanje.");
      return true;
    case session::command::drawing: {
      const bool on = !s.drawing_on.load();
      // Only the local flag changes here; drawings already made stay until clear_drawing, which in
      // turn leaves this flag alone.
      s.drawing_on.store(on);
      kit::toast(ui, kit::ToastKind::Info, on ? "Risanje po zaslonu stranke je vklopljeno." : "Risanje je izklopljeno.");
      return true;
    }
    case session::command::clear_drawing:
      queue_message(s, session::encode_drawing_clear());
      kit::toast(ui, kit::ToastKind::Info, "Risba je počiščena.");
      return true;
    case session::command::release_keys:
      release_all_keys(s);
      kit::toast(ui, kit::ToastKind::Info, "Tipke in miška so sproščeni.");
      return true;
    case session::command::block_input:
      // The action is picked from the state before the flip and the toast from the state after it:
      // with input_blocked false, BlockInput is sent, the flag becomes true and the toast says
      // blocked. Moving the flip up would send the opposite action.
      send_action(s, b.input_blocked ? session::ActionCode::UnblockInput : session::ActionCode::BlockInput, 0);
      b.input_blocked = !b.input_blocked;
      kit::toast(ui, kit::ToastKind::Success,
                 b.input_blocked ? "Fizični vnos stranke je blokiran." : "Fizični vnos stranke je spet omogočen.");
      return true;
    case session::command::blank_screen:
      // Same order as for block_input: the action follows the old state, the toast the new one.
      send_action(s, b.screen_blanked ? session::ActionCode::ShowScreen : session::ActionCode::BlankScreen, 0);
      b.screen_blanked = !b.screen_blanked;
      kit::toast(ui, kit::ToastKind::Success,
                 b.screen_blanked ? "Zaslon stranke je zatemnjen." : "Zaslon stranke je spet viden.");
      return true;
    case session::command::handoff: start_collaborators(in); return true;
    // Only leaves a request for the next frame; the pane does not change during this call.
    case session::command::terminal: b.panes.terminal_toggle_next = true; return true;
    case session::command::full_screen:
      b.toggle_full_screen_next = true;
      b.spanning = false;
      return true;
    case session::command::span:
      // From full screen or spanning this command leads back to the window, otherwise it spans.
      // The inner test matters when spanning is still set but full_screen is already off: a toggle
      // would then enter full screen instead of leaving it.
      if (b.full_screen || b.spanning) {
        if (b.full_screen) toggle_full_screen(in.window, b.full_screen);
        b.spanning = false;
      } else {
        span_all_monitors(in.window, b.full_screen);
        b.spanning = true;
        tell_full_screen(ui);
      }
      return true;
    case session::command::send_files:
    case session::command::send_copied_files: send_files_command(c, in); return true;
    case session::command::print: print_command(in); return true;
    case session::command::printer_status: printer_status_command(in); return true;
    case session::command::save_screenshot: save_screenshot(in); return true;
    case session::command::copy_screenshot: copy_picture(ui, in); return true;
    case session::command::diagnostics: open_diagnostics(b, in); return true;
    case session::command::camera: flip_camera(b, s); return true;
    case session::command::remote_desktop: start_remote_desktop(in); return true;
    case session::command::port_forward: open_port_forward_dialog(b); return true;
    case session::command::voice: toggle_voice(ui, in.session, in.microphone); return true;
    default:
      return run_computer_command(c, ui, ComputerCommandInput{in.start, in.session}, b.dialog);
  }
}

}  // namespace vv::remote
