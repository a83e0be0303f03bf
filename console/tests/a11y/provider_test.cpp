/*
 * Drives the accessibility providers the way an automation client would: a test window draws a
 * frame, the frame leaves a snapshot of its nodes, and the providers answer from it by window and
 * widget id. Invoke works the other way, leaving a click that the window's next frame takes, so
 * the tests draw again before they look at the counters. Whether frames build nodes at all depends
 * on a flag shared by the whole process. The first test needs that flag still unset, and the later
 * ones set it themselves so that they can also run alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "a11y/provider.h"
#include "base/utf.h"
#include "gfx/text.h"
#include "kit/dialog.h"
#include "kit/widget_id.h"
#include "kit/widget_window.h"
#include "kit/widgets.h"
#include "kit/window.h"

namespace vv::a11y {
namespace {

using kit::testing::WidgetWindow;

// Owns one provider reference.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* q) : p(q) {}
  // Deleting the copy prevents a second Release of the same reference and also leaves no move
  // constructor, so the helpers below return a freshly built Ref, not a named one.
  Ref(const Ref&) = delete;
  ~Ref() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};

// QueryInterface adds a reference, which the returned Ref takes over. A null source or an
// unsupported interface gives an empty Ref, which callers test as a bool.
template <class To, class From>
Ref<To> query(From* from, const IID& iid) {
  void* out = nullptr;
  if (!from || FAILED(from->QueryInterface(iid, &out))) return {};
  return Ref<To>(static_cast<To*>(out));
}

std::string text_property(IRawElementProviderSimple* p, int property) {
  VARIANT v;
  EXPECT_EQ(p->GetPropertyValue(property, &v), S_OK);
  std::string out = v.vt == VT_BSTR ? narrow(std::wstring(v.bstrVal, SysStringLen(v.bstrVal))) : "<none>";
  VariantClear(&v);
  return out;
}

// Used to tell a property that is not supplied, which arrives as VT_EMPTY with S_OK, from one with
// a value.
VARTYPE property_type(IRawElementProviderSimple* p, int property) {
  VARIANT v;
  EXPECT_EQ(p->GetPropertyValue(property, &v), S_OK);
  const VARTYPE t = v.vt;
  VariantClear(&v);
  return t;
}

std::string name_of(IRawElementProviderFragment* f) {
  auto simple = query<IRawElementProviderSimple>(f, iid_simple);
  return simple ? text_property(simple.p, property_name) : "<none>";
}

Ref<IRawElementProviderFragment> navigate(IRawElementProviderFragment* f, int direction) {
  // A missing neighbour is not an error: the call still returns S_OK and leaves null, seen by the
  // tests as an empty Ref.
  IRawElementProviderFragment* out = nullptr;
  EXPECT_EQ(f->Navigate(direction, &out), S_OK);
  return Ref<IRawElementProviderFragment>(out);
}

const gfx::TextStyle body{13, 400, 0};

struct Page {
  // Counts the frames in which the save button reported a click.
  int saved = 0;
  bool show_save = true;
  void draw(kit::Ui& ui) {
    if (show_save) saved += kit::button(ui, "t.save", {10, 20, 100, 30}, "Shrani", body);
    kit::button(ui, "t.cancel", {200, 20, 120, 30}, "Prekliči", body);
    kit::panel(ui, {0, 100, 400, 200}, 10);
    // Registers the panel's area as a widget, which makes it the fourth node beside the three
    // buttons. It spans y 100 to 300 and so encloses the inner button at y 200 to 230, giving the
    // hit test two candidates.
    kit::interact(ui, kit::widget_id("t.big"), {0, 100, 400, 200});
    gfx::draw_text(ui.renderer, "Plošča", {10, 110, 100, 20}, body, 0xFFFFFFFF, gfx::align_left);
    kit::button(ui, "t.inner", {200, 200, 100, 30}, "Notranji", body);
  }
};

// The first test of this program: before a client asks, frames build no nodes.
TEST(Provider, RootRequestTurnsOnNodesAndTheTreeDescribesTheFrame) {
  ASSERT_FALSE(requested()) << "must run before any root request of this process";
  WidgetWindow w;
  ASSERT_TRUE(w.ok());
  Page page;
  auto draw = [&](kit::Ui& ui) { page.draw(ui); };
  w.frame(draw);
  EXPECT_TRUE(snapshot(w.hwnd()).nodes.empty());

  // The message a client's root request arrives as. It only turns the nodes on; the frame drawn
  // afterwards builds them.
  SendMessageW(w.hwnd(), WM_GETOBJECT, 0, static_cast<LPARAM>(uia_root_object_id));
  EXPECT_TRUE(requested());
  // Set before the frame, because the snapshot records the focus that GetFocus reports further
  // down.
  w.ui().focus = kit::widget_id("t.cancel");
  w.frame(draw);
  const Snapshot snap = snapshot(w.hwnd());
  EXPECT_EQ(snap.window, w.hwnd());
  EXPECT_FLOAT_EQ(snap.dpi, 144);
  ASSERT_EQ(snap.nodes.size(), 4u);

  Ref<IRawElementProviderSimple> root(new_root_provider(w.hwnd()));
  EXPECT_EQ(text_property(root.p, property_name), "Velostran Vuvi – reriziv za podporo");
  // The window's own host provider, from the system's automation library.
  IRawElementProviderSimple* host = nullptr;
  EXPECT_EQ(root.p->get_HostRawElementProvider(&host), S_OK);
  EXPECT_NE(host, nullptr);
  if (host) host->Release();
  auto root_fragment = query<IRawElementProviderFragment>(root.p, iid_fragment);
  ASSERT_TRUE(root_fragment);
  auto first = navigate(root_fragment.p, navigate_first_child);
  ASSERT_TRUE(first);
  EXPECT_EQ(name_of(first.p), "Shrani");
  auto first_simple = query<IRawElementProviderSimple>(first.p, iid_simple);
  char id_text[24];
  // A "w" and 16 hexadecimal digits with leading zeros, 18 bytes with the terminator, so the
  // buffer of 24 is enough.
  std::snprintf(id_text, sizeof id_text, "w%016llx", static_cast<unsigned long long>(kit::widget_id("t.save")));
  EXPECT_EQ(text_property(first_simple.p, property_automation_id), id_text);
  EXPECT_EQ(property_type(first_simple.p, 30001), VT_EMPTY);

  auto second = navigate(first.p, navigate_next_sibling);
  EXPECT_EQ(name_of(second.p), "Prekliči");
  EXPECT_FALSE(navigate(first.p, navigate_previous_sibling));
  auto last = navigate(root_fragment.p, navigate_last_child);
  EXPECT_EQ(name_of(last.p), "Notranji");
  EXPECT_FALSE(navigate(last.p, navigate_next_sibling));
  // The tree is flat: the inner button lies within the panel on screen, yet its parent is the
  // root.
  auto parent = navigate(last.p, navigate_parent);
  EXPECT_TRUE(query<IRawElementProviderFragmentRoot>(parent.p, iid_fragment_root));

  // At 144 DPI a node at (10, 20) of 100 x 30 DIPs is 1.5 times larger from the client origin.
  POINT origin{0, 0};
  // Providers report screen pixels, so the client area's origin is added to the scaled node
  // position.
  ClientToScreen(w.hwnd(), &origin);
  UiaRect r{};
  EXPECT_EQ(first->get_BoundingRectangle(&r), S_OK);
  EXPECT_DOUBLE_EQ(r.left, origin.x + 15.0);
  EXPECT_DOUBLE_EQ(r.top, origin.y + 30.0);
  EXPECT_DOUBLE_EQ(r.width, 150.0);
  EXPECT_DOUBLE_EQ(r.height, 45.0);

  auto root_of_tree = query<IRawElementProviderFragmentRoot>(root.p, iid_fragment_root);
  IRawElementProviderFragment* hit = nullptr;
  // Inside the panel and the inner button: the smaller one.
  EXPECT_EQ(root_of_tree->ElementProviderFromPoint(origin.x + 250 * 1.5, origin.y + 215 * 1.5, &hit), S_OK);
  // Each hit gets an owner of its own before `hit` is reused, or the earlier reference would leak.
  Ref<IRawElementProviderFragment> hit_ref(hit);
  EXPECT_EQ(name_of(hit), "Notranji");
  EXPECT_EQ(root_of_tree->ElementProviderFromPoint(origin.x + 50 * 1.5, origin.y + 150 * 1.5, &hit), S_OK);
  Ref<IRawElementProviderFragment> panel_ref(hit);
  EXPECT_EQ(name_of(hit), "Plošča Notranji");  // the panel holds both texts
  // The point (700, 500) is outside every widget, which is a success with a null element.
  EXPECT_EQ(root_of_tree->ElementProviderFromPoint(origin.x + 700 * 1.5, origin.y + 500 * 1.5, &hit), S_OK);
  EXPECT_EQ(hit, nullptr);

  IRawElementProviderFragment* focused = nullptr;
  EXPECT_EQ(root_of_tree->GetFocus(&focused), S_OK);
  Ref<IRawElementProviderFragment> focused_ref(focused);
  EXPECT_EQ(name_of(focused), "Prekliči");

  SAFEARRAY* runtime = nullptr;
  // The 64-bit widget id does not fit one LONG, so it is split into its high half and then its low
  // half, after a leading 3.
  ASSERT_EQ(make_runtime_id(0x1122334455667788ull, &runtime), S_OK);
  LONG values[3];
  for (LONG i = 0; i < 3; ++i) SafeArrayGetElement(runtime, &i, &values[i]);
  SafeArrayDestroy(runtime);
  EXPECT_EQ(values[0], 3);
  EXPECT_EQ(static_cast<ULONG>(values[1]), 0x11223344u);
  EXPECT_EQ(static_cast<ULONG>(values[2]), 0x55667788u);
}

TEST(Provider, InvokeClicksOnTheNextFrameAndFailsOnceTheWidgetIsGone) {
  mark_requested();
  WidgetWindow w;
  ASSERT_TRUE(w.ok());
  Page page;
  auto draw = [&](kit::Ui& ui) { page.draw(ui); };
  w.frame(draw);
  Ref<IRawElementProviderSimple> save(new_element_provider(w.hwnd(), kit::widget_id("t.save")));
  IUnknown* pattern = nullptr;
  ASSERT_EQ(save->GetPatternProvider(invoke_pattern_id, &pattern), S_OK);
  ASSERT_NE(pattern, nullptr);
  auto invoke = query<IInvokeProvider>(pattern, iid_invoke);
  // The query took its own reference, so this one is given back before the assertion, which could
  // leave the test early.
  pattern->Release();
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->Invoke(), S_OK);
  // Invoke has only queued the click; the button reports it while the next frame is drawn.
  EXPECT_EQ(page.saved, 0);
  w.frame(draw);
  EXPECT_EQ(page.saved, 1);

  page.show_save = false;
  // The widget disappears from the snapshot only once a frame has been drawn without it.
  w.frame(draw);
  EXPECT_EQ(invoke->Invoke(), uia_e_element_not_available);
  EXPECT_EQ(property_type(save.p, property_name), VT_EMPTY);
  // One more frame shows that the refused Invoke left no click behind.
  w.frame(draw);
  EXPECT_EQ(page.saved, 1);
}

TEST(Provider, DialogConfirmButtonIsFoundByNameAndIdAndInvoked) {
  mark_requested();
  WidgetWindow w;
  ASSERT_TRUE(w.ok());
  kit::Dialog d = kit::dialog_confirm("Izbris", "Res izbrišem?", "Izbriši", true);
  // The dialog runs in its own window; the hook asks that window's provider
  // between two of its frames, as a screen reader would.
  int frames = 0;
  bool found = false;
  std::string automation_id;
  HRESULT invoked = E_FAIL;
  w.ui().script_hook = [&](kit::Ui& dialog, kit::ScriptPhase phase) {
    // The hook is called in more than one phase; counting in this one alone makes `frames` a count
    // of frames.
    if (phase != kit::ScriptPhase::BeforeBody) return;
    // Keeps the dialog drawing without input, so that the second frame and the limit of 20 are
    // reached.
    dialog.repaint = true;
    // Before the first frame's body the dialog has no nodes yet; by the second, the first frame's
    // snapshot can be searched.
    if (++frames == 2) {
      const HWND window = dialog.renderer.window;
      std::optional<std::uint64_t> ok;
      for (const Node& n : snapshot(window).nodes)
        if (n.name == "Izbriši") ok = n.id;
      found = ok.has_value();
      if (!ok) return;
      Ref<IRawElementProviderSimple> button(new_element_provider(window, *ok));
      automation_id = text_property(button.p, property_automation_id);
      if (auto invoke = query<IInvokeProvider>(button.p, iid_invoke)) invoked = invoke->Invoke();
    }
    // A click that never arrives fails the test instead of hanging it.
    if (frames == 20)
      if (kit::WindowState* s = kit::window_state(dialog.renderer.window)) s->keys.push_back(VK_ESCAPE);
  };
  kit::DialogOutcome outcome = kit::dialog_open;
  // This call returns only when the dialog has closed, so everything done to the open dialog
  // happens in the hook above.
  w.frame([&](kit::Ui& ui) { outcome = kit::run_modal_dialog(ui, d); });
  EXPECT_TRUE(found);
  // Written out, not computed, so a change in how widget ids are derived fails here.
  EXPECT_EQ(automation_id, "w60861e8bf4edd632");
  EXPECT_EQ(invoked, S_OK);
  EXPECT_EQ(outcome, kit::dialog_confirmed);
  // Shows that the dialog closed before the Escape key was sent.
  EXPECT_LT(frames, 20);
}

// Two toolkit windows at once (a session window beside the main window): each
// provider answers for the window it was asked about, and Invoke clicks there.
TEST(Provider, EachWindowAnswersForItself) {
  mark_requested();
  WidgetWindow a, b;
  ASSERT_TRUE(a.ok());
  ASSERT_TRUE(b.ok());
  int a_clicks = 0, b_clicks = 0;
  auto draw_a = [&](kit::Ui& ui) { a_clicks += kit::button(ui, "a.ok", {10, 20, 100, 30}, "Prvo okno", body); };
  auto draw_b = [&](kit::Ui& ui) {
    kit::button(ui, "b.first", {10, 20, 100, 30}, "Drugo okno", body);
    b_clicks += kit::button(ui, "b.ok", {200, 20, 100, 30}, "V redu", body);
  };
  // Both windows draw before either is asked, so each must have kept its own nodes.
  a.frame(draw_a);
  b.frame(draw_b);  // the window that drew last must not answer for the other

  Ref<IRawElementProviderSimple> root_a(new_root_provider(a.hwnd()));
  Ref<IRawElementProviderSimple> root_b(new_root_provider(b.hwnd()));
  auto frag_a = query<IRawElementProviderFragment>(root_a.p, iid_fragment);
  auto frag_b = query<IRawElementProviderFragment>(root_b.p, iid_fragment);
  ASSERT_TRUE(frag_a);
  ASSERT_TRUE(frag_b);
  auto first_a = navigate(frag_a.p, navigate_first_child);
  auto last_a = navigate(frag_a.p, navigate_last_child);
  auto first_b = navigate(frag_b.p, navigate_first_child);
  ASSERT_TRUE(first_a);
  ASSERT_TRUE(first_b);
  EXPECT_EQ(name_of(first_a.p), "Prvo okno");
  EXPECT_EQ(name_of(last_a.p), "Prvo okno");  // window a has one node only
  EXPECT_EQ(name_of(first_b.p), "Drugo okno");

  // An element of one window is unknown to the other.
  Ref<IRawElementProviderSimple> b_ok_in_a(new_element_provider(a.hwnd(), kit::widget_id("b.ok")));
  EXPECT_EQ(property_type(b_ok_in_a.p, property_name), VT_EMPTY);
  auto wrong = query<IInvokeProvider>(b_ok_in_a.p, iid_invoke);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->Invoke(), uia_e_element_not_available);

  Ref<IRawElementProviderSimple> b_ok(new_element_provider(b.hwnd(), kit::widget_id("b.ok")));
  auto invoke = query<IInvokeProvider>(b_ok.p, iid_invoke);
  ASSERT_TRUE(invoke);
  EXPECT_EQ(invoke->Invoke(), S_OK);
  a.frame(draw_a);  // the other window's frame does not take the click
  EXPECT_EQ(a_clicks, 0);
  b.frame(draw_b);
  EXPECT_EQ(b_clicks, 1);
  // Checked again after window b has taken its click, to show that it did not reach window a as
  // well.
  EXPECT_EQ(a_clicks, 0);
}

}  // namespace
}  // namespace vv::a11y
