#pragma once
// The toolkit's immediate-mode widgets. Each call draws the widget and reports
// what the user did to it this frame; the only state kept between frames lives
// in the window's Ui (hover, active, focus, caret, animations) or in what the
// caller passes in (a text, a flag, a table state, a menu).
//
// Sections: identity and interaction; buttons and panels; form controls; text
// fields; tables and popup menus (table.h); toasts (toasts.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "gfx/geometry.h"
#include "gfx/text_style.h"
#include "kit/ui.h"
#include "kit/widget_id.h"

namespace vv::kit {

// ---- identity and interaction ----

// Registers the widget, hit-tests it and reports a click: the left button went
// down and up on this widget, or Enter, Space or Invoke activated it.
bool interact(Ui& ui, std::uint64_t id, const gfx::Rect& rect);
// Focusable widgets join the Tab order, except while a modal dialog holds the input.
void register_focus(Ui& ui, std::uint64_t id);
// The eased value of the key's transition toward 1 (on) or 0 (off).
float animate(Ui& ui, std::uint64_t key, bool on, float duration_ms);
// The keyboard focus ring, shown only for focus moved by the keyboard.
void focus_ring(Ui& ui, std::uint64_t id, const gfx::Rect& rect, float radius);

// ---- buttons and panels ----

enum class ButtonStyle : std::uint8_t { Normal = 0, Primary = 1, Subtle = 2, Danger = 3 };

// Background, border and focus ring of a button; returns the label colour.
std::uint32_t button_surface(Ui& ui, std::uint64_t id, const gfx::Rect& rect, ButtonStyle style, bool enabled);
bool button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
            const gfx::TextStyle& style);
// A text button of a given style, its label centred; focusable and clickable
// only while enabled; true when clicked.
bool styled_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view label,
                   ButtonStyle style, const gfx::TextStyle& text_style, bool enabled);
bool icon_text_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view icon,
                      std::string_view label, ButtonStyle style, const gfx::TextStyle& text_style,
                      bool enabled);
bool icon_button(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string_view glyph,
                 float glyph_size);
bool icon_button_with_tooltip(Ui& ui, std::string_view id_text, const gfx::Rect& rect,
                              std::string_view glyph, std::string_view tooltip);
void panel(Ui& ui, const gfx::Rect& rect, float radius);
// Returns the y just below the drawn block.
float empty_state(Ui& ui, const gfx::Rect& rect, std::string_view glyph, std::uint32_t colour,
                  std::string_view title, std::string_view text);
// Returns whether "Poskusi znova" was clicked.
bool load_error_panel(Ui& ui, const gfx::Rect& rect, std::string_view error);

// ---- form controls ----

void input_frame(Ui& ui, std::uint64_t id, const gfx::Rect& rect, bool focused);
void checkbox(Ui& ui, std::string_view id_text, float x, float y, std::string_view label, bool& value);
void toggle_switch(Ui& ui, std::string_view id_text, float x, float y, std::string_view label, bool& value);
void spinner(Ui& ui, float cx, float cy, float radius, std::uint32_t colour);
// Appends typed text at the end while focused; Enter adds a line.
void text_area(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string& text);

// ---- text fields ----

// Edits the text in place while focused; true in the frame an Enter arrived.
bool text_input(Ui& ui, std::string_view id_text, const gfx::Rect& rect, std::string& text,
                std::string_view placeholder, bool password, float left_inset, const gfx::TextStyle& style);

}  // namespace vv::kit
