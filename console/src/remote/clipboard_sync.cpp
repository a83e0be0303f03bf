/*
 * Carries clipboard content between this computer and the customer's without echoing back what one
 * side just gave. send_clipboard covers the outgoing direction, while clipboard_frame_step empties
 * the slots filled with incoming content and starts the file transfers. Both rely on
 * clipboard_dedup, whose lock guards the last text, the picture hashes, the ignored sequence
 * number and the suppression time. Uploads and downloads run on detached threads, one of each kind
 * at a time, held back by a busy flag. Downloaded paths return through delivered_files, so a later
 * frame step writes them to the clipboard.
 */
#include "remote/clipboard_sync.h"

#include <chrono>
#include <mutex>
#include <span>

#include "base/files.h"
#include "base/hash.h"
#include "base/utf.h"
#include "base/worker.h"
#include "gfx/image.h"
#include "kit/clipboard.h"
#include "log/log.h"
#include "transfer/transfer.h"
#include "transfer/transfer_rules.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;

// Keyboard scan codes with which paste_files_thread types Ctrl+V at the customer.
constexpr std::uint8_t scan_ctrl = 0x1D;
constexpr std::uint8_t scan_v = 0x2F;

// Empties the slot under its lock, so a value is handled once and the work on it runs without the
// lock.
template <class T>
std::optional<T> take(Locked<std::optional<T>>& slot) {
  std::lock_guard lock(slot.lock);
  std::optional<T> v = std::move(slot.value);
  // A moved-from optional still counts as holding a value; without the reset the next frame would
  // take it again.
  slot.value.reset();
  return v;
}

const char* yes_no(bool b) { return b ? "true" : "false"; }

Result<gfx::Image> decode_picture(std::string_view bytes) {
  return gfx::decode_image(bytes, gfx::image_max_side, gfx::image_max_pixels);
}

// A single small image file, read and decoded; none when it is no such file.
std::optional<gfx::Image> decode_clipboard_image(const std::string& path) {
  if (!session::picture_file_name(path)) return std::nullopt;
  const std::wstring wide = widen(path);
  // The size is looked up before reading, so a file over the limit is not loaded into memory.
  const auto size = files::size_of(wide);
  if (!size || *size > session::clipboard_picture_limit) return std::nullopt;
  auto bytes = files::read_all(wide);
  if (!bytes) return std::nullopt;
  auto image = decode_picture(bytes.value());
  if (!image) return std::nullopt;
  return std::move(image).value();
}

// Under the clipboard lock: PNG, the size rule, the echo rule, the message.
void send_picture(SessionShared& s, ClipboardDedup& d, const gfx::Image& image, bool up, bool notices) {
  auto png = gfx::encode_png(image);
  if (!png) return;
  // Measured on the encoded PNG, which is what travels, not on the original bitmap or file.
  if (png->size() > session::clipboard_picture_limit) {
    if (notices) show_notice(s, "Slika v odložišču je prevelika za prenos (največ 6 MB).", 6000);
    return;
  }
  const std::uint64_t h = fnv1a64(png.value());
  // When sending is not possible the hashes stay untouched, so the same picture can still go out
  // later.
  if (h == d.last_picture_bytes_hash || !up) return;
  d.last_picture_bytes_hash = h;
  // The bytes hash stops a second send of the same PNG; the pixels hash lets
  // write_customer_picture recognise the picture when it comes back encoded differently.
  d.last_picture_pixels_hash = session::pixels_hash(image.width, image.height, image.pixels);
  queue_message(s, session::encode_message(static_cast<std::uint8_t>(session::SessionMessageKind::ClipboardImageOut),
                                           png.value()));
}

// Only marks that files are waiting; the upload starts with a paste request. A count of 0 disarms.
void arm_files(SessionShared& s, std::size_t count, bool notices) {
  s.local_clipboard_holds_files.store(count > 0);
  if (notices && count > 0) show_notice(s, session::armed_files_notice(count), 6000);
}

std::wstring copy_folder(std::string_view list_text) {
  return files::join(files::join(files::join(files::temp_dir(), L"VelostranVuvi"), L"Odlozisce"),
                     widen(session::copy_folder_name(list_text, GetCurrentProcessId())));
}

// The text is remembered before the write, and the lock is held until the sequence number is
// stored, so send_clipboard cannot examine the new content halfway through and send it back.
void write_customer_text(SessionShared& s, HWND window, std::string text) {
  std::lock_guard lock(s.clipboard_dedup.lock);
  s.clipboard_dedup.value.last_text = text;
  const kit::Bytes wide = kit::utf8_to_utf16(text);
  if (kit::clipboard_write(window, CF_UNICODETEXT, wide, false)) {
    // Windows changes this number with the clipboard's content, so the value read after the write
    // identifies our own change, which send_clipboard then skips.
    s.clipboard_dedup.value.ignored_sequence = GetClipboardSequenceNumber();
  } else {
    show_notice(s,
                "Odložišče tega računalnika je zasedeno: besedila iz oddaljenega računalnika ni bilo mogoče prenesti. "
                "Kopirajte ga znova.",
                8000);
  }
}

void write_customer_picture(SessionShared& s, HWND window, const std::string& bytes) {
  auto image = decode_picture(bytes);
  if (!image) return;
  std::lock_guard lock(s.clipboard_dedup.lock);
  ClipboardDedup& d = s.clipboard_dedup.value;
  // Compared by decoded pixels, because equal pictures can have different encoded bytes.
  const std::uint64_t h = session::pixels_hash(image->width, image->height, image->pixels);
  if (h == d.last_picture_pixels_hash) return;
  d.last_picture_pixels_hash = h;
  d.last_picture_bytes_hash = fnv1a64(bytes);
  // For two seconds send_clipboard sends no picture, even if the sequence number has moved on;
  // text is not held back.
  d.suppress_until = std::chrono::steady_clock::now() + 2s;
  std::vector<std::uint8_t> opaque = image->pixels;
  // Four bytes per pixel with alpha last: indexes 3, 7, 11 and so on become 0xFF. This works on a
  // copy, after the hash was taken from the pixels as received.
  for (std::size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 0xFF;
  if (kit::clipboard_write_image(window, image->width, image->height, opaque))
    d.ignored_sequence = GetClipboardSequenceNumber();
}

// Right, view-only state and total size are checked before the busy flag is claimed, so these
// early returns have nothing to release.
void take_copied_files(const Session& s, const std::string& device_id, const api::Client& client, std::string text) {
  if (!api::has_permission(client, "files.download") || s->view_only.load()) return;
  std::vector<session::CopiedFile> entries = session::parse_copied_files(text);
  if (session::copied_total(entries) > session::copied_files_limit) {
    show_notice(*s, "Stranka je kopirala več kot 1 GB datotek: prenesite jih v upravitelju datotek.", 10000);
    return;
  }
  // The exchange tests and claims the flag in one step. From here clipboard_files_thread clears it
  // at its end, or the line after the start does if no thread came up.
  if (s->copied_files_download_busy.exchange(true)) {
    show_notice(*s, "Prejšnje kopirane datoteke se še prenašajo.", 6000);
    return;
  }
  auto started = start_detached("remote-copy", [text = std::move(text), entries = std::move(entries), device_id, s,
                                                client]() mutable {
    clipboard_files_thread(std::move(text), std::move(entries), device_id, s, client);
  });
  if (!started) s->copied_files_download_busy.store(false);
}

void deliver_files(SessionShared& s, HWND window, const std::vector<std::wstring>& paths) {
  // The clipboard is about to hold the customer's own files, so they must not count as local files
  // waiting to be pasted there.
  s.local_clipboard_holds_files.store(false);
  if (!kit::clipboard_write(window, CF_HDROP, session::drop_files_bytes(paths), false)) return;
  {
    std::lock_guard lock(s.clipboard_dedup.lock);
    s.clipboard_dedup.value.ignored_sequence = GetClipboardSequenceNumber();
  }
  show_notice(s, session::delivered_notice(paths), 8000);
}

// Reads the clipboard afresh, since its content may have changed after the files were armed. The
// upload flag is claimed first, and each exit that starts no thread gives it back.
void take_paste_request(const Session& s, HWND window, const std::string& device_id, const api::Client& client) {
  if (s->files_upload_busy.exchange(true)) return;
  kit::ClipboardContent content = kit::clipboard_read(window);
  auto* list = std::get_if<kit::ClipboardFiles>(&content);
  if (!list) {
    s->files_upload_busy.store(false);
    return;
  }
  auto started = start_detached("remote-paste", [device_id, paths = std::move(list->paths), s, client]() mutable {
    paste_files_thread(device_id, std::move(paths), s, client);
  });
  if (!started) s->files_upload_busy.store(false);
}

}  // namespace

void send_clipboard(SessionShared& s, HWND window, bool notices) {
  // Cleared before any return, so content other than files disarms an earlier file copy; arm_files
  // sets it again when files are found.
  s.local_clipboard_holds_files.store(false);
  std::lock_guard lock(s.clipboard_dedup.lock);
  ClipboardDedup& d = s.clipboard_dedup.value;
  // The current content is what this session wrote itself, so there is nothing to send.
  if (GetClipboardSequenceNumber() == d.ignored_sequence) return;
  const bool up = s.connected.load() && !s.view_only.load();
  kit::ClipboardContent content = kit::clipboard_read(window);

  std::string kind;
  if (std::holds_alternative<kit::ClipboardEmpty>(content)) kind = "empty";
  else if (std::holds_alternative<kit::ClipboardBusy>(content)) kind = "busy";
  else if (auto* t = std::get_if<kit::ClipboardText>(&content))
    kind = "text " + std::to_string(t->text.size()) + " changed " + yes_no(t->text != d.last_text);
  else if (auto* b = std::get_if<kit::ClipboardBitmap>(&content)) kind = "bitmap " + std::to_string(b->bmp.size());
  else if (auto* f = std::get_if<kit::ClipboardFiles>(&content)) kind = "files " + std::to_string(f->paths.size());
  // Logs the kind with sizes or counts, not the copied content.
  log::event("clipboard sync: up " + std::string(yes_no(up)) + ", kind " + kind);

  if (auto* t = std::get_if<kit::ClipboardText>(&content)) {
    if (up && session::text_to_send(t->text, d.last_text)) {
      // Remembered only when sent: text copied while disconnected or in view-only mode still
      // counts as new later.
      d.last_text = t->text;
      queue_message(s, session::encode_message(static_cast<std::uint8_t>(session::SessionMessageKind::ClipboardTextOut),
                                               t->text));
    }
    return;
  }
  const bool suppressed = d.suppress_until && std::chrono::steady_clock::now() < *d.suppress_until;
  if (auto* f = std::get_if<kit::ClipboardFiles>(&content)) {
    // One decodable picture file goes out as a picture, while two picture files, or one that
    // cannot be decoded, are armed as files. During suppression a single picture file is armed
    // too.
    if (!suppressed && f->paths.size() == 1)
      if (auto image = decode_clipboard_image(f->paths[0])) {
        send_picture(s, d, *image, up, notices);
        return;
      }
    arm_files(s, f->paths.size(), notices);
    return;
  }
  if (suppressed) return;
  if (auto* b = std::get_if<kit::ClipboardBitmap>(&content)) {
    auto image = decode_picture(std::string_view(reinterpret_cast<const char*>(b->bmp.data()), b->bmp.size()));
    if (image) send_picture(s, d, image.value(), up, notices);
  }
}

void clipboard_frame_step(const Session& s, HWND window, const std::string& device_id, const api::Client& client) {
  // The exchange consumes the request, so one connection leads to one re-send attempt.
  if (s->send_clipboard_after_connect.exchange(false)) {
    {
      std::lock_guard lock(s->clipboard_dedup.lock);
      // Forgetting what was sent lets the same content go out again on the new connection. The
      // ignored sequence number stays, so content that came from the customer is still not
      // returned.
      s->clipboard_dedup.value.last_text.clear();
      s->clipboard_dedup.value.last_picture_bytes_hash = 0;
    }
    // Called after the block above has released the lock, because send_clipboard takes the same
    // one.
    if (GetForegroundWindow() == window) send_clipboard(*s, window, false);
  }
  if (auto text = take(s->clipboard_text)) write_customer_text(*s, window, std::move(*text));
  if (auto picture = take(s->clipboard_image)) write_customer_picture(*s, window, *picture);
  if (auto list = take(s->copied_files)) take_copied_files(s, device_id, client, std::move(*list));
  {
    std::vector<std::wstring> paths;
    {
      std::lock_guard lock(s->delivered_files.lock);
      // The swap keeps the lock short; the clipboard write follows without it.
      paths.swap(s->delivered_files.value);
    }
    if (!paths.empty()) deliver_files(*s, window, paths);
  }
  if (s->paste_files_request.exchange(false)) take_paste_request(s, window, device_id, client);
}

// Uploads one file after another. Anything that is not a regular file is skipped, and a failed
// upload is reported without stopping the rest.
void paste_files_thread(std::string device_id, std::vector<std::string> paths, Session s, api::Client client) {
  std::vector<std::string> remote_paths;
  for (const std::string& path : paths) {
    const std::wstring wide = widen(path);
    if (!transfer::is_regular_file(wide)) continue;
    const std::string name = transfer::local_name(wide);
    const std::uint64_t size = files::size_of(wide).value_or(0);
    auto sent = transfer::send_file_to_place(client, device_id, wide, "Prenosi", [&](std::uint64_t done) {
      show_notice(*s, "Lepim " + name + ": " + std::to_string(transfer::percent(done, size)) + " %", 4000);
    });
    if (sent) remote_paths.push_back(std::move(sent).value());
    else show_notice(*s, name + ": prenos ni uspel – " + sent.error().message, 10000);
  }
  // Uploads can take long, so the connection and view-only state are checked now, not only at the
  // start.
  if (!remote_paths.empty() && s->connected.load() && !s->view_only.load()) {
    std::string joined;
    for (const auto& p : remote_paths) joined += (joined.empty() ? "" : "\n") + p;
    // Queued ahead of the keys, because Ctrl+V pastes whatever the customer's clipboard holds when
    // it is pressed.
    queue_message(
        *s, session::encode_message(static_cast<std::uint8_t>(session::SessionMessageKind::FilesForClipboard), joined));
    // Ctrl down, V down, V up; a second argument of 1 means release.
    queue_message(*s, session::encode_key(scan_ctrl, 0));
    queue_message(*s, session::encode_key(scan_v, 0));
    queue_message(*s, session::encode_key(scan_v, 1));
    bool ctrl_held;
    {
      std::lock_guard lock(s->held_keys.lock);
      ctrl_held = s->held_keys.value.contains(HeldKey{scan_ctrl, 0});
    }
    // A Ctrl the technician still holds stays held at the customer.
    if (!ctrl_held) queue_message(*s, session::encode_key(scan_ctrl, 1));
    show_notice(*s, session::pasted_notice(remote_paths), 8000);
  }
  s->files_upload_busy.store(false);
}

void clipboard_files_thread(std::string list_text, std::vector<session::CopiedFile> entries, std::string device_id,
                            Session s, api::Client client) {
  const std::wstring folder = copy_folder(list_text);
  (void)files::create_dirs(folder);
  std::uint64_t total = session::copied_total(entries);
  // Files that are all empty add up to 0; 1 keeps the total given to percent above zero.
  if (total == 0) total = 1;
  std::uint64_t done = 0;
  // Parallel to entries: names[i] is the local name for entries[i].
  const std::vector<std::string> names = session::copied_local_names(entries);
  std::vector<std::wstring> targets;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string shown = transfer::after_last_backslash(entries[i].path);
    const std::wstring target = files::join(folder, widen(names[i]));
    Status got = transfer::download_transfer(
        client, device_id, entries[i].path, target, [&] { return s->window_closed.load(); },
        [&](std::uint64_t received) {
          // Progress runs over the whole list: with files of 300 and 100 bytes, 60 bytes into the
          // second gives 360 of 400, or 90 %.
          const std::uint64_t p = transfer::percent(transfer::add_saturating(done, received), total);
          show_notice(*s, "Kopiram od stranke: " + shown + " (" + std::to_string(p) + " %)", 4000);
        });
    if (got) targets.push_back(target);
    else show_notice(*s, shown + ": kopiranje ni uspelo – " + got.error().message, 10000);
    // Added after a failure too, so the files that follow still show their right place in the
    // total.
    done = transfer::add_saturating(done, entries[i].size);
  }
  if (!targets.empty()) {
    {
      std::lock_guard lock(s->delivered_files.lock);
      // Only files that arrived are handed over. The frame step does the clipboard write, and
      // signal_render wakes it.
      s->delivered_files.value = std::move(targets);
    }
    signal_render(s->render_event);
  }
  // Cleared last, so a new copy list is turned away until these paths are handed over.
  s->copied_files_download_busy.store(false);
}

}  // namespace vv::remote
