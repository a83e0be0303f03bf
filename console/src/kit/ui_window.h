#pragma once
// A toolkit window and its UI context, opened in one step and owned by value:
// create the window hidden, check its state, make its renderer, make the
// context; a failure destroys what was made and is returned as the error.
// When it goes, the context (and with it the swap chain) goes first, then the
// window; the window's state itself is freed by the window procedure on
// WM_NCDESTROY, so a window that Windows destroys first (with its owner) leaks
// nothing either.
#include <memory>

#include "base/result.h"
#include "kit/ui.h"

namespace vv::kit {

class UiWindow {
 public:
  // The renderer draws through composition when options.composition asks for it.
  static Result<UiWindow> open(const WindowOptions& options, const Palette& palette);

  UiWindow() = default;
  UiWindow(UiWindow&& other) noexcept;
  UiWindow& operator=(UiWindow&& other) noexcept;
  UiWindow(const UiWindow&) = delete;
  UiWindow& operator=(const UiWindow&) = delete;
  ~UiWindow() { close(); }

  HWND hwnd() const { return window_; }
  Ui& ui() { return *ui_; }
  // Null once the window has gone (also when Windows destroyed it).
  WindowState* state() const { return window_state(window_); }
  // The context first, then the window; nothing when already closed.
  void close();

 private:
  HWND window_ = nullptr;
  std::unique_ptr<Ui> ui_;
};

}  // namespace vv::kit
