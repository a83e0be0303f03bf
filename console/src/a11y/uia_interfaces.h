/*
 * The binary contract between the console's providers and UI Automation: constants that arrive as
 * arguments or go out as answers, and abstract interfaces whose methods are called by vtable
 * position. A provider class implements several of the interfaces, and a client moves between them
 * through QueryInterface with the ids at the end.
 */
#pragma once
// The UI Automation provider interfaces the console implements, declared here
// because the MinGW headers of the API do not compile as C++. Layouts follow
// the documented vtable order; numbers are the documented constants.
#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

namespace vv::a11y {

// Width and height, not right and bottom; the field order is part of the layout the client reads.
struct UiaRect {
  double left, top, width, height;
};

inline constexpr int provider_options_server_side = 2;
inline constexpr int navigate_parent = 0, navigate_next_sibling = 1, navigate_previous_sibling = 2,
                     navigate_first_child = 3, navigate_last_child = 4;
inline constexpr int invoke_pattern_id = 10000;
inline constexpr int button_control_type = 50000, pane_control_type = 50033;
inline constexpr int property_control_type = 30003, property_name = 30005, property_has_keyboard_focus = 30008,
                     property_is_keyboard_focusable = 30009, property_is_enabled = 30010,
                     property_automation_id = 30011, property_is_control_element = 30016,
                     property_is_content_element = 30017;
// The cast is needed because 0x80040201 exceeds a signed 32-bit value; it comes out negative, so
// FAILED sees an error.
inline constexpr HRESULT uia_e_element_not_available = static_cast<HRESULT>(0x80040201);
inline constexpr LONG uia_root_object_id = -25;
// As the first entry of a runtime id, tells UI Automation to put the host window's own id in
// front, so the rest need only be unique within one window.
inline constexpr int uia_append_runtime_id = 3;

// The fragment interface names this type before its definition; for a pointer the declaration is
// enough.
struct IRawElementProviderFragmentRoot;

// These methods take the slots right after IUnknown's three. Reordering, inserting or removing one
// would make the client call the wrong method.
struct IRawElementProviderSimple : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_ProviderOptions(int* options) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPatternProvider(int pattern, IUnknown** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropertyValue(int property, VARIANT* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** out) = 0;
};

// Derives from IUnknown, not from the simple interface, so a class with both has two IUnknown
// bases and must cast explicitly.
struct IRawElementProviderFragment : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Navigate(int direction, IRawElementProviderFragment** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_BoundingRectangle(UiaRect* out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEmbeddedFragmentRoots(SAFEARRAY** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_FragmentRoot(IRawElementProviderFragmentRoot** out) = 0;
};

// Separate from the fragment interface as well: the root object has to implement both.
struct IRawElementProviderFragmentRoot : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ElementProviderFromPoint(double x, double y,
                                                             IRawElementProviderFragment** out) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFocus(IRawElementProviderFragment** out) = 0;
};

struct IInvokeProvider : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke() = 0;
};

// {d6dd68d1-86fd-4332-8666-9abedea2d24c}
inline constexpr IID iid_simple{0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
// {f7063da8-8359-439c-9297-bbc5299a7d87}
inline constexpr IID iid_fragment{0xf7063da8, 0x8359, 0x439c, {0x92, 0x97, 0xbb, 0xc5, 0x29, 0x9a, 0x7d, 0x87}};
// {620ce2a5-ab8f-40a9-86cb-de3c75599b58}
inline constexpr IID iid_fragment_root{0x620ce2a5, 0xab8f, 0x40a9, {0x86, 0xcb, 0xde, 0x3c, 0x75, 0x59, 0x9b, 0x58}};
// {54fcb24b-e18e-47a2-b4d3-eccbe77599a2}
inline constexpr IID iid_invoke{0x54fcb24b, 0xe18e, 0x47a2, {0xb4, 0xd3, 0xec, 0xcb, 0xe7, 0x75, 0x99, 0xa2}};

}  // namespace vv::a11y
