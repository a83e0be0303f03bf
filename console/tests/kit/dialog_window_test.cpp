#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/clipboard.h"
#include "kit/dialog.h"
#include "kit/widget_id.h"
#include "widget_window.h"
#include "support/test_hooks.h"

namespace vv::kit {
namespace {

using testing::WidgetWindow;

// Sets or clears an environment variable for the length of a test.
class EnvVar {
 public:
  EnvVar(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buf[256];
    had_ = GetEnvironmentVariableW(name, buf, 256) > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (had_) old_ = buf;
    vv::testing_support::set_hook_variable(name, value);
  }
  ~EnvVar() { vv::testing_support::set_hook_variable(name_, had_ ? old_.c_str() : nullptr); }

 private:
  const wchar_t* name_;
  bool had_ = false;
  std::wstring old_;
};

DialogField field(FieldKind kind, std::string label, std::string value = {}, ChoiceOptions options = {}) {
  DialogField f;
  f.kind = kind;
  f.label = std::move(label);
  f.value = std::move(value);
  f.options = std::move(options);
  return f;
}

// Runs a dialog's body in a hidden window, one frame per call, and clicks
// texts the way a person does.
class DialogDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(w.ok());
    w.ui().renderer.record_on = true;
  }
  DialogOutcome frame() {
    DialogOutcome out = dialog_open;
    w.frame([&](Ui& ui) { out = dialog_body(ui, d); });
    return out;
  }
  const gfx::RecordedText* find(std::string_view text, std::size_t nth = 0) {
    for (const gfx::RecordedText& t : w.ui().renderer.texts)
      if (t.text == text && nth-- == 0) return &t;
    return nullptr;
  }
  bool shows(std::string_view text) { return find(text) != nullptr; }
  // Clicks the centre of a text drawn in the last frame and runs the frame that sees it.
  DialogOutcome click(std::string_view text, std::size_t nth = 0) {
    const gfx::RecordedText* t = find(text, nth);
    EXPECT_NE(t, nullptr) << "not drawn: " << text;
    if (!t) return dialog_open;
    const float x = t->rect.x + t->rect.w / 2, y = t->rect.y + t->rect.h / 2;
    w.move(x, y);
    w.press(x, y);
    w.release(x, y);
    return frame();
  }
  DialogOutcome key(UINT vk) {
    w.key(vk);
    return frame();
  }
  WidgetWindow w{900, 700};
  Dialog d;
};

TEST_F(DialogDriver, TwoStepDialogWithRequiredFieldReviewAndEdit) {
  DialogStep a;
  a.title = "Osnovno";
  a.field_count = 1;
  a.required_message = "Vpišite ime.";
  DialogStep b;
  b.title = "Možnosti";
  b.first_field = 1;
  b.field_count = 1;
  b.final_label = "Ustvari";
  d = dialog_form_next("Nova stranka", {field(FieldKind::Text, "Ime"), field(FieldKind::YesNo, "Aktivna")}, {a, b});
  EXPECT_EQ(frame(), dialog_open);
  EXPECT_TRUE(shows("Nova stranka"));
  EXPECT_TRUE(shows("Pregled"));  // the indicator's third label
  EXPECT_EQ(click("Naprej"), dialog_open);
  EXPECT_EQ(d.status, "Vpišite ime.");
  EXPECT_TRUE(w.ui().repaint);  // the status line is drawn by a frame that must come by itself
  EXPECT_EQ(d.current_step, 0u);
  // The first text field has the focus: typing fills it, Enter moves on.
  w.chars(L"Ana");
  frame();
  EXPECT_EQ(d.fields[0].value, "Ana");
  EXPECT_EQ(key(VK_RETURN), dialog_open);
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_TRUE(w.ui().repaint);  // a key brings no further input: the new page must still be drawn
  EXPECT_TRUE(d.status.empty());
  frame();
  EXPECT_EQ(d.fields[1].value, "0");  // drawn off, stored as "0"
  EXPECT_EQ(click("Aktivna"), dialog_open);
  EXPECT_EQ(d.fields[1].value, "1");
  EXPECT_EQ(click("Naprej"), dialog_open);
  frame();
  EXPECT_EQ(d.current_step, 2u);
  EXPECT_TRUE(shows("Ustvari"));
  EXPECT_TRUE(shows("Ana"));
  EXPECT_TRUE(shows("Da"));
  // "Uredi" of the second field opens its step; confirming returns to the review.
  EXPECT_EQ(click("Uredi", 1), dialog_open);
  EXPECT_TRUE(w.ui().repaint);
  frame();
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_TRUE(shows("Nazaj na pregled"));
  EXPECT_EQ(click("Nazaj na pregled"), dialog_open);
  frame();
  EXPECT_EQ(d.current_step, 2u);
  EXPECT_EQ(click("Nazaj"), dialog_open);
  EXPECT_TRUE(w.ui().repaint);
  frame();
  EXPECT_EQ(d.current_step, 1u);
  EXPECT_EQ(click("Naprej"), dialog_open);
  frame();
  EXPECT_EQ(click("Ustvari"), dialog_confirmed);
}

TEST_F(DialogDriver, ResultTableDrawsEachRowsCellsUnderTheirColumns) {
  d = dialog_message("Rezultat", "");
  d.table = DialogTable{{"Ime", "Stanje"}, {{"alfa", "v redu"}, {"beta"}}};
  frame();
  EXPECT_EQ(d.table_state.row_height, 38);
  const gfx::RecordedText* head = find("Stanje");
  const gfx::RecordedText* alfa = find("alfa");
  const gfx::RecordedText* ok = find("v redu");
  const gfx::RecordedText* beta = find("beta");
  ASSERT_TRUE(head && alfa && ok && beta);
  EXPECT_NEAR(ok->rect.x, head->rect.x, 0.01) << "a cell lies under its column's title";
  EXPECT_NEAR(ok->rect.y, alfa->rect.y, 0.01);
  EXPECT_NEAR(beta->rect.y - alfa->rect.y, 38, 0.01);
  // The short row draws what it has and nothing in the column it lacks.
  const auto in_beta_row = std::count_if(w.ui().renderer.texts.begin(), w.ui().renderer.texts.end(),
                                         [&](const gfx::RecordedText& t) { return t.rect.y == beta->rect.y; });
  EXPECT_EQ(in_beta_row, 1);
}

TEST_F(DialogDriver, EscapeConfirmsWithoutCancelAndCancelsWithIt) {
  d = dialog_message("Obvestilo", "Končano.");
  frame();
  EXPECT_EQ(key(VK_ESCAPE), dialog_confirmed);
  d = dialog_form("Urejanje", {field(FieldKind::Text, "Ime")});
  frame();
  EXPECT_EQ(key(VK_ESCAPE), dialog_cancelled);
  d = dialog_form("Urejanje", {field(FieldKind::Text, "Ime")});
  frame();
  EXPECT_EQ(click("Prekliči"), dialog_cancelled);
}

TEST_F(DialogDriver, ChoiceListOpensChoosesAndEscapeOnlyClosesIt) {
  const ChoiceOptions o{{"a", "Prva"}, {"b", "Druga"}, {"c", "Tretja"}};
  d = dialog_form("Izbira", {field(FieldKind::Choice, "Vrsta", "b", o)});
  frame();
  EXPECT_TRUE(shows("Druga"));
  click("Druga");
  ASSERT_TRUE(d.choice_menu);
  EXPECT_TRUE(w.ui().repaint);  // the list is drawn from the next frame on, which must come without input
  ASSERT_EQ(d.choice_menu->items.size(), 3u);
  EXPECT_TRUE(d.choice_menu->items[1].checked);
  EXPECT_FALSE(d.choice_menu->items[0].checked);
  frame();
  EXPECT_EQ(key(VK_ESCAPE), dialog_open);
  EXPECT_FALSE(d.choice_menu);
  click("Druga");
  frame();
  click("Tretja");
  EXPECT_FALSE(d.choice_menu);
  EXPECT_EQ(d.fields[0].value, "c");
  EXPECT_TRUE(w.ui().repaint);  // the box still showed the old choice under the closing list
  frame();
  EXPECT_TRUE(shows("Tretja"));
}

TEST_F(DialogDriver, MultiChoiceEditsTheCommaJoinedValueWithShortcuts) {
  const ChoiceOptions o{{"devices.view", "Ogled naprav"}, {"devices.edit", "Urejanje naprav"},
                        {"sessions.view", "Ogled sej"},   {"sessions.start", "Začetek sej"},
                        {"security.keys", "Ključi"},      {"devices.run", "Zagon na napravah"}};
  const std::vector<ChoiceShortcut> shortcuts{
      {"Izberi vse", {"devices.view", "devices.edit", "sessions.view", "sessions.start", "security.keys", "devices.run"}},
      {"Počisti", {}},
      {"Priporočene", {"devices.view", "sessions.view"}},
      {"Naprave", {"devices.view", "devices.edit", "devices.run"}, true},
      {"Seje", {"sessions.view", "sessions.start"}, true},
      {"Varnost", {"security.keys"}, true}};
  d = dialog_form("Vloga", {field(FieldKind::MultiChoice, "Pravice", ",sessions.start,,", o)});
  d.fields[0].shortcuts = shortcuts;
  frame();
  EXPECT_EQ(d.fields[0].value, "sessions.start");
  for (const char* chip : {"Izberi vse", "Počisti", "Priporočene", "Naprave", "Seje", "Varnost"})
    EXPECT_TRUE(shows(chip)) << chip;
  click("Naprave");
  EXPECT_EQ(d.fields[0].value, "sessions.start,devices.view,devices.edit,devices.run");
  frame();
  click("Naprave");
  EXPECT_EQ(d.fields[0].value, "sessions.start");
  frame();
  click("Ključi");
  EXPECT_EQ(d.fields[0].value, "sessions.start,security.keys");
  frame();
  click("Začetek sej");
  EXPECT_EQ(d.fields[0].value, "security.keys");
  frame();
  click("Izberi vse");
  EXPECT_EQ(d.fields[0].value, "devices.view,devices.edit,sessions.view,sessions.start,security.keys,devices.run");

  // A field without shortcuts draws none.
  d = dialog_form("Vloga", {field(FieldKind::MultiChoice, "Pravice", "", ChoiceOptions(o.begin(), o.end() - 1))});
  frame();
  EXPECT_FALSE(shows("Izberi vse"));
}

TEST_F(DialogDriver, LongMultiChoiceKeepsItsSelectionAndTogglesOnlyTheClickedOption) {
  // As many options as a fleet's devices; the selection in another order, with a value no option has.
  ChoiceOptions o;
  std::vector<std::string> chosen;
  for (int i = 0; i < 3000; ++i) {
    char id[16], name[32];
    std::snprintf(id, sizeof id, "d%04d", i);
    std::snprintf(name, sizeof name, "Računalnik %04d", i);
    o.emplace_back(id, name);
  }
  for (int i = 2999; i >= 0; i -= 3) chosen.push_back(o[static_cast<std::size_t>(i)].first);
  chosen.push_back("drugje");
  const std::string value = join_selection(chosen);
  d = dialog_form("Skupina", {field(FieldKind::MultiChoice, "Računalniki", value, o)});
  frame();
  EXPECT_EQ(d.fields[0].value, value);
  std::string shown;
  for (int i = 0; i < 3000; ++i)
    if (i % 3 == 2) shown += (shown.empty() ? "" : ", ") + o[static_cast<std::size_t>(i)].second;
  EXPECT_EQ(field_display_text(d.fields[0]), shown);
  click("Računalnik 0001");
  EXPECT_EQ(d.fields[0].value, value + ",d0001");
  frame();
  click("Računalnik 0002");
  chosen.erase(std::find(chosen.begin(), chosen.end(), "d0002"));
  chosen.push_back("d0001");
  EXPECT_EQ(d.fields[0].value, join_selection(chosen));
}

TEST_F(DialogDriver, CopyButtonWritesOutsideHistoryAndMarksOnlyThatField) {
  d = dialog_form("Ključ API", {field(FieldKind::Copy, "Ključ", "vv_secret_123"), field(FieldKind::Copy, "Prazno"),
                                field(FieldKind::Copy, "Drugi", "abc")});
  frame();
  EXPECT_TRUE(shows("vv_secret_123"));
  click("Kopiraj");
  EXPECT_TRUE(w.ui().repaint);  // the new caption is drawn without further input
  frame();
  EXPECT_EQ(d.copied_field, 1u);
  EXPECT_TRUE(shows("Kopirano ✓"));
  ASSERT_TRUE(OpenClipboard(nullptr));
  const UINT exclusion = RegisterClipboardFormatW(clipboard_exclusion_format);
  EXPECT_TRUE(IsClipboardFormatAvailable(exclusion));
  CloseClipboard();
  EXPECT_EQ(clipboard_get_text(), "vv_secret_123");
  click("Kopiraj");
  frame();
  EXPECT_EQ(d.copied_field, 3u);
  EXPECT_EQ(clipboard_get_text(), "abc");
  EXPECT_TRUE(shows("Kopiraj"));
  EXPECT_TRUE(shows("Kopirano ✓"));
}

TEST_F(DialogDriver, TabMovesAmongTextFieldsAndLongPagesScrollToTheirEnd) {
  std::vector<DialogField> fields;
  for (int i = 0; i < 12; ++i) fields.push_back(field(FieldKind::Text, "Polje " + std::to_string(i)));
  fields.insert(fields.begin() + 1, field(FieldKind::YesNo, "Stikalo"));
  d = dialog_form("Dolg obrazec", std::move(fields));
  frame();
  EXPECT_EQ(w.ui().focus, widget_id("dlgf0"));
  key(VK_TAB);
  EXPECT_EQ(w.ui().focus, widget_id("dlgf2"));
  WidgetWindow::hold(VK_SHIFT, true);
  key(VK_TAB);
  key(VK_TAB);
  WidgetWindow::hold(VK_SHIFT, false);
  EXPECT_EQ(w.ui().focus, widget_id("dlgf12"));
  // 13 rows do not fit in the card: the wheel scrolls and stops at the end.
  const float natural = w.ui().content_height;
  w.move(450, 350);
  for (int i = 0; i < 30; ++i) {
    w.wheel(-1, 450, 350);
    frame();
  }
  const float visible = std::min(natural, 700.0f - 40) - 124;
  EXPECT_FLOAT_EQ(d.scroll, natural - 138 - visible);
}

// A hidden run takes the same road as a shown one: its own window, never
// shown, its owner disabled; the owner's script hook drives it.
TEST(ModalDialog, HiddenRunOpensItsOwnWindowUnshownAndTheScriptHookDrivesIt) {
  EnvVar hidden(L"KX_HIDDEN", L"");
  WidgetWindow w;
  ASSERT_TRUE(w.ok());
  Dialog d = dialog_confirm("Potrditev", "Res želite nadaljevati?", "Nadaljuj", false);
  std::vector<ScriptPhase> phases;
  HWND seen = nullptr;
  bool in_window = false, shown = false, owner_enabled = true;
  w.ui().script_hook = [&](Ui& dialog, ScriptPhase phase) {
    phases.push_back(phase);
    seen = dialog.renderer.window;
    in_window = dialog.in_dialog_window;
    shown = shown || IsWindowVisible(seen);
    owner_enabled = owner_enabled && IsWindowEnabled(w.hwnd());
    dialog.repaint = true;
    if (phases.size() == 4)
      if (WindowState* s = window_state(seen)) s->keys.push_back(VK_ESCAPE);
  };
  DialogOutcome out = 9;
  w.frame([&](Ui& ui) { out = run_modal_dialog(ui, d); });
  EXPECT_EQ(out, dialog_cancelled);
  EXPECT_NE(seen, w.hwnd());
  EXPECT_TRUE(in_window);
  EXPECT_FALSE(shown);
  EXPECT_FALSE(owner_enabled);
  EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
  // The frame that sees the key decides: no step runs after the body of a decided dialog.
  const std::vector<ScriptPhase> expected{ScriptPhase::BeforeBody, ScriptPhase::AfterBody, ScriptPhase::BeforeBody,
                                          ScriptPhase::AfterBody, ScriptPhase::BeforeBody};
  EXPECT_EQ(phases, expected);
}

// The owner asked to close while its dialog runs: the dialog ends as cancelled.
TEST(ModalDialog, AClosingOwnerCancelsItsDialog) {
  EnvVar hidden(L"KX_HIDDEN", L"");
  WidgetWindow w;
  ASSERT_TRUE(w.ok());
  Dialog d = dialog_message("Obvestilo", "Besedilo");
  int frames = 0;
  // The dialog idles after its second frame: the request alone must wake it.
  w.ui().script_hook = [&](Ui& dialog, ScriptPhase phase) {
    if (phase != ScriptPhase::AfterBody) return;
    if (++frames == 1) dialog.repaint = true;
    if (frames == 2) PostMessageW(w.hwnd(), WM_CLOSE, 0, 0);
  };
  DialogOutcome out = 9;
  w.frame([&](Ui& ui) { out = run_modal_dialog(ui, d); });
  EXPECT_EQ(out, dialog_cancelled);
  EXPECT_GE(frames, 2);
}

// Checked from inside the dialog's own loop.
struct Watch {
  HWND owner = nullptr;
  bool owner_was_disabled = false;
  bool saw_dialog = false;
  UINT send = WM_CLOSE;
  WPARAM wparam = 0;
};
Watch g_watch;

void CALLBACK watch_dialog(HWND, UINT, UINT_PTR id, DWORD) {
  const HWND dlg = FindWindowW(window_class_name, L"Potrditev");
  if (!dlg || !IsWindowVisible(dlg)) return;
  KillTimer(nullptr, id);
  g_watch.saw_dialog = true;
  g_watch.owner_was_disabled = !IsWindowEnabled(g_watch.owner);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtrW(dlg, GWLP_HWNDPARENT)), g_watch.owner);
  EXPECT_EQ(GetWindowLongPtrW(dlg, GWL_STYLE) & WS_MINIMIZEBOX, 0);
  PostMessageW(dlg, g_watch.send, g_watch.wparam, 0);
}

DialogOutcome run_visible(UINT send, WPARAM wparam) {
  EnvVar shown(L"KX_HIDDEN", nullptr);
  WidgetWindow w;
  EXPECT_TRUE(w.ok());
  g_watch = Watch{w.hwnd(), false, false, send, wparam};
  Dialog d = dialog_confirm("Potrditev", "Res želite nadaljevati?", "Nadaljuj", false);
  DialogOutcome out = 9;
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, watch_dialog);
  w.frame([&](Ui& ui) { out = run_modal_dialog(ui, d); });
  KillTimer(nullptr, timer);
  EXPECT_TRUE(g_watch.saw_dialog);
  EXPECT_TRUE(g_watch.owner_was_disabled);
  EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
  EXPECT_EQ(FindWindowW(window_class_name, L"Potrditev"), nullptr);
  return out;
}

TEST(ModalDialog, OwnWindowDisablesTheOwnerAndClosingCancels) { EXPECT_EQ(run_visible(WM_CLOSE, 0), dialog_cancelled); }

TEST(ModalDialog, OwnWindowReturnsTheBodysOutcome) { EXPECT_EQ(run_visible(WM_KEYDOWN, VK_ESCAPE), dialog_cancelled); }

}  // namespace
}  // namespace vv::kit
