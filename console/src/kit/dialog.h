#pragma once
// Modal dialogs: the descriptor a page builds and keeps across frames (contents
// and running state), its page logic, and the calls that draw and run it.
//
// Sections: records; constructors and display texts; page logic (pure);
// multi-choice selection (pure); drawing and running (dialog_body.cpp,
// dialog_fields.cpp, dialog_window.cpp).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gfx/geometry.h"
#include "kit/table_layout.h"

namespace vv::kit {

struct Ui;

// ---- records ----

// Numbered; a number outside these is drawn and edited as Text.
enum class FieldKind : std::uint8_t {
  Text = 0, Password = 1, MultiLine = 2, Number = 3, YesNo = 4, Choice = 5, MultiChoice = 6, Copy = 7,
};

using ChoiceOptions = std::vector<std::pair<std::string, std::string>>;  // (value, label)

// A shortcut button above the check boxes of a multi-choice field. The page
// that builds the dialog makes them (the permission shortcuts come from the
// shell); the toolkit draws and applies them.
struct ChoiceShortcut {
  std::string caption;
  std::vector<std::string> values;  // in option order
  // false: the selection becomes exactly `values`. true: when every one of them
  // is selected they are all removed; otherwise each is taken out and appended
  // again, so that all of them end up selected.
  bool toggle = false;
};

struct DialogField {
  FieldKind kind = FieldKind::Text;
  ChoiceOptions options;
  std::string key;    // the caller's name; the dialog does not use it
  std::string label;
  std::string value;  // yes/no "1" or "0"; multi-choice values joined by ","
  std::vector<ChoiceShortcut> shortcuts;  // MultiChoice only
};

struct DialogStep {
  std::string title;
  std::string text;
  std::optional<std::string> final_label;
  std::size_t required_field = 0;
  std::optional<std::string> required_message;
  std::size_t first_field = 0;
  std::size_t field_count = 0;
};

struct DialogTable {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
};

// 0 still open, 1 confirmed, 2 cancelled or closed.
using DialogOutcome = std::uint8_t;
inline constexpr DialogOutcome dialog_open = 0;
inline constexpr DialogOutcome dialog_confirmed = 1;
inline constexpr DialogOutcome dialog_cancelled = 2;

struct Dialog {
  std::string title;
  std::string text;
  std::vector<DialogField> fields;
  std::string confirm_label;
  std::vector<DialogStep> steps;
  std::string status;
  std::optional<std::string> cancel_label;
  std::optional<DialogTable> table;
  TableState table_state;
  bool danger = false;
  // Running state; lives from frame to frame while the dialog is open.
  std::optional<std::chrono::steady_clock::time_point> opened_at;
  std::optional<Menu> choice_menu;
  std::size_t menu_field = 0;
  std::size_t current_step = 0;  // equals the step count on the review page
  std::size_t copied_field = 0;  // index + 1 of the copy field copied last; 0 none
  float scroll = 0;
  bool focus_placed = false;
  bool editing_from_review = false;
};

// ---- constructors and display texts ----

Dialog dialog_form(std::string title, std::vector<DialogField> fields);
Dialog dialog_message(std::string title, std::string text);
Dialog dialog_form_next(std::string title, std::vector<DialogField> fields, std::vector<DialogStep> steps);
Dialog dialog_confirm(std::string title, std::string text, std::string confirm_label, bool danger);

// How the review page shows a field's value.
std::string field_display_text(const DialogField& field);
// A kind number outside the table counts as Text.
FieldKind effective_kind(FieldKind kind);
bool is_text_like(FieldKind kind);

// ---- page logic ----

// Pages: one per step, plus the review page when there are two or more steps.
std::size_t page_count(const Dialog& d);
bool on_review_page(const Dialog& d);
bool has_next_page(const Dialog& d);
// Fields of the shown page as [first, first + count), clamped to the fields.
struct FieldRange {
  std::size_t first = 0, count = 0;
  bool contains(std::size_t i) const { return i >= first && i < first + count; }
};
FieldRange page_fields(const Dialog& d);
// The confirm caption; rewritten every frame in a dialog with steps.
std::string confirm_caption(const Dialog& d);
// The confirm button or Enter: checks the required field and moves on.
DialogOutcome press_confirm(Dialog& d);
void step_back(Dialog& d);
// "Uredi" on the review row of a field.
void edit_from_review(Dialog& d, std::size_t field);
DialogOutcome escape_outcome(const Dialog& d);
// Fields of any kind but Copy whose display text is not blank.
std::size_t answered_count(const Dialog& d);

// ---- multi-choice selection ----

std::vector<std::string> split_selection(std::string_view value);
std::string join_selection(const std::vector<std::string>& selection);
void apply_shortcut(std::vector<std::string>& selection, const ChoiceShortcut& shortcut);
// Height in DIPs of a field's shortcut rows: four shortcuts to a row of 32.
float shortcut_rows_height(std::size_t shortcut_count);
void set_selected(std::vector<std::string>& selection, const std::string& value, bool on);

// ---- drawing and running ----

// One frame of the dialog into the context; returns the frame's outcome.
DialogOutcome dialog_body(Ui& ui, Dialog& d);
struct RowEnd {
  float next_y = 0;
  bool enter = false;
};
RowEnd dialog_field_row(Ui& ui, Dialog& d, std::size_t index, float x, float y, float w);
float dialog_field_height(Ui& ui, const DialogField& field, float w);
// The cell painter of a dialog's table: the row's string at that column, or
// nothing when the row has fewer cells.
void dialog_table_cell(Ui& ui, const DialogTable& table, std::size_t row, std::size_t column, const gfx::Rect& rect);
// Runs the dialog in a window of its own over the disabled owner (a hidden
// console opens it too, never shown). When no window can be made it draws the
// dialog inside the owner and returns after one frame.
DialogOutcome run_modal_dialog(Ui& owner, Dialog& d);
// The frame callback of the dialog's own window; `data` is its run record.
bool dialog_window_frame(void* data, Ui& ui);

}  // namespace vv::kit
