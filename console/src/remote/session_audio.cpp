/*
 * Connects a session's switches to the sound and voice players. The switches live in the shared
 * session state; each change is stored there first and then reported to the agent through the
 * view-settings word, which is computed from that state. Incoming audio and voice go to the
 * players held in the decode context.
 */
#include "remote/session_audio.h"

#include "kit/toasts.h"
#include "session/connection_rules.h"
#include "sound/sound.h"

namespace vv::remote {
namespace {

// Lets the sound player ask for and report on the session without knowing its type; it only
// borrows the session.
class SessionSound final : public sound::AudioSession {
 public:
  explicit SessionSound(SessionShared& s) : s_(s) {}
  bool sound_on() const override { return s_.sound_on.load(); }
  void sound_failed() override {
    // Cleared before queueing, because queue_view_settings reads the session's present state.
    s_.sound_on.store(false);
    queue_view_settings(s_);
    show_notice_for(s_, sound_failed_notice, 5000);
  }

 private:
  SessionShared& s_;
};

}  // namespace

std::uint32_t current_view_settings(const SessionShared& s) {
  return session::first_view_settings(media_foundation_present(), s.tiles_only.load(), s.h264_failed.load(),
                                      view_flags(s));
}

void queue_view_settings(SessionShared& s) {
  queue_message(s, session::encode_view_settings(current_view_settings(s)));
}

void handle_session_audio(DecodeContext& c, const session::AudioMessage& m) {
  SessionSound session(*c.session);
  sound::handle_audio(c.audio, session, m);
}

void handle_session_voice(DecodeContext& c, std::string_view mulaw) {
  voice::handle_customer_voice(c.voice, c.session->voice_on.load(), mulaw);
}

void toggle_sound(kit::Ui& ui, SessionShared& s) {
  const bool on = !s.sound_on.load();
  s.sound_on.store(on);
  queue_view_settings(s);
  kit::toast(ui, kit::ToastKind::Info, on ? "Zvok je vklopljen." : "Zvok je izklopljen.");
}

void toggle_voice(kit::Ui& ui, const Session& s, std::optional<voice::Capture>& microphone,
                  const voice::WaveInOpener& open) {
  const bool on = !s->voice_on.load();
  if (on) {
    // The callback holds its own copy of the session handle, since it runs after this function has
    // returned.
    auto opened = voice::open_microphone(
        [s](std::string mulaw) {
          queue_message(*s, session::encode_message(session::kind_byte(session::SessionMessageKind::Voice), mulaw));
        },
        open);
    if (!opened) {
      kit::toast(ui, kit::ToastKind::Error, "Pogovor ni mogoč: " + opened.error().message + ".");
      return;
    }
    microphone = std::move(opened).value();
  } else {
    microphone.reset();
  }
  // Reached only once the microphone is open or stopped, so a failed opening leaves the switch off
  // and sends nothing.
  s->voice_on.store(on);
  queue_view_settings(*s);
  send_action(*s, on ? session::ActionCode::VoiceOn : session::ActionCode::VoiceOff, 0);
  show_notice_for(*s,
                  on ? "Pogovor je vklopljen. Stranka sliši vaš glas; njen mikrofon se vklopi šele po njenem kliku."
                     : "Pogovor je izklopljen.",
                  6000);
}

}  // namespace vv::remote
