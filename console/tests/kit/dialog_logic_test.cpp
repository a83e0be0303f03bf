/*
 * Checks the dialog's page logic and value texts without a window. The page tests build a Dialog,
 * set its field values directly as typing would, and then call press_confirm, step_back or
 * edit_from_review. Progress lives in the Dialog itself (current_step, status, focus_placed), so
 * within such a test every call starts from the state the previous one left. The remaining tests
 * cover plain functions that turn stored field values into display texts or edit a comma-joined
 * selection.
 */
#include <gtest/gtest.h>

#include "kit/dialog.h"

namespace vv::kit {
namespace {

DialogField field(FieldKind kind, std::string value, ChoiceOptions options = {}) {
  DialogField f;
  f.kind = kind;
  f.value = std::move(value);
  f.options = std::move(options);
  f.label = "L";
  return f;
}

const ChoiceOptions colours{{"r", "Rdeča"}, {"g", "Zelena"}, {"b", "Modra"}};

TEST(DialogDescriptors, ConstructorsStartClosedAndEscapeFollowsTheCancelButton) {
  const Dialog m = dialog_message("T", "x");
  EXPECT_EQ(m.confirm_label, "V redu");
  EXPECT_FALSE(m.cancel_label);
  EXPECT_EQ(escape_outcome(m), dialog_confirmed);
  const Dialog f = dialog_form("T", {});
  EXPECT_EQ(f.cancel_label, "Prekliči");
  EXPECT_EQ(escape_outcome(f), dialog_cancelled);
  // The stored label is "Naprej" even for a single step; the caption to show comes from
  // confirm_caption, which gives "Končaj" for a form of one step.
  const Dialog n = dialog_form_next("T", {}, {DialogStep{}});
  EXPECT_EQ(n.confirm_label, "Naprej");
  const Dialog c = dialog_confirm("T", "x", "Izbriši", true);
  EXPECT_TRUE(c.danger);
  EXPECT_EQ(c.confirm_label, "Izbriši");
  EXPECT_EQ(c.current_step, 0u);
  EXPECT_FALSE(c.opened_at);
}

TEST(DialogDescriptors, DisplayTexts) {
  struct Case {
    DialogField f;
    std::string shown;
  };
  // A password shows eight dots whatever its length, and only "1" counts as yes. A multiple choice
  // lists names in option order, not stored order, so "b,,r," gives "Rdeča, Modra". Identifiers
  // are not trimmed, so " r" matches no option.
  const std::vector<Case> cases = {
      {field(FieldKind::Password, ""), ""},
      {field(FieldKind::Password, "x"), "••••••••"},
      {field(FieldKind::YesNo, "1"), "Da"},
      {field(FieldKind::YesNo, ""), "Ne"},
      {field(FieldKind::YesNo, "true"), "Ne"},
      {field(FieldKind::Choice, "g", colours), "Zelena"},
      {field(FieldKind::Choice, "x", colours), ""},
      {field(FieldKind::MultiChoice, "b,,r,", colours), "Rdeča, Modra"},
      {field(FieldKind::MultiChoice, " r,g", colours), "Zelena"},
      {field(static_cast<FieldKind>(42), "raw"), "raw"},
  };
  for (const Case& c : cases) EXPECT_EQ(field_display_text(c.f), c.shown) << c.f.value;
}

// The steps are ranges over one shared field list: the first holds field 0, the second fields 1
// and 2.
Dialog two_steps() {
  DialogStep a;
  a.title = "Osnovno";
  a.first_field = 0;
  a.field_count = 1;
  a.required_field = 0;
  a.required_message = "Ime je obvezno.";
  DialogStep b;
  b.title = "Dodatno";
  b.first_field = 1;
  b.field_count = 2;
  b.final_label = "Ustvari";
  return dialog_form_next("Nov", {field(FieldKind::Text, ""), field(FieldKind::YesNo, "1"), field(FieldKind::Text, "")},
                          {a, b});
}

TEST(DialogPages, TwoStepsWithRequiredFieldReviewAndEditing) {
  Dialog d = two_steps();
  // Two steps plus the review page.
  EXPECT_EQ(page_count(d), 3u);
  EXPECT_EQ(confirm_caption(d), "Naprej");
  d.fields[0].value = "  \t";
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_EQ(d.status, "Ime je obvezno.");
  EXPECT_EQ(d.current_step, 0u);
  d.fields[0].value = "Ana";
  // Set by hand so that the check below proves a page change clears it; otherwise the new page
  // would count as already focused.
  d.focus_placed = true;
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_TRUE(d.status.empty());
  EXPECT_FALSE(d.focus_placed);
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_TRUE(on_review_page(d));
  EXPECT_EQ(confirm_caption(d), "Ustvari");
  EXPECT_EQ(page_fields(d).count, 0u);
  EXPECT_EQ(answered_count(d), 2u);  // "Ana" and "Da"
  edit_from_review(d, 2);
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_EQ(confirm_caption(d), "Nazaj na pregled");
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_TRUE(on_review_page(d));
  // Going back from the review ends the editing detour, so one confirm leads to the review again
  // and the next one finishes the dialog.
  step_back(d);
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_EQ(press_confirm(d), dialog_confirmed);
}

TEST(DialogPages, ARequiredFieldOfUnicodeWhiteSpaceIsBlank) {
  struct Case {
    const char* value;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {" \t\r\n", true},
      {"\xC2\xA0", true},              // no-break space
      {"\xE3\x80\x80 \xE2\x80\xAF", true},  // ideographic and narrow no-break space
      {"\xC2\xA0x\xC2\xA0", false},
      {"a", false},
  };
  for (const Case& c : cases) {
    Dialog d = two_steps();
    d.fields[0].value = c.value;
    // The outcome is dialog_open in both cases, since a filled field only leads to the second
    // step; the step and status tell them apart.
    EXPECT_EQ(press_confirm(d), dialog_open) << c.value;
    EXPECT_EQ(d.current_step, c.blank ? 0u : 1u) << c.value;
    EXPECT_EQ(d.status, c.blank ? "Ime je obvezno." : "") << c.value;
    EXPECT_EQ(answered_count(d), c.blank ? 1u : 2u) << c.value;  // the yes/no field always answers
  }
}

TEST(DialogPages, OneStepHasNoReviewAndFinishesAtOnce) {
  DialogStep s;
  s.title = "Edini";
  s.field_count = 1;
  Dialog d = dialog_form_next("T", {field(FieldKind::Text, "x")}, {s});
  EXPECT_EQ(page_count(d), 1u);
  EXPECT_EQ(confirm_caption(d), "Končaj");
  EXPECT_EQ(press_confirm(d), dialog_confirmed);
}

TEST(DialogPages, OutOfRangeStepsAreClampedAndMissingRequiredFieldIgnored) {
  DialogStep s;
  s.first_field = 1;
  // Ten fields from index 1 are cut to the one that exists, and the next step, starting at 9, is
  // left with none. Required index 7 names no field, so it cannot block the confirm.
  s.field_count = 10;
  s.required_field = 7;
  s.required_message = "manjka";
  DialogStep t;
  t.first_field = 9;
  t.field_count = 2;
  Dialog d = dialog_form_next("T", {field(FieldKind::Text, ""), field(FieldKind::Text, "")}, {s, t});
  EXPECT_EQ(page_fields(d).first, 1u);
  EXPECT_EQ(page_fields(d).count, 1u);
  EXPECT_EQ(press_confirm(d), dialog_open);
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_EQ(page_fields(d).count, 0u);
  // A field in no step's range opens the first step.
  d.current_step = 2;
  edit_from_review(d, 0);
  EXPECT_EQ(d.current_step, 0u);
}

TEST(MultiChoiceSelection, SplitJoinAndShortcuts) {
  EXPECT_EQ(split_selection(",a,,b,"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(join_selection({"a", "b"}), "a,b");
  const ChoiceShortcut devices{"Naprave", {"devices.view", "devices.edit", "devices.run"}, true};
  std::vector<std::string> sel{"sessions.edit", "devices.edit"};
  // With the flag true the shortcut toggles its group. Only devices.edit is selected at first, so
  // the whole group is put in, in the shortcut's order; once all three are present, the second
  // call removes them and leaves other values alone.
  apply_shortcut(sel, devices);
  EXPECT_EQ(sel, (std::vector<std::string>{"sessions.edit", "devices.view", "devices.edit", "devices.run"}));
  apply_shortcut(sel, devices);
  EXPECT_EQ(sel, (std::vector<std::string>{"sessions.edit"}));
  // With the flag false the shortcut replaces the whole selection, so sessions.edit goes, and an
  // empty list clears everything.
  apply_shortcut(sel, {"Priporočene", {"devices.view", "sessions.view"}, false});
  EXPECT_EQ(sel, (std::vector<std::string>{"devices.view", "sessions.view"}));
  apply_shortcut(sel, {"Počisti", {}, false});
  EXPECT_TRUE(sel.empty());
  EXPECT_FLOAT_EQ(shortcut_rows_height(0), 0.0f);
  // Four shortcuts fill one row of 32; the fifth starts a second.
  EXPECT_FLOAT_EQ(shortcut_rows_height(4), 32.0f);
  EXPECT_FLOAT_EQ(shortcut_rows_height(5), 64.0f);
}

}  // namespace
}  // namespace vv::kit
