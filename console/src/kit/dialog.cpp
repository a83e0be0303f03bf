// Dialog descriptors and their page logic, free of drawing.
//
// Sections: constructors; display texts; pages; multi-choice selection.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "base/utf.h"
#include "kit/dialog.h"

namespace vv::kit {
namespace {

// Unicode white space, as a text field treats it: a no-break space is no answer.
bool is_blank(std::string_view s) { return trim_white_view(s).empty(); }

Dialog base_dialog(std::string title, std::string confirm_label) {
  Dialog d;
  d.title = std::move(title);
  d.confirm_label = std::move(confirm_label);
  return d;
}

// False on the review page, whose index equals the step count, and in a dialog without steps.
bool is_step_page(const Dialog& d) { return d.current_step < d.steps.size(); }

// A step's fields clamped to the dialog's fields: a page built with a range
// past the end shows what exists instead of reading beyond the list.
FieldRange step_fields(const Dialog& d, const DialogStep& s) {
  const std::size_t n = d.fields.size();
  // Clamping first keeps n - first from wrapping. With 5 fields, a step at 4 with count 3 becomes
  // {4, 1}, and one at 9 becomes {5, 0}.
  const std::size_t first = std::min(s.first_field, n);
  return FieldRange{first, std::min(s.field_count, n - first)};
}

}  // namespace

// ---- constructors ----

Dialog dialog_form(std::string title, std::vector<DialogField> fields) {
  Dialog d = base_dialog(std::move(title), "V redu");
  d.fields = std::move(fields);
  d.cancel_label = "Prekliči";
  return d;
}

// Leaves cancel_label unset, which makes escape_outcome report Escape as confirmed.
Dialog dialog_message(std::string title, std::string text) {
  Dialog d = base_dialog(std::move(title), "V redu");
  d.text = std::move(text);
  return d;
}

Dialog dialog_form_next(std::string title, std::vector<DialogField> fields, std::vector<DialogStep> steps) {
  Dialog d = base_dialog(std::move(title), "Naprej");
  d.fields = std::move(fields);
  d.steps = std::move(steps);
  d.cancel_label = "Prekliči";
  return d;
}

Dialog dialog_confirm(std::string title, std::string text, std::string confirm_label, bool danger) {
  Dialog d = base_dialog(std::move(title), std::move(confirm_label));
  d.text = std::move(text);
  d.danger = danger;
  d.cancel_label = "Prekliči";
  return d;
}

// ---- display texts ----

FieldKind effective_kind(FieldKind kind) {
  // Relies on Copy having the highest number and on the numbers having no gaps.
  return static_cast<std::uint8_t>(kind) <= static_cast<std::uint8_t>(FieldKind::Copy) ? kind : FieldKind::Text;
}

bool is_text_like(FieldKind kind) {
  const FieldKind k = effective_kind(kind);
  return k == FieldKind::Text || k == FieldKind::Password || k == FieldKind::MultiLine || k == FieldKind::Number;
}

std::string field_display_text(const DialogField& f) {
  switch (effective_kind(f.kind)) {
    case FieldKind::Password:
      // The mask has a fixed length, so it does not show how long the password is.
      return f.value.empty() ? std::string() : std::string("••••••••");
    case FieldKind::YesNo:
      return f.value == "1" ? "Da" : "Ne";
    case FieldKind::Choice:
      // A value that matches no option shows as empty, so answered_count leaves the field out.
      for (const auto& [value, label] : f.options)
        if (value == f.value) return label;
      return {};
    case FieldKind::MultiChoice: {
      // The set holds views into these strings, so pieces must stay alive and unchanged while it
      // is used. Labels follow option order, not selection order, and selected values without an
      // option are dropped.
      const std::vector<std::string> pieces = split_selection(f.value);
      const std::unordered_set<std::string_view> chosen(pieces.begin(), pieces.end());
      std::string out;
      for (const auto& [value, label] : f.options) {
        if (!chosen.contains(value)) continue;
        if (!out.empty()) out += ", ";
        out += label;
      }
      return out;
    }
    default:
      return f.value;
  }
}

// ---- pages ----

std::size_t page_count(const Dialog& d) {
  if (d.steps.empty()) return 1;
  return d.steps.size() >= 2 ? d.steps.size() + 1 : 1;
}

bool on_review_page(const Dialog& d) { return d.steps.size() >= 2 && d.current_step == d.steps.size(); }

bool has_next_page(const Dialog& d) { return d.current_step + 1 < page_count(d); }

FieldRange page_fields(const Dialog& d) {
  if (d.steps.empty()) return FieldRange{0, d.fields.size()};
  if (!is_step_page(d)) return FieldRange{d.fields.size(), 0};
  return step_fields(d, d.steps[d.current_step]);
}

std::string confirm_caption(const Dialog& d) {
  if (d.steps.empty()) return d.confirm_label;
  if (has_next_page(d)) return d.editing_from_review && is_step_page(d) ? "Nazaj na pregled" : "Naprej";
  // Only the last step's final_label is used, whether the last page is a single step or the review
  // page.
  return d.steps.back().final_label.value_or("Končaj");
}

DialogOutcome press_confirm(Dialog& d) {
  // The review page and dialogs without steps confirm at once; a required field is checked only
  // when its own step is confirmed.
  if (!is_step_page(d)) return dialog_confirmed;
  const DialogStep& step = d.steps[d.current_step];
  // A required field that does not exist is not checked.
  if (step.required_message && step.required_field < d.fields.size() &&
      is_blank(d.fields[step.required_field].value)) {
    d.status = *step.required_message;
    return dialog_open;
  }
  d.status.clear();
  d.scroll = 0;
  d.focus_placed = false;
  if (d.editing_from_review) {
    d.editing_from_review = false;
    // Goes straight to the review page, skipping the steps between: with 3 steps, an edit on page
    // 0 continues at page 3.
    d.current_step = d.steps.size();
    return dialog_open;
  }
  if (has_next_page(d)) {
    ++d.current_step;
    return dialog_open;
  }
  // Reached only with a single step, since two or more steps always have the review page after
  // them.
  return dialog_confirmed;
}

// Moves back without checking the required field. Dropping editing_from_review means the next
// confirm walks forward page by page instead of returning to the review.
void step_back(Dialog& d) {
  if (d.current_step == 0) return;
  --d.current_step;
  d.focus_placed = false;
  d.editing_from_review = false;
  d.scroll = 0;
  d.status.clear();
}

// The first step whose clamped range holds the field wins; a field in no step opens page 0. The
// flag makes the next successful press_confirm return to the review page.
void edit_from_review(Dialog& d, std::size_t field) {
  d.editing_from_review = true;
  d.current_step = 0;
  for (std::size_t i = 0; i < d.steps.size(); ++i)
    if (step_fields(d, d.steps[i]).contains(field)) {
      d.current_step = i;
      break;
    }
  d.focus_placed = false;
  d.scroll = 0;
}

DialogOutcome escape_outcome(const Dialog& d) { return d.cancel_label ? dialog_cancelled : dialog_confirmed; }

// Judged by display text, so a yes/no field always counts, as anything but "1" shows "Ne". A
// password of spaces counts too, because its mask is not blank, although press_confirm would
// refuse it as a required value.
std::size_t answered_count(const Dialog& d) {
  return static_cast<std::size_t>(std::count_if(d.fields.begin(), d.fields.end(), [](const DialogField& f) {
    return effective_kind(f.kind) != FieldKind::Copy && !is_blank(field_display_text(f));
  }));
}

// ---- multi-choice selection ----

std::vector<std::string> split_selection(std::string_view value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Empty pieces are skipped, so "a,,b," gives a and b, and an empty value gives nothing. After
  // the last piece, start is one past the size, which ends the loop.
  while (start <= value.size()) {
    std::size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) comma = value.size();
    if (comma > start) out.emplace_back(value.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

// Values must be free of commas, since split_selection cuts at each one.
std::string join_selection(const std::vector<std::string>& selection) {
  std::string out;
  for (const std::string& v : selection) {
    if (!out.empty()) out += ',';
    out += v;
  }
  return out;
}

// A newly selected value goes to the end, so the order is that of selection; switching on one
// already present changes nothing.
void set_selected(std::vector<std::string>& selection, const std::string& value, bool on) {
  if (on) {
    if (std::find(selection.begin(), selection.end(), value) == selection.end()) selection.push_back(value);
  } else {
    std::erase(selection, value);
  }
}

void apply_shortcut(std::vector<std::string>& selection, const ChoiceShortcut& shortcut) {
  if (!shortcut.toggle) {
    selection = shortcut.values;
    return;
  }
  // Must be worked out before the erase below. With a and c selected, a toggle of a and b finds b
  // absent, removes a and appends both, giving c, a, b; applied again it leaves c.
  const bool all = std::all_of(shortcut.values.begin(), shortcut.values.end(), [&](const std::string& v) {
    return std::find(selection.begin(), selection.end(), v) != selection.end();
  });
  for (const std::string& v : shortcut.values) std::erase(selection, v);
  if (!all) selection.insert(selection.end(), shortcut.values.begin(), shortcut.values.end());
}

// Rounds up to whole rows: 5 shortcuts take 2 rows, 64 high, and none take 0.
float shortcut_rows_height(std::size_t shortcut_count) {
  return static_cast<float>((shortcut_count + 3) / 4) * 32.0f;
}

}  // namespace vv::kit
