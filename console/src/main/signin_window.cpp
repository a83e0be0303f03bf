// The sign-in window's frame.
//
// Sections: server in effect; replies; hero panel; form column (credentials,
// second step, progress bar); test sign-in; the frame.
#include "main/signin_window.h"

#include <cmath>

#include "base/utf.h"
#include "base/wipe.h"
#include "gfx/logo.h"
#include "gfx/text.h"
#include "hooks/test_hooks.h"
#include "kit/widgets.h"
#include "log/log.h"
#include "main/saved_signin.h"
#include "shell/shell.h"

namespace vv::main {
namespace {

using gfx::Rect;
using gfx::TextStyle;

// Builds the three UTF-8 bytes by hand, which is right for U+0800 to U+FFFF, where the icon codes
// used here lie. 0xE72E becomes EE 9C AE: the top 4 bits, the next 6 and the last 6.
std::string glyph(char32_t cp) {
  std::string s;
  s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
  s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
  s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  return s;
}

// The height of 10000 leaves room for the text to wrap without being cut. A failed layout gives 0,
// so callers put a minimum under the result.
float layout_height(kit::Ui& ui, std::string_view text, const TextStyle& style, float width) {
  auto layout = gfx::text_layout(ui.renderer, text, style, width, 10000, gfx::align_left, true);
  if (!layout) return 0;
  DWRITE_TEXT_METRICS m{};
  if (FAILED(layout->GetMetrics(&m))) return 0;
  return m.height;
}

float layout_width(kit::Ui& ui, std::string_view text, const TextStyle& style) {
  return gfx::measure_text_width(ui.renderer, text, style);
}

// Common end of a typed and a resumed sign-in: the form's values go into the settings and are
// saved, the password is wiped and the client handed over. The constant true lets apply_reply
// return this call directly as its signal to close the window.
bool finish(SignInState& state, settings::Settings& settings, SignInResult& result, api::Client client) {
  settings.server = trim(state.server);
  settings.username = trim(state.username);
  settings.remember = state.remember;
  settings::save_ignoring_error(settings);
  wipe(state.password);
  result.client = std::move(client);
  return true;
}

// ---- hero panel ----

void draw_hero(kit::Ui& ui) {
  gfx::Renderer& r = ui.renderer;
  // The fill is a plain rectangle, so the clip gives it its round corners. The radius is one less
  // than the card's 18 because the panel sits one unit inside it. The pop has to follow, or the
  // later drawing would be clipped too.
  gfx::push_rounded_clip(r, Rect{19, 19, 400, 602}, 17);
  gfx::fill_rect(r, Rect{19, 19, 400, 602}, 0xFF10213D);
  gfx::pop_rounded_clip(r);
  gfx::draw_logo(r.context.Get(), r.brush.Get(), 59, 59, 44);
  gfx::draw_text(r, "Velostran Vuvi", Rect{115, 60, 260, 24}, TextStyle{18, 600, 1}, 0xFFFFFFFF, gfx::align_left);
  gfx::draw_text(r, "Reriziv za podporo", Rect{115, 84, 260, 16}, TextStyle{12, 400, 0}, 0x99D8E6EE,
                 gfx::align_left);

  static constexpr std::string_view tagline =
      "Vsak računalnik stranke dosežete z enim klikom. Nič ne zapusti vaše infrastrukture.";
  static constexpr std::string_view features[3] = {"Povezovanje, prenos datotek in upravljanje naprav",
                                                   "Podpisane posodobitve, poverilnica za vsako napravo",
                                                   "Vsaka seja in dejanje se beleži"};
  static constexpr char32_t feature_glyphs[3] = {0xE71B, 0xE72E, 0xEA18};
  const TextStyle tag_style{13.5f, 400, 0};
  const TextStyle feature_style{13, 400, 0};
  const float t = std::max(layout_height(ui, tagline, tag_style, 320), 40.0f);
  float text_h[3], row_h[3];
  for (int i = 0; i < 3; ++i) {
    text_h[i] = layout_height(ui, features[i], feature_style, 280);
    // A row is at least as high as its 28-unit icon box, even when the text is lower or could not
    // be measured.
    row_h[i] = std::max(text_h[i], 28.0f);
  }
  static constexpr std::string_view heading = "Oddaljena pomoč,\nna vašem strežniku.";
  const TextStyle heading_style{31, 600, 1};
  // A wider fall-back font wraps the heading onto a third line: the text below moves down with it.
  const float h = std::max(layout_height(ui, heading, heading_style, 320) + 14, 90.0f);
  // Centres the block in the 468 units between 103 and the footer line at 571; the 24 is the two
  // gaps of 12 between the rows. With t = 40, h = 90 and three rows of 28 the block is 264 high,
  // so y = 102 + 103 = 205.
  const float y = (468 - (t + h + 26 + row_h[0] + row_h[1] + row_h[2] + 24)) * 0.5f + 103;
  gfx::draw_paragraph(r, heading, 59, y, 320, heading_style, 0xFFFFFFFF, 38);
  gfx::draw_paragraph(r, tagline, 59, y + h, 320, tag_style, 0xB3D8E6EE, 20);
  float row = y + h + t + 26;
  for (int i = 0; i < 3; ++i) {
    gfx::draw_text(r, glyph(feature_glyphs[i]), Rect{59, row, 28, 28}, TextStyle{15, 400, 2}, 0xFF8CB9FF,
                   gfx::align_center);
    // Text lower than its row is centred beside the icon: 18 high in a row of 28 starts 5 lower.
    gfx::draw_paragraph(r, features[i], 99, row + (row_h[i] - text_h[i]) / 2, 280, feature_style, 0xE6F1F5F8, 0);
    row += row_h[i] + 12;
  }
  gfx::draw_text(r, "Na vašem strežniku · vaši podatki", Rect{59, 571, 320, 16}, TextStyle{11.5f, 400, 0},
                 0x80D8E6EE, gfx::align_left);
}

// ---- form column ----

// A button that is hit-tested and focusable only while enabled.
bool gated_button(kit::Ui& ui, std::uint64_t id, const Rect& rect, kit::ButtonStyle style, bool enabled,
                  std::uint32_t* label_colour) {
  // A disabled button reports no click, but its surface is still drawn and the label colour set,
  // so callers can draw the label in either state.
  bool clicked = false;
  if (enabled) {
    kit::register_focus(ui, id);
    clicked = kit::interact(ui, id, rect);
  }
  *label_colour = kit::button_surface(ui, id, rect, style, enabled);
  return clicked;
}

float credentials_step(kit::Ui& ui, SignInState& state, float y) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const HWND window = r.window;
  const TextStyle label{12, 600, 0};
  const TextStyle field{13, 400, 0};
  const bool enabled = state.server.size() >= 9 && !state.pending.busy() && !trim(state.username).empty();

  gfx::draw_text(r, "Uporabniško ime", Rect{510.5f, y, 360, 16}, label, pal.text_muted, gfx::align_left);
  bool enter = kit::text_input(ui, "login.user", Rect{510.5f, y + 22, 360, 44}, state.username,
                               "Vaše uporabniško ime", false, 26, field);
  gfx::draw_text(r, glyph(0xE77B), Rect{523.5f, y + 22, 20, 44}, TextStyle{16, 400, 2}, pal.text_muted,
                 gfx::align_left);
  gfx::draw_text(r, "Geslo", Rect{510.5f, y + 80, 360, 16}, label, pal.text_muted, gfx::align_left);
  // The |= matters: a short-circuiting || would skip drawing and handling the password field in a
  // frame where the name field reported Enter.
  enter |= kit::text_input(ui, "login.pass", Rect{510.5f, y + 102, 360, 44}, state.password, "", true, 26, field);
  gfx::draw_text(r, glyph(0xE72E), Rect{523.5f, y + 102, 20, 44}, TextStyle{16, 400, 2}, pal.text_muted,
                 gfx::align_left);
  kit::toggle_switch(ui, "login.rem", 510.5f, y + 162, "Ostani prijavljen na tem računalniku", state.remember);

  std::uint32_t colour = 0;
  const Rect sign_in{510.5f, y + 204, 360, 46};
  const bool clicked = gated_button(ui, signin_button_id, sign_in, kit::ButtonStyle::Primary, enabled, &colour);
  const TextStyle button_label{14.5f, 600, 0};
  const float w = layout_width(ui, "Prijava", button_label);
  // Label and arrow are centred as one group of w + 22: a label 50 wide starts at 144 + 510.5 =
  // 654.5.
  const float x = (360 - w - 22) * 0.5f + 510.5f;
  gfx::draw_text(r, "Prijava", Rect{x, y + 204, w + 2, 46}, button_label, pal.on_accent, gfx::align_left);
  gfx::draw_text(r, glyph(0xE72A), Rect{x + w + 10, y + 205, 14, 46}, TextStyle{12, 400, 2}, pal.on_accent,
                 gfx::align_left);

  // Shares the line of the password label and ends at 870.5, the right edge of the fields.
  const Rect forgot{723.5f, y + 75, 147, 25};
  const bool forgot_clicked = gated_button(ui, forgot_button_id, forgot, kit::ButtonStyle::Normal, enabled, &colour);
  gfx::draw_text(r, "Pozabljeno geslo", forgot, TextStyle{12, 600, 0}, colour, gfx::align_center);

  // Enter comes from the text fields, which work while the button is disabled, so enabled is
  // tested again here. If both buttons report in one frame, the sign-in goes first.
  if (enabled && (clicked || enter)) {
    start_login_request(window, state);
  } else if (enabled && forgot_clicked) {
    // The login start clears old messages itself; this request does not, so it happens here.
    state.error.clear();
    state.info.clear();
    adopt_request(state, start_forgot_password_request(window, state.server, trim(state.username)));
  }
  // The bottom edge of the sign-in button, 204 + 46. form_column reserves the same 250 when it
  // centres the column, so the two numbers change together.
  return y + 250;
}

float second_step(kit::Ui& ui, SignInState& state, float y) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const HWND window = r.window;
  // The challenge must be present; form_column calls this step under that condition.
  MfaChallenge& ch = *state.challenge;
  gfx::fill_rounded_rect(r, Rect{510.5f, y, 52, 52}, 14, pal.accent_soft);
  gfx::draw_text(r, glyph(0xE8D7), Rect{510.5f, y, 52, 52}, TextStyle{22, 400, 2}, pal.accent_text,
                 gfx::align_center);
  gfx::draw_text(r, "Dvostopenjsko preverjanje", Rect{510.5f, y + 66, 360, 22}, TextStyle{16, 600, 0}, pal.text,
                 gfx::align_left);
  gfx::draw_paragraph(r,
                      ch.by_email ? "Vpišite 6-mestno kodo, ki ste jo prejeli po e-pošti."
                                  : "Vpišite 6-mestno kodo iz aplikacije za preverjanje ali eno od obnovitvenih kod.",
                      510.5f, y + 94, 360, TextStyle{13, 400, 0}, pal.text_muted, 0);
  const bool enter =
      kit::text_input(ui, "login.code", Rect{510.5f, y + 146, 360, 54}, state.code, "", false, 0, TextStyle{24, 400, 3});
  const std::string code = trim(state.code);
  // Six is a minimum and not an exact length, because the field also takes recovery codes.
  const bool verify_enabled = code.size() >= 6 && !state.pending.busy();
  std::uint32_t colour = 0;
  const Rect verify{510.5f, y + 216, 360, 46};
  const bool verify_clicked =
      gated_button(ui, verify_button_id, verify, kit::ButtonStyle::Primary, verify_enabled, &colour);
  gfx::draw_text(r, "Preveri", verify, TextStyle{14.5f, 600, 0}, colour, gfx::align_center);
  const Rect email{510.5f, y + 272, 360, 38};
  const bool email_clicked =
      gated_button(ui, email_code_button_id, email, kit::ButtonStyle::Subtle, !state.pending.busy(), &colour);
  gfx::draw_text(r, ch.by_email ? "Ponovno pošlji kodo" : "Namesto tega mi pošlji kodo na e-pošto", email,
                 TextStyle{13, 400, 0}, colour, gfx::align_center);

  if (verify_enabled && (verify_clicked || enter)) {
    state.error.clear();
    // The challenge is copied into the request and stays in the state, so after a wrong code
    // another can be tried against it.
    adopt_request(state, start_mfa_verify_request(window, ch.mfa_token, ch.client, code));
  } else if (!state.pending.busy() && email_clicked) {
    adopt_request(state, start_mfa_email_request(window, ch.mfa_token, ch.client));
  }
  // 272 + 38, the bottom of the e-mail button, and the height form_column reserves for this step.
  return y + 310;
}

std::chrono::steady_clock::time_point progress_start() {
  // Set once, at the first call, so that every frame measures from the same moment and the bar
  // moves evenly.
  static const auto start = std::chrono::steady_clock::now();
  return start;
}

void progress_bar(kit::Ui& ui, float y) {
  gfx::Renderer& r = ui.renderer;
  gfx::fill_rounded_rect(r, Rect{510.5f, y + 18, 360, 4}, 2, ui.palette.surface_raised);
  BOOL animations = TRUE;
  float v = 0.5f;
  // If the setting cannot be read, the animation counts as on. When it is off, v stays at 0.5 and
  // no repaint is requested, so the bar rests in the middle.
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0) || animations) {
    ui.repaint = true;
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress_start()).count() / 1.25;
    // A triangle wave: p runs from 0 to 2 and is folded back at 1. After 0.625 s v is 0.5, after
    // 1.25 s it is 1, after 1.875 s 0.5 again, and a full round takes 2.5 s.
    const double p = std::fmod(t, 2.0);
    v = static_cast<float>(std::min(p, 2.0 - p));
  }
  // The moving part is 120 wide, which leaves 240 of the 360 for its travel.
  gfx::fill_rounded_rect(r, Rect{510.5f + 240 * v, y + 18, 120, 4}, 2, ui.palette.accent);
}

float form_column(kit::Ui& ui, SignInState& state) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const bool is_error = !state.error.empty();
  // An error hides an info text. The reference points into the state, so its last use must come
  // before the step drawn at the end, which may clear both texts.
  const std::string& m = is_error ? state.error : state.info;
  float h = 0;
  if (!m.empty()) {
    const float text_h = layout_height(ui, m, TextStyle{13, 400, 0}, 320);
    // The 32 is 20 of padding inside the box and a gap of 12 below it: text 18 high gives h = 50
    // and a box of 38.
    h = text_h > 0 ? text_h + 32 : 32;
  }
  // The 86 is the title's 44 and the subtitle's 42; a running request adds 22 for the progress
  // bar. A plain form without a message is 336 high and starts at 134 + 23 = 157.
  const float total = 86 + h + (state.challenge ? 310.0f : 250.0f) + (state.pending.busy() ? 22.0f : 0.0f);
  float y = (604 - total) * 0.5f + 23;
  gfx::draw_text(r, "Dobrodošli nazaj", Rect{510.5f, y, 360, 38}, TextStyle{28, 700, 1}, pal.text, gfx::align_left);
  y += 44;
  gfx::draw_text(r, "Prijavite se v konzolo za podporo.", Rect{510.5f, y, 360, 18}, TextStyle{13.5f, 400, 0},
                 pal.text_muted, gfx::align_left);
  y += 42;
  if (h > 0) {
    gfx::fill_rounded_rect(r, Rect{510.5f, y, 360, h - 12}, 10, is_error ? pal.danger_soft : pal.accent_soft);
    gfx::draw_text(r, glyph(0xE783), Rect{522.5f, y + 10, 16, 18}, TextStyle{16, 400, 2},
                   is_error ? pal.danger : pal.accent_text, gfx::align_left);
    gfx::draw_paragraph(r, m, 544.5f, y + 10, 316, TextStyle{13, 400, 0}, pal.text, 0);
    y += h;
  }
  return state.challenge ? second_step(ui, state, y) : credentials_step(ui, state, y);
}

void try_test_sign_in(kit::Ui& ui, SignInState& state) {
  // Runs with each drawn form, so the flag limits it to one attempt, and the server check keeps
  // the test credentials from going to another machine.
  if (state.test_tried || !is_local_test_server(state.server)) return;
  const auto test = hooks::test_hooks();
  if (!test->test_user || !test->test_pass) return;
  const std::string u = narrow(*test->test_user), p = narrow(*test->test_pass);
  // Not valid text: tried again next frame, as with a missing variable.
  if (u.find("\xEF\xBF\xBD") != std::string::npos || p.find("\xEF\xBF\xBD") != std::string::npos) return;
  // Set before the start, so a refused login or a failed start is not repeated with the next
  // frame.
  state.test_tried = true;
  state.username = u;
  state.password = p;
  start_login_request(ui.renderer.window, state);
}

}  // namespace

// True comes solely from finish, when a client has been handed over; the other replies change the
// state and leave the window open.
bool apply_reply(kit::Ui& ui, SignInState& state, settings::Settings& settings, SignInResult& result,
                 SignInReply reply) {
  // The reply has used up the request, so the form becomes usable again. Ending the resume as well
  // makes a failed one fall back to the form, with its error shown.
  state.pending.drop();
  state.resuming = false;
  switch (reply.kind) {
    case SignInReply::Failed:
      log::write(log::Level::Warn, "prijava",
                 "prijava ni uspela: HTTP " + std::to_string(reply.error.status) + " · " + reply.error.message);
      state.error = reply.error.message;
      return false;
    case SignInReply::SignedIn:
      log::info_owned("prijava", "prijava uspela: " + trim(state.username) +
                                     " (zapomni si: " + (state.remember ? "true" : "false") + ")");
      // Must come before finish, which takes the client away from the reply.
      api::persist_session(reply.client, state.remember);
      return finish(state, settings, result, std::move(reply.client));
    case SignInReply::Resumed: {
      log::write(log::Level::Info, "prijava", "samodejna prijava s shranjeno sejo uspela");
      // The account's own name replaces the remembered one before finish writes it to the
      // settings; without a name the old one stays.
      if (auto name = shell::user_name(reply.client)) state.username = *name;
      return finish(state, settings, result, std::move(reply.client));
    }
    case SignInReply::MfaRequired:
      state.code.clear();
      // From here on form_column draws the second step. The client moves into the challenge
      // because the code requests need it. An earlier code was cleared first, so the field starts
      // empty.
      state.challenge = MfaChallenge{std::move(reply.mfa_token), std::move(reply.client), reply.by_email};
      ui.focus = kit::widget_id("login.code");
      return false;
    case SignInReply::MfaEmailSent:
      // The flag switches the instruction and the button text to the e-mailed code; the check
      // covers a state without a challenge.
      if (state.challenge) state.challenge->by_email = true;
      state.info = "Kodo smo poslali na vaš e-poštni naslov (velja 10 minut).";
      return false;
    case SignInReply::ForgotSent:
      state.info = "Če ima ta račun nastavljen e-poštni naslov, boste prejeli povezavo za novo geslo.";
      return false;
  }
  return false;
}

// False ends the window. After the close button result.client is untouched, so the caller receives
// no client; after a sign-in it is filled.
bool signin_page(kit::Ui& ui, SignInState& state, settings::Settings& settings, SignInResult& result) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  // Transparent, so that what lies outside the rounded card shows its shadow and nothing else.
  r.context->Clear(D2D1::ColorF(0, 0, 0, 0));
  gfx::draw_shadow(r, Rect{18, 18, 944, 604}, 18, 40, 14, 1.1f * pal.shadow_alpha);
  gfx::fill_rounded_rect(r, Rect{18, 18, 944, 604}, 18, pal.surface);
  draw_hero(ui);
  gfx::stroke_rounded_rect(r, Rect{19, 19, 942, 602}, 17, pal.border);

  // Checked before the reply is taken: a close in the same frame wins, and a sign-in that has just
  // arrived is not applied.
  if (kit::icon_button(ui, "login.close", Rect{916, 28, 36, 36}, glyph(0xE8BB), 11)) return false;
  if (kit::icon_button(ui, "login.min", Rect{880, 28, 36, 36}, glyph(0xE921), 11)) ShowWindow(r.window, SW_MINIMIZE);

  // Taken before the form is drawn, so a new error or the second step already appears in this
  // frame.
  if (std::optional<SignInReply> reply = state.pending.take())
    if (apply_reply(ui, state, settings, result, std::move(*reply))) return false;

  // During a resume the form is left out and this branch returns early, so neither the technician
  // nor the test sign-in can start a second request beside it.
  if (state.resuming && state.pending.busy()) {
    gfx::draw_text(r, "Zagon konzole", Rect{419, 256, 543, 38}, TextStyle{28, 700, 1}, pal.text, gfx::align_center);
    gfx::draw_text(r, "Prijavljam vas s shranjeno sejo.", Rect{419, 298, 543, 18}, TextStyle{13.5f, 400, 0},
                   pal.text_muted, gfx::align_center);
    kit::spinner(ui, 690.5f, 340, 9, pal.accent_text);
    gfx::draw_text(r, "Preverjam strežnik", Rect{419, 360, 543, 20}, TextStyle{13, 400, 0}, pal.text_muted,
                   gfx::align_center);
    ui.repaint = true;
    return true;
  }

  const float end = form_column(ui, state);
  // Asked after the form has run, so a request started by a click in this frame shows its bar at
  // once.
  if (state.pending.busy()) progress_bar(ui, end);
  try_test_sign_in(ui, state);
  ui.drag_on_empty_press = true;
  return true;
}

bool signin_frame(void* data, kit::Ui& ui) {
  // The pointer must be a SignInFrameData whose three targets live as long as the window loop;
  // run_signin_window keeps them on its stack for that time.
  auto* d = static_cast<SignInFrameData*>(data);
  return signin_page(ui, *d->state, *d->settings, *d->result);
}

}  // namespace vv::main
