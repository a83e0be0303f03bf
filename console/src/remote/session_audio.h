#pragma once
// The session's sound and voice: the audio and customer-voice messages handed
// to their players, the view-settings word the agent is told after a change,
// and the two commands that switch sound and voice.
#include <optional>

#include "kit/ui.h"
#include "remote/incoming_messages.h"
#include "remote/session_state.h"
#include "voice/voice.h"

namespace vv::remote {

inline constexpr std::string_view sound_failed_notice = "Zvoka na tem računalniku ni mogoče predvajati.";

// The view-settings word as the session stands: 0x03, 0x04 while H.264 may be
// used (Media Foundation present, tiles-only off, no fall-back), and the
// sound, voice and camera bits.
std::uint32_t current_view_settings(const SessionShared& s);
void queue_view_settings(SessionShared& s);

// Kind 12: the sound player of the context; a failed configuration turns the
// session's sound off, tells the agent and shows the notice for 5 seconds.
void handle_session_audio(DecodeContext& c, const session::AudioMessage& m);
// Kind 15: the customer's voice while the session's voice is on.
void handle_session_voice(DecodeContext& c, std::string_view mulaw);

// The sound toggle: flips the switch, tells the agent, shows the toast.
void toggle_sound(kit::Ui& ui, SessionShared& s);
// The voice command: switching on opens the microphone first (a failure is
// the toast "Pogovor ni mogoč: {}." and nothing changes); switching off stops
// it. Then the switch flips, the agent gets the view settings and the voice
// action, and the notice says so.
void toggle_voice(kit::Ui& ui, const Session& s, std::optional<voice::Capture>& microphone,
                  const voice::WaveInOpener& open = &voice::open_system_wave_in);

}  // namespace vv::remote
