/*
 * Opens a native window with its renderer and Ui, and passes the ownership of both on by move.
 */
#include "kit/ui_window.h"

#include <algorithm>
#include <utility>

namespace vv::kit {

Result<UiWindow> UiWindow::open(const WindowOptions& options, const Palette& palette) {
  Result<HWND> created = create_window(options);
  if (!created) return std::move(created).error();
  UiWindow w;
  // From here `w` owns the handle, so each early return below destroys the window.
  w.window_ = *created;
  const WindowState* state = w.state();
  if (!state) return make_error("Okno nima stanja.");  // w destroys the window
  // A negative size would turn into a huge unsigned one, hence the floor of 0.
  Result<gfx::Renderer> renderer =
      gfx::create_renderer(w.window_, static_cast<std::uint32_t>(std::max(state->client_size.w, 0)),
                           static_cast<std::uint32_t>(std::max(state->client_size.h, 0)), state->dpi,
                           options.composition);
  if (!renderer) return std::move(renderer).error();
  w.ui_ = std::make_unique<Ui>(new_ui(std::move(renderer).value(), palette));
  return w;
}

// The source is left with a null handle, so its destructor closes nothing.
UiWindow::UiWindow(UiWindow&& other) noexcept
    : window_(std::exchange(other.window_, nullptr)), ui_(std::move(other.ui_)) {}

UiWindow& UiWindow::operator=(UiWindow&& other) noexcept {
  if (this != &other) {
    close();
    window_ = std::exchange(other.window_, nullptr);
    ui_ = std::move(other.ui_);
  }
  return *this;
}

void UiWindow::close() {
  // The swap chain never outlives its window.
  ui_.reset();
  // The member is null before the window is destroyed, so a second close does nothing.
  if (window_) destroy_window(std::exchange(window_, nullptr));
}

}  // namespace vv::kit
