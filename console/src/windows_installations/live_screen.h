#pragma once
// The live screen's state changes outside drawing: opening and closing it,
// taking the worker's result (decoding a picture) and starting the next request.
#include <windows.h>

#include <optional>

#include "api/api.h"
#include "gfx/renderer.h"
#include "windows_installations/page_state.h"

namespace vv::windows_installations {

// The picture decoded at most 1920 x 1920; on success the three fields follow the result.
std::optional<gfx::Image> decode_screen_picture(const Picture& result, bool& had_picture, bool& from_windows,
                                                std::uint64_t& frame);

// Decodes an arrived picture into the held one's pixel buffer; a picture that
// does not decode leaves none, and its reason goes to the log once.
void take_picture(LiveScreen& live, const Picture& picture, Clock::time_point now);

// The bitmap of the held picture, made once per renderer and size; null when
// no picture is held or the bitmap cannot be made.
ID2D1Bitmap* live_screen_bitmap(LiveScreen& live, gfx::Renderer& renderer);

// Takes an arrived result and, when idle, starts the next request. True when
// something changed that the frame shows.
bool poll_live_screen(LiveScreen& live, const api::Client& client, HWND window, Clock::time_point now);

// A picture held and confirmed less than 5 s ago.
bool live_picture_fresh(const LiveScreen& live, Clock::time_point now);

}  // namespace vv::windows_installations
