#pragma once
// The live screen's state changes outside drawing: opening and closing it,
// taking the worker's result (decoding a picture) and starting the next request.
#include <windows.h>

#include <optional>

#include "api/api.h"
#include "windows_installations/page_state.h"

namespace vv::windows_installations {

// The picture decoded at most 1920 x 1920; on success the three fields follow the result.
std::optional<gfx::Image> decode_screen_picture(const Picture& result, bool& had_picture, bool& from_windows,
                                                std::uint64_t& frame);

// Takes an arrived result and, when idle, starts the next request. True when
// something changed that the frame shows.
bool poll_live_screen(LiveScreen& live, const api::Client& client, HWND window, Clock::time_point now);

// A picture held and confirmed less than 5 s ago.
bool live_picture_fresh(const LiveScreen& live, Clock::time_point now);

}  // namespace vv::windows_installations
