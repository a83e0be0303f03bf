#pragma once
// What the page benchmarks share: a 1380x860 WARP window, a client of an
// address where nothing answers with the signed-in user's permissions, and
// the frame figures of one shown page drawn into the content area.
#include <windows.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "bench_support.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"

namespace vv::bench {

struct PageBench {
  BenchWindow window;
  api::Client client;
};

inline std::optional<PageBench> open_page_bench(std::initializer_list<const char*> permissions) {
  kit::WindowOptions o;
  o.title = "bench";
  o.size = {1380, 860};
  std::optional<BenchWindow> window = open_bench_window(o, true);
  if (!window) return std::nullopt;
  api::Client client = unreachable_client();
  if (!client) return std::nullopt;
  {
    std::lock_guard lock(client->token_lock);
    nlohmann::json list = nlohmann::json::array();
    for (const char* p : permissions) list.push_back(p);
    client->user = nlohmann::json{{"permissions", std::move(list)}};
  }
  return PageBench{std::move(*window), std::move(client)};
}

// `draw` false: the same frame without the page, for the cost of the frame itself.
inline FrameFigures median_page_frame(PageBench& b, shell::ShownPage& s, int batches,
                                      const nlohmann::json* record = nullptr, bool draw = true, int batch = 10) {
  std::optional<pages::RequestedAction> requested;
  std::optional<pages::ConnectRequest> connect;
  return median_frame_build(b.window.ui, batches, [&] {
    if (draw) shell::draw_page(b.window.ui, s, b.client, {240, 48, 1140, 812}, requested, connect, record);
  }, batch);
}

}  // namespace vv::bench
