#pragma once
// The own tabs of the device page, each one frame into the body rectangle;
// only device_page.cpp calls them.
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "device/page_state.h"
#include "kit/toasts.h"
#include "pages/page_engine.h"
#include "safe_change/safe_state.h"

namespace vv::device_page {

// What every tab draws with: the frame of the engine, the device's state and id.
struct TabFrame {
  pages::PageFrame& f;
  device::DevicePageState& s;
  const std::string& device_id;
  gfx::Rect body;
  std::chrono::steady_clock::time_point now;
};

inline constexpr float content_inset = 24;

void draw_overview_frame(TabFrame& t, const nlohmann::json* record);
void draw_live_metrics_tab(TabFrame& t);
void draw_command_tab(TabFrame& t);
void draw_files_tab(TabFrame& t);
void draw_diagnostics_tab(TabFrame& t);
void draw_safe_change_tab(TabFrame& t, safe_change::SafeChangeState& s);

// A worker into an empty slot; a thread that cannot start says so in a toast.
template <class T, class F>
void start_into(pages::PageFrame& f, Pending<T>& slot, F work) {
  if (slot.busy()) return;
  if (const Status started = start_request(slot, f.ui.renderer.window, std::move(work)); !started)
    kit::toast(f.ui, kit::ToastKind::Error, started.error().message);
}

}  // namespace vv::device_page
