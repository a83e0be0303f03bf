// The page "Ravik": the receiver's state as a heading, a card and its button.
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "ravik/receiver.h"

namespace vv::ravik {

void draw_receiver_card(Receiver& r, kit::Ui& ui, const api::Client& client, HWND window, const CardInput& in,
                        const gfx::Rect& body) {
  if (!in.visible) return;
  const float x = body.x, y = body.y, w = body.w;
  gfx::draw_text(ui.renderer, "Ravik", {x + 18, y + 15, w - 36, 35}, {28, 700, 1}, ui.palette.text, gfx::align_left);

  CardFacts facts;
  facts.receiver_held = r.running != nullptr;
  if (r.running) facts.state = read_state(*r.running);
  facts.start_in_progress = r.start.busy();
  facts.last_error = r.last_error;
  facts.package_known = in.package.has_value();
  const CardTexts texts = card_texts(facts);

  kit::panel(ui, {x + 18, y + 66, w - 36, 104}, 14);
  gfx::draw_text(ui.renderer, texts.headline, {x + 36, y + 81, w - 72, 28}, {17, 600, 0}, ui.palette.text,
                 gfx::align_left);
  if (!texts.message.empty()) {
    // A long error stays in its 44-DIP box inside the card, clear of the button below.
    gfx::push_clip(ui.renderer, {x + 36, y + 115, w - 72, 44});
    (void)gfx::draw_paragraph(ui.renderer, texts.message, x + 36, y + 115, w - 72, {13, 400, 0}, ui.palette.text_muted,
                              0);
    gfx::pop_clip(ui.renderer);
  }
  if (start_button_shown(facts) &&
      kit::styled_button(ui, "ravik.local", {x + 18, y + 182, 134, 36}, "Zaženi Ravik", kit::ButtonStyle::Primary,
                         {13, 600, 0}, true))
    start_receiver(r, window, client, *in.package);
}

}  // namespace vv::ravik
