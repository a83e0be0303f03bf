#pragma once
// The one dispatcher for every message the agent sends, from the relay, the
// direct channel or a recording: pictures into the picture slot (tiles through
// WIC, H.264 through the decoder), an acknowledgement for every picture,
// key-frame requests at most once a second, the fall-back to tiles, and every
// other message into its slot of the session state.
#include <windows.h>

#include <wincodec.h>
#include <wrl/client.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "h264dec/h264dec.h"
#include "remote/session_state.h"
#include "sound/sound.h"
#include "voice/voice.h"

namespace vv::remote {

using Clock = SteadyInstant (*)();

// Owned by the thread that handles the messages (the connection thread for a
// whole session, or a recording player).
struct DecodeContext {
  std::shared_ptr<p2p::PeerHandle> peer;  // the connection thread's; unused here
  sound::AudioSlot audio;                 // the customer's sound
  voice::SpeakerSlot voice;               // the customer's voice
  SteadyInstant last_key_frame_request{};
  std::optional<SteadyInstant> first_undecoded;  // an H.264 message that gave no picture yet
  std::optional<h264dec::Decoder> decoder;       // made by a key frame
  Session session;
  Microsoft::WRL::ComPtr<IWICImagingFactory> imaging;
  HWND window = nullptr;
  std::uint64_t direct_messages = 0;
  bool tiles_fallback = false;  // once set, H.264 messages are only acknowledged
  Clock now = &std::chrono::steady_clock::now;
};

// The last key-frame request is the moment the context is made.
DecodeContext make_decode_context(Session session, IWICImagingFactory* imaging, HWND window,
                                  Clock now = &std::chrono::steady_clock::now);

// Returns the close reason of a status message with code 2; none otherwise.
std::optional<std::string> handle_session_message(DecodeContext& c, std::string_view m);
void handle_tiles(DecodeContext& c, std::string_view m);
void handle_h264(DecodeContext& c, std::string_view m);
void fall_back_to_tiles(DecodeContext& c);
// Action 3 when a whole second has passed since the last request.
void request_key_frame(DecodeContext& c);

inline constexpr std::size_t terminal_text_limit = 400000;
inline constexpr std::size_t terminal_text_keep = 300000;
// Cuts the beginning off a terminal text longer than the limit so that it
// starts at the first character boundary at or after length - keep.
void trim_terminal_text(std::string& text);

}  // namespace vv::remote
