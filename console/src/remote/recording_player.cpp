// The recording player: playback clock, due records, the window's frame and
// the thread that owns it all.
//
// Sections: playback; the frame; the thread.
#include "remote/recording_player.h"

#include <objbase.h>

#include <cstdio>

#include "base/com_apartment.h"
#include "gfx/text.h"
#include "kit/palette.h"
#include "kit/ui_window.h"
#include "kit/widget_id.h"
#include "kit/widgets.h"
#include "kit/window.h"
#include "remote/picture_slots.h"

namespace vv::remote {
namespace {

constexpr float bar_height = 72;  // DIPs
constexpr std::uint32_t window_colour = 0xFF090F1C;
constexpr std::uint32_t bar_colour = 0xFF111D31;
constexpr gfx::TextStyle button_text{13, 600, 0};

// The callback keeps the raw pointer, so the file must stay at that address for as long as the
// reader is used.
session::RecordingReader file_reader(files::File* file, std::uint64_t bytes_after_magic) {
  return session::make_recording_reader([file](void* out, std::size_t n) { return file->read(out, n); },
                                        bytes_after_magic);
}

bool is_record(const session::RecordingOutcome& o) { return std::holds_alternative<session::RecordingRecord>(o); }

}  // namespace

// ---- playback ----

PlayerState make_player_state(std::string title, files::File file, IWICImagingFactory* imaging, HWND window,
                              Clock now) {
  PlayerState p;
  p.title = std::move(title);
  p.file = std::make_unique<files::File>(std::move(file));
  const auto size = p.file->size();
  // An unknown size, or a file shorter than the magic, gives 0; the unsigned subtraction would
  // otherwise wrap to a huge count.
  p.bytes_after_magic = size && *size >= session::recording_magic.size() ? *size - session::recording_magic.size() : 0;
  p.reader = file_reader(p.file.get(), p.bytes_after_magic);
  // The state reads one record ahead: pending is the next record not yet played, and its
  // alternative tells whether playback can go on.
  p.pending = session::read_recording_record(p.reader);
  p.session = new_session_state(OwnedHandle{}, false);
  set_session_window(*p.session, window);  // its own thread's window, gone only with the player
  p.context = make_decode_context(p.session, imaging, now);
  p.previous = now();
  return p;
}

// Both the end and damage count as stopped, since neither leaves a record to wait for.
bool player_stopped(const PlayerState& p) { return !is_record(p.pending); }

void advance_clock(PlayerState& p, SteadyInstant now) {
  // A frame 16 ms after the last one adds 32 ms at speed 2. An instant that isn't later than the
  // previous one adds nothing, so the position never runs backwards here.
  if (p.playing && now > p.previous) p.position += (now - p.previous) * p.speed;
  // Moved on while paused as well; otherwise the first frame after a pause would add the whole
  // pause to the position.
  p.previous = now;
}

// Works through the read-ahead record until one lies in the future, the recording stops or the
// frame's limit is reached. A longer backlog carries over to the next frames, even while paused,
// because only the position decides what is due.
int play_due_records(PlayerState& p, ID3D11Device* device, ID3D11DeviceContext* context) {
  int taken = 0;
  while (taken < records_per_frame) {
    if (player_stopped(p)) {
      p.playing = false;
      break;
    }
    session::RecordingRecord& record = std::get<session::RecordingRecord>(p.pending);
    // Whole milliseconds, rounded down: at 1,999,999 ns the position is 1 ms, so a record stamped
    // 2 ms still waits.
    const auto position_ms = std::chrono::duration_cast<std::chrono::milliseconds>(p.position).count();
    if (record.time_ms > position_ms) break;
    // The first byte of a message is its kind. Records of kinds other than screen and tiles are
    // passed over, yet they count towards the frame's limit.
    const std::uint8_t kind = static_cast<std::uint8_t>(record.message[0]);
    if (kind == session::kind_byte(session::SessionMessageKind::Screen) ||
        kind == session::kind_byte(session::SessionMessageKind::Tiles))
      (void)handle_session_message(p.context, record.message);
    if (device) apply_picture_changes(*p.session, p.pipeline, device, context);
    // This overwrites what the record reference points to, so nothing may use the record after it.
    p.pending = session::read_recording_record(p.reader);
    ++taken;
  }
  // When the eighth record was also the last, the loop ends on its count before its own stop check
  // runs; this clears playing in the same frame.
  if (taken == records_per_frame && player_stopped(p)) p.playing = false;
  return taken;
}

// The file has to be back behind the magic before the reader restarts, because the read that
// follows takes bytes from the file's current place.
void restart_playback(PlayerState& p) {
  if (Status moved = p.file->seek(session::recording_magic.size()); moved) {
    session::restart_recording_reader(p.reader, p.bytes_after_magic);
    p.pending = session::read_recording_record(p.reader);
  } else {
    // A failed seek becomes damage, so the next play_due_records clears the playing flag set below
    // and the status text reports it.
    p.pending = session::RecordingDamage{moved.error().message};
  }
  // Decoder and picture belong to the place playback has just left; dropping both keeps the old
  // picture from showing at position 0.
  p.context.decoder.reset();
  release_picture(p.pipeline);
  p.position = std::chrono::nanoseconds(0);
  p.playing = true;
}

std::string player_status_text(const PlayerState& p) {
  // Minutes aren't folded into hours: 75 seconds read "01:15" and 3,725 read "62:05".
  const auto seconds = static_cast<unsigned long long>(std::chrono::duration_cast<std::chrono::seconds>(p.position).count());
  char text[48];
  std::snprintf(text, sizeof text, "%02llu:%02llu", seconds / 60, seconds % 60);
  std::string status = text;
  if (std::holds_alternative<session::RecordingEnd>(p.pending)) status += " · Konec posnetka";
  if (std::holds_alternative<session::RecordingDamage>(p.pending)) status += " · Poškodovan posnetek";
  return status;
}

// ---- the frame ----

namespace {


// Fits the picture into the area below the bar, centred and with its proportions kept. The
// renderer's size is in pixels, so the bar's height is scaled from DIPs first.
void draw_picture_area(PlayerState& p, gfx::Renderer& r) {
  if (!p.pipeline.picture || p.pipeline.picture_width == 0) return;
  const float scale = r.dpi / 96.0f;
  const float top = bar_height * scale;
  const float area_w = static_cast<float>(r.width);
  const float area_h = static_cast<float>(r.height) - top;
  if (area_h <= 0) return;
  const float pw = static_cast<float>(p.pipeline.picture_width);
  const float ph = static_cast<float>(p.pipeline.picture_height);
  // The smaller ratio makes both sides fit. At 96 dpi a 1040 x 670 target leaves 1040 x 598; a
  // 1920 x 1080 picture gets 0.5417, becomes 1040 x 585 and starts 6.5 below the bar. An exact 1
  // is drawn with point sampling, as no pixel needs blending.
  const float s = std::min(area_w / pw, area_h / ph);
  const float w = pw * s, h = ph * s;
  const DrawRect rect{(area_w - w) / 2, top + (area_h - h) / 2, w, h};
  (void)draw_picture(p.pipeline, r, rect, s == 1.0f ? Sampler::Point : Sampler::Linear);
}

}  // namespace

// One frame: the clock moves first so that the due records match it, then come the background, the
// records, the picture and last the bar. The buttons therefore act on the frame after this one.
bool draw_recording_player(void* data, kit::Ui& ui) {
  PlayerState& p = *static_cast<PlayerState*>(data);
  gfx::Renderer& r = ui.renderer;
  advance_clock(p, p.context.now());

  const float width = kit::window_width_dips(ui);
  const float height = kit::window_height_dips(ui);
  gfx::fill_rect(r, {0, 0, width, height}, window_colour);
  (void)gfx::end_draw(r);  // flushed before the picture is drawn over it

  // Records wait in the slot while no pipeline could be made on a renewed device.
  const bool pictures = follow_renderer(*p.session, p.pipeline, r);
  (void)play_due_records(p, pictures ? r.device.Get() : nullptr, r.immediate.Get());
  if (height > bar_height && pictures) draw_picture_area(p, r);

  // Reopens the drawing that was ended before the picture, so the bar lies on top and drawing is
  // open again on return, as it was on entry.
  gfx::begin_draw(r);
  gfx::fill_rect(r, {0, 0, width, bar_height}, bar_colour);
  gfx::draw_text(r, p.title, {18, 2, width - 36, 29}, gfx::TextStyle{15, 600, 0}, ui.palette.text, gfx::align_left);
  // Taken after the records were played, so the play button is disabled in the same frame that
  // runs out of records; the restart button stays enabled.
  const bool stopped = player_stopped(p);
  if (kit::styled_button(ui, "rec.play", {18, 32, 104, 30}, p.playing ? "Premor" : "Predvajaj",
                         kit::ButtonStyle::Primary, button_text, !stopped))
    p.playing = !p.playing;
  if (kit::styled_button(ui, "rec.restart", {131, 32, 104, 30}, "Od začetka", kit::ButtonStyle::Normal, button_text,
                         true))
    restart_playback(p);
  // The label shows the present speed, not the one a click would choose.
  if (kit::styled_button(ui, "rec.speed", {244, 32, 46, 30}, std::to_string(p.speed) + "×", kit::ButtonStyle::Normal,
                         button_text, true))
    p.speed = p.speed == 1 ? 2 : 1;
  gfx::draw_text(r, player_status_text(p), {304, 32, width - 320, 30}, gfx::TextStyle{13, 400, 0}, ui.palette.text_muted,
                 gfx::align_left);
  return true;
}

// ---- the thread ----

void recording_player_thread(std::string title, files::File file) {
  // Declared first and so destroyed last, after the WIC factory and the window.
  const ComApartment com;
  if (!com.ok()) return;
  ComPtr<IWICImagingFactory> imaging;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&imaging))) ||
      !imaging)
    return;

  kit::WindowOptions options;
  // The title is copied here because make_player_state takes it by move further down.
  options.title = "Posnetek seje — " + title;
  options.min_size = {520, 360};
  options.size = {1040, 670};
  options.resizable = true;
  auto opened = kit::UiWindow::open(options, kit::palette_dark);
  if (!opened) return;
  const HWND hwnd = opened->hwnd();
  kit::Ui& ui = opened->ui();
  auto pipeline = create_video_pipeline(ui.renderer.device.Get());
  if (!pipeline) return;

  // Declared after the window, so the pictures go before the device does.
  PlayerState state = make_player_state(std::move(title), std::move(file), imaging.Get(), hwnd);
  state.pipeline = std::move(pipeline).value();
  SetTimer(hwnd, 1, 16, nullptr);  // every timer message marks the window for a frame
  kit::show_window(hwnd);
  state.playing = true;
  // Taken again because setting up and showing the window took time since make_player_state, which
  // would otherwise count as played.
  state.previous = state.context.now();
  kit::run_window(ui, &state, &draw_recording_player);
  KillTimer(hwnd, 1);
}

}  // namespace vv::remote
