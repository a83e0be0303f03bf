/*
 * Keeps the shared device list current: a worker fetches it, and the window's side takes the reply
 * and replaces the rows. A fetch starts only when `loaded` is false and none is running, so the
 * start and take functions can be called every frame. Each change of the rows raises
 * `rows_version`, by which data derived from them can be told to be out of date.
 */
#include "fleet/device_list.h"

#include <utility>

#include "base/json_fields.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "records/device_records.h"
#include "pages/request_workers.h"

namespace vv::fleet {

DeviceListReply fetch_device_list(api::Client client, ActiveSessions active_sessions) {
  const api::ApiResult dashboard = api::request(client, "GET", "/api/dashboard");
  // A failed dashboard request is not reported: the counter keeps its last value and the device
  // list is still fetched.
  if (dashboard) {
    const std::int64_t count = json_field_whole(dashboard.value(), "activeSessions").value_or(0);
    active_sessions->store(count, std::memory_order_relaxed);
  }
  active_sessions.reset();
  api::ApiResult list = api::request(client, "GET", "/api/devices?page=1&pageSize=1000");
  client.reset();
  if (!list) return std::move(list).error();
  return records::device_list_rows(list.value());
}

api::ApiResult set_device_favorite(api::Client client, std::string id, bool favourite_now) {
  const Result<std::string> path = pages::id_path("/api/devices/{id}/favorite", id);
  if (!path) return path.error();
  const api::ApiResult reply = api::request(client, favourite_now ? "DELETE" : "PUT", path.value());
  if (!reply) return reply;
  // Built here rather than taken from the server, so that take_favourite_reply finds the row's id
  // and its new state under known keys.
  return nlohmann::json{{"favorite", !favourite_now}, {"id", id}};
}

Status start_device_list_fetch(DeviceListState& list, HWND window, const api::Client& client) {
  if (list.loaded || list.list_reply.busy()) return {};
  // The lambda holds its own share of the counter, so the counter outlives the list state if the
  // fetch runs longer. `mutable` is needed to move the captures out.
  return start_request(list.list_reply, window, [client, sessions = list.active_sessions]() mutable {
    return fetch_device_list(std::move(client), std::move(sessions));
  });
}

void mark_device_list_stale(DeviceListState& list) {
  if (list.list_reply.busy()) list.reload_after_reply = true;
  list.loaded = false;
}

std::string devices_loaded_line(const DeviceRows& rows) {
  const auto shown = [&](const char* key) {
    if (rows.empty() || !rows.front().is_object()) return std::string();
    const auto it = rows.front().find(key);
    // The replace handler keeps invalid UTF-8 from throwing in a mere log line.
    return it == rows.front().end() ? std::string() : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  };
  return "devices loaded: " + std::to_string(rows.size()) + " health " + shown("health") + " presence " +
         shown("presence");
}

std::optional<std::string> take_device_list_reply(DeviceListState& list, ListTaker taker) {
  std::optional<DeviceListReply> reply = list.list_reply.take();
  if (!reply) return std::nullopt;
  // Set even when the reply is an error, so a failing server is not asked again every frame. If a
  // reload was requested meanwhile, `loaded` stays false and the next start call fetches anew.
  list.loaded = !std::exchange(list.reload_after_reply, false);
  if (!*reply) return reply->error().message;
  list.rows = std::move(*reply).value();
  ++list.rows_version;
  if (taker == ListTaker::Frame) return std::nullopt;
  log::event(devices_loaded_line(list.rows));
  list.error_text.clear();
  // A device that is no longer listed is no longer selected.
  std::set<std::string> still;
  for (const records::DeviceRecord& r : list.rows) {
    const std::string id = records::device_text(r, "id");
    if (list.selected_ids.count(id)) still.insert(id);
  }
  list.selected_ids = std::move(still);
  return std::nullopt;
}

std::optional<FavouriteToast> take_favourite_reply(DeviceListState& list) {
  std::optional<api::ApiResult> reply = list.favourite_request.take();
  if (!reply) return std::nullopt;
  if (!*reply) return FavouriteToast{true, "Priljubljene: " + reply->error().message};
  const nlohmann::json& r = reply->value();
  const bool favourite = r.value("favorite", false);
  const std::string id = r.value("id", std::string());
  for (nlohmann::json& row : list.rows) {
    // The type is checked first because get_ref throws on a value that is not a string.
    if (row.is_object() && row.contains("id") && row["id"].is_string() && row["id"].get_ref<const std::string&>() == id)
      row["isFavorite"] = favourite;
  }
  ++list.rows_version;
  return FavouriteToast{false, favourite ? "Naprava je dodana med priljubljene."
                                         : "Naprava je odstranjena iz priljubljenih."};
}

// Starts before it takes, so a reply that leaves the list stale leads to a new fetch on the next
// call.
void keep_device_list_loaded(kit::Ui& ui, DeviceListState& list, const api::Client& client) {
  if (const Status started = start_device_list_fetch(list, ui.renderer.window, client); !started)
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
  if (std::optional<std::string> error = take_device_list_reply(list, ListTaker::Frame)) kit::toast(ui, kit::ToastKind::Error, *error);
}

void show_favourite_reply(kit::Ui& ui, DeviceListState& list) {
  if (std::optional<FavouriteToast> t = take_favourite_reply(list))
    kit::toast(ui, t->error ? kit::ToastKind::Error : kit::ToastKind::Success, t->text);
}

}  // namespace vv::fleet
