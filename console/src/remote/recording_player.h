#pragma once
// The player of a downloaded session recording: its own window and thread,
// the recorded screen descriptions and tiles fed at their times to the same
// message handler as a live session, shown through the picture pipeline.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/file.h"
#include "kit/ui.h"
#include "remote/incoming_messages.h"
#include "remote/video_pipeline.h"
#include "session/recording_reader.h"

namespace vv::remote {

inline constexpr int records_per_frame = 8;

struct PlayerState {
  bool playing = true;
  std::chrono::nanoseconds position{0};
  SteadyInstant previous{};
  std::uint32_t speed = 1;  // 1 or 2
  session::RecordingOutcome pending = session::RecordingEnd{};
  // Positioned after the magic when handed over; on the heap so the reader's
  // callback keeps pointing at it when the state moves.
  std::unique_ptr<files::File> file;
  std::uint64_t bytes_after_magic = 0;
  session::RecordingReader reader;
  Session session;
  DecodeContext context;
  VideoPipeline pipeline;
  std::string title;
};

// Reads the first record; the state owns the file from here on.
PlayerState make_player_state(std::string title, files::File file, IWICImagingFactory* imaging, HWND window,
                              Clock now = &std::chrono::steady_clock::now);
// Adds the time since the previous frame times the speed while playing.
void advance_clock(PlayerState& p, SteadyInstant now);
// Hands due screen and tiles records to the message handler, at most
// records_per_frame; applies the picture changes after each when a device is
// given. Returns how many records were taken.
int play_due_records(PlayerState& p, ID3D11Device* device, ID3D11DeviceContext* context);
// Back to the first record, position 0, playing; no picture until the next screen.
void restart_playback(PlayerState& p);
// "mm:ss", then " · Konec posnetka" or " · Poškodovan posnetek".
std::string player_status_text(const PlayerState& p);
bool player_stopped(const PlayerState& p);

// The thread body: COM, WIC, the window, the frame loop, then everything released.
void recording_player_thread(std::string title, files::File file);
// The frame callback of kit::run_window; data is the PlayerState.
bool draw_recording_player(void* data, kit::Ui& ui);

}  // namespace vv::remote
