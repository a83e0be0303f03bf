// The root and element providers of the UI Automation tree.
//
// Sections: shared helpers; the element provider; the root provider; lookups.
#include "a11y/provider.h"

#include <atomic>
#include <cstdio>

#include "base/utf.h"
#include "base/worker.h"

namespace vv::a11y {
namespace {

// ---- shared helpers ----

void set_bool(VARIANT* v, bool b) {
  v->vt = VT_BOOL;
  v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
}
void set_i4(VARIANT* v, LONG n) {
  v->vt = VT_I4;
  v->lVal = n;
}
// The string is a fresh BSTR that goes to the receiver with the VARIANT; clearing the VARIANT
// frees it.
void set_text(VARIANT* v, std::string_view text) {
  const std::wstring wide = widen(text);
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

POINT client_origin(HWND window) {
  POINT p{0, 0};
  ClientToScreen(window, &p);
  return p;
}

// Passes on the reference the object was created with, so there is no AddRef here; the receiver
// releases it.
template <class T>
HRESULT hand_out(T* object, T** out) {
  *out = object;
  return S_OK;
}

// Declared ahead because the element provider creates root providers, whose class comes later.
// Both return a new object holding one reference for the caller.
IRawElementProviderFragment* element_for(HWND window, std::uint64_t id);
IRawElementProviderFragment* root_for(HWND window);

// What both providers share: reference counting, QueryInterface over the two
// provider interfaces plus the one each class adds, and the fixed answers.
class ProviderBase : public IRawElementProviderSimple, public IRawElementProviderFragment {
 public:
  // IUnknown is reachable through several bases, so the answer for it is fixed to the
  // IRawElementProviderSimple one: COM compares that pointer to tell whether two interfaces are
  // the same object. An unknown id leaves null in *out and takes no reference.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == iid_simple) *out = static_cast<IRawElementProviderSimple*>(this);
    else if (iid == iid_fragment) *out = static_cast<IRawElementProviderFragment*>(this);
    else *out = extra_interface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because refs_ is gone once the object deletes itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) override {
    *options = provider_options_server_side;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFocus() override { return S_OK; }

 protected:
  // Virtual because Release deletes through this base; the derived provider must be destroyed
  // whole.
  virtual ~ProviderBase() = default;
  // A void* carries no base offset, so an override must cast to the exact interface before
  // returning it; a plain `this` would give the caller the wrong vtable.
  virtual void* extra_interface(REFIID iid) = 0;

 private:
  // Starts at 1, the creator's own reference.
  std::atomic<ULONG> refs_{1};
};

// ---- the element provider ----

class ElementProvider final : public ProviderBase, public IInvokeProvider {
 public:
  // Stores the handle and the id without checking that such a node exists; the calls that need the
  // node look it up themselves and must cope with its absence.
  ElementProvider(HWND window, std::uint64_t id) : window_(window), id_(id) {}

  // IInvokeProvider brings its own IUnknown methods, so these three forward to the base and all
  // the interfaces share one count.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return ProviderBase::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ProviderBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ProviderBase::Release(); }

  HRESULT STDMETHODCALLTYPE GetPatternProvider(int pattern, IUnknown** out) override {
    *out = nullptr;
    if (pattern == invoke_pattern_id) {
      // The pointer is handed out without QueryInterface, so the caller's reference is taken by
      // hand. Patterns other than Invoke give null with S_OK.
      AddRef();
      *out = static_cast<IInvokeProvider*>(this);
    }
    return S_OK;
  }
  // A node that has left the snapshot, or a property not listed, leaves the VARIANT empty and
  // still returns S_OK.
  HRESULT STDMETHODCALLTYPE GetPropertyValue(int property, VARIANT* v) override {
    VariantInit(v);
    // node points into this copy, so snap has to stay alive until the value is written.
    const Snapshot snap = snapshot(window_);
    const Node* node = find_in(snap);
    if (!node) return S_OK;
    switch (property) {
      case property_control_type: set_i4(v, button_control_type); break;
      case property_name: set_text(v, node->name); break;
      case property_has_keyboard_focus: set_bool(v, snap.focus == id_); break;
      case property_is_keyboard_focusable:
      case property_is_enabled:
      case property_is_control_element:
      case property_is_content_element: set_bool(v, true); break;
      case property_automation_id: {
        char buf[24];
        // "w" plus 16 hex digits and the terminator take 18 of the 24 bytes; id 255 becomes
        // w00000000000000ff.
        std::snprintf(buf, sizeof buf, "w%016llx", static_cast<unsigned long long>(id_));
        set_text(v, buf);
        break;
      }
      default: break;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    return S_OK;
  }

  // Siblings are the neighbours in the snapshot's node order. The first node has no previous and
  // the last no next sibling; those, and the child directions, give null with S_OK.
  HRESULT STDMETHODCALLTYPE Navigate(int direction, IRawElementProviderFragment** out) override {
    *out = nullptr;
    const Snapshot snap = snapshot(window_);
    const Node* node = find_in(snap);
    if (!node) return S_OK;
    // find_in returns an address inside snap.nodes, and a vector is contiguous, so the difference
    // is the index.
    const std::size_t i = static_cast<std::size_t>(node - snap.nodes.data());
    switch (direction) {
      case navigate_parent: return hand_out(root_for(window_), out);
      case navigate_next_sibling:
        if (i + 1 < snap.nodes.size()) *out = element_for(window_, snap.nodes[i + 1].id);
        return S_OK;
      case navigate_previous_sibling:
        if (i > 0) *out = element_for(window_, snap.nodes[i - 1].id);
        return S_OK;
      default: return S_OK;
    }
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override { return make_runtime_id(id_, out); }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    *out = UiaRect{0, 0, 0, 0};
    // Nodes, origin and DPI are read at each call, so a moved window gives new coordinates; a
    // vanished node keeps the zero rectangle.
    const Snapshot snap = snapshot(window_);
    if (const Node* node = find_in(snap)) *out = screen_rect(node->rect, client_origin(window_), snap.dpi);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override;

  // Does not run the click itself: it leaves the id in the window's Invoke slot and wakes the
  // window. The id is stored before the wake-up, so that a window woken at once already finds it.
  // A node no longer published gives the error instead.
  HRESULT STDMETHODCALLTYPE Invoke() override {
    if (!find_node(window_, id_)) return uia_e_element_not_available;
    set_pending_invoke(window_, id_);
    wake_window(window_);  // a failed post only delays the click
    return S_OK;
  }

 private:
  void* extra_interface(REFIID iid) override {
    return iid == iid_invoke ? static_cast<IInvokeProvider*>(this) : nullptr;
  }
  // The result points into the caller's snapshot and dies with it; null when the id is not
  // published. Calling this on a temporary would leave a dangling pointer.
  const Node* find_in(const Snapshot& snap) const {
    for (const Node& n : snap.nodes)
      if (n.id == id_) return &n;
    return nullptr;
  }
  HWND window_;
  std::uint64_t id_;
};

// ---- the root provider ----

constexpr std::string_view root_name = "Velostran Vuvi – reriziv za podporo";

using HostFromHwnd = HRESULT(WINAPI*)(HWND, IRawElementProviderSimple**);
using ReturnRawElementProvider = LRESULT(WINAPI*)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*);

// The library has no import library for MinGW; its two entry points are looked up once.
template <class F>
F uia_entry(const char* name) {
  // From the system folder only: never a library of that name beside the console.
  static const HMODULE core = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Null when the library or the entry is missing, so callers check before calling. The handle is
  // static per F and is never freed, which keeps the returned address valid.
  return core ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(core, name))) : nullptr;
}

// The top of the tree, holding nothing but the window handle. Several may exist for one window at
// a time, since each request makes a new one; they agree because they read the same published
// snapshot.
class RootProvider final : public ProviderBase, public IRawElementProviderFragmentRoot {
 public:
  explicit RootProvider(HWND window) : window_(window) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return ProviderBase::QueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ProviderBase::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ProviderBase::Release(); }

  HRESULT STDMETHODCALLTYPE GetPatternProvider(int, IUnknown** out) override {
    *out = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPropertyValue(int property, VARIANT* v) override {
    VariantInit(v);
    // Properties other than these three stay empty.
    if (property == property_control_type) set_i4(v, pane_control_type);
    else if (property == property_is_enabled) set_bool(v, true);
    else if (property == property_name) set_text(v, root_name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) override {
    *out = nullptr;
    const auto host = uia_entry<HostFromHwnd>("UiaHostProviderFromHwnd");
    // The host provider ties this root to the real window. Without the entry point the answer is
    // null with S_OK.
    return host ? host(window_, out) : S_OK;
  }

  // Only the two child directions lead anywhere from here; with no nodes they give null too. With
  // a single node both give that node.
  HRESULT STDMETHODCALLTYPE Navigate(int direction, IRawElementProviderFragment** out) override {
    *out = nullptr;
    if (direction != navigate_first_child && direction != navigate_last_child) return S_OK;
    const Snapshot snap = snapshot(window_);
    if (snap.nodes.empty()) return S_OK;
    const Node& n = direction == navigate_first_child ? snap.nodes.front() : snap.nodes.back();
    return hand_out(element_for(window_, n.id), out);
  }
  // The root's id part is 0, so its runtime id is {3, 0, 0}.
  HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) override { return make_runtime_id(0, out); }
  HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) override {
    *out = UiaRect{0, 0, 0, 0};  // the host provider gives the window's rectangle
    return S_OK;
  }
  // A new root with its own reference for the caller, not this object with one more.
  HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) override {
    *out = new RootProvider(window_);
    return S_OK;
  }

  // Hit test in screen pixels. All four edges count as inside, so a point on the border shared by
  // two elements matches both and the size rule decides. A point over no element gives null with
  // S_OK.
  HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y, IRawElementProviderFragment** out) override {
    *out = nullptr;
    const Snapshot snap = snapshot(window_);
    const POINT origin = client_origin(window_);
    const Node* best = nullptr;
    // best points into snap.nodes, and areas are compared in unscaled units, which is enough since
    // the scale is the same for all.
    for (const Node& n : snap.nodes) {
      const UiaRect r = screen_rect(n.rect, origin, snap.dpi);
      if (x < r.left || x > r.left + r.width || y < r.top || y > r.top + r.height) continue;
      // The smallest element under the point wins; among equals the first.
      if (!best || n.rect.w * n.rect.h < best->rect.w * best->rect.h) best = &n;
    }
    if (best) *out = element_for(window_, best->id);
    return S_OK;
  }
  // A focus id that belongs to no published node gives null with S_OK.
  HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) override {
    *out = nullptr;
    const Snapshot snap = snapshot(window_);
    for (const Node& n : snap.nodes)
      if (n.id == snap.focus) return hand_out(element_for(window_, n.id), out);
    return S_OK;
  }

 private:
  void* extra_interface(REFIID iid) override {
    return iid == iid_fragment_root ? static_cast<IRawElementProviderFragmentRoot*>(this) : nullptr;
  }
  HWND window_;
};

// Defined outside its class because RootProvider has to be complete before it can be created.
HRESULT STDMETHODCALLTYPE ElementProvider::get_FragmentRoot(IRawElementProviderFragmentRoot** out) {
  *out = new RootProvider(window_);
  return S_OK;
}

IRawElementProviderFragment* element_for(HWND window, std::uint64_t id) { return new ElementProvider(window, id); }
IRawElementProviderFragment* root_for(HWND window) { return new RootProvider(window); }

}  // namespace

// ---- lookups ----

std::optional<FoundNode> find_node(HWND window, std::uint64_t id) {
  // This copy belongs to the call alone, so the match can be moved out of it.
  Snapshot snap = snapshot(window);
  for (std::size_t i = 0; i < snap.nodes.size(); ++i)
    if (snap.nodes[i].id == id) return FoundNode{std::move(snap.nodes[i]), i, snap.dpi};
  return std::nullopt;
}

// Splits the id over two 32-bit entries: 0x0000000500000007 gives {3, 5, 7}. A half above
// 0x7FFFFFFF shows as a negative LONG with the same bits. The caller owns the array; on failure
// *out is null and nothing is left to free.
HRESULT make_runtime_id(std::uint64_t id, SAFEARRAY** out) {
  *out = SafeArrayCreateVector(VT_I4, 0, 3);
  if (!*out) return E_OUTOFMEMORY;
  const LONG values[3] = {uia_append_runtime_id, static_cast<LONG>(id >> 32), static_cast<LONG>(id & 0xFFFFFFFFu)};
  for (LONG i = 0; i < 3; ++i) {
    LONG v = values[i];
    if (const HRESULT hr = SafeArrayPutElement(*out, &i, &v); FAILED(hr)) {
      SafeArrayDestroy(*out);
      *out = nullptr;
      return hr;
    }
  }
  return S_OK;
}

// At 144 DPI the scale is 1.5: with the origin at 100, x = 10 lands on 115 and a width of 40
// becomes 60.
UiaRect screen_rect(const gfx::Rect& rect, POINT origin, float dpi) {
  const double s = dpi / 96.0;
  return UiaRect{origin.x + rect.x * s, origin.y + rect.y * s, rect.w * s, rect.h * s};
}

IRawElementProviderSimple* new_root_provider(HWND window) { return new RootProvider(window); }
IRawElementProviderSimple* new_element_provider(HWND window, std::uint64_t id) {
  return new ElementProvider(window, id);
}

// Without the library's entry point the window answers like any plain window.
LRESULT answer_root_request(HWND window, WPARAM wparam, LPARAM lparam) {
  const auto give = uia_entry<ReturnRawElementProvider>("UiaReturnRawElementProvider");
  if (!give) return DefWindowProcW(window, WM_GETOBJECT, wparam, lparam);
  IRawElementProviderSimple* root = new_root_provider(window);
  const LRESULT result = give(window, wparam, lparam, root);
  // UI Automation holds its own reference for as long as it needs the root; this drops the
  // creator's, without which the object would never be freed.
  root->Release();
  return result;
}

}  // namespace vv::a11y
