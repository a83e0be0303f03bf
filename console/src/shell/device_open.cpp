/*
 * Opens the page of one device and keeps its record current. Opening or refreshing starts a fetch
 * on a worker into one reply slot, and a later call takes the reply, stores the record and updates
 * the title. Opening clears the old record, while refreshing leaves it in place. A failed start
 * goes to the shell's pending error, a failed fetch to a toast.
 */
#include "shell/device_open.h"

#include "base/utf.h"
#include "device/page_state.h"
#include "device/view_cache.h"
#include "kit/toasts.h"
#include "settings/settings.h"
#include "records/device_records.h"
#include "pages/page_table.h"
#include "pages/request_workers.h"

namespace vv::shell {

// The pointer refers into the given rows and is good only as long as they are not changed.
const nlohmann::json* find_device_row(const fleet::DeviceRows& rows, std::string_view name) {
  if (rows.empty()) return nullptr;
  for (const nlohmann::json& row : rows)
    if (equal_ascii_case(records::device_text(row, "displayName"), name)) return &row;
  return &rows.front();
}

std::size_t remembered_device_tab(const std::optional<std::string>& stored) {
  if (!stored) return 0;
  return device::device_tab_index(*stored).value_or(0);
}

namespace {

// A new slot drops the receiver of an earlier fetch, so only the latest record lands.
void fetch_device_record(ShellState& s, const std::string& id) {
  s.device_details_reply.drop();
  const Status started = start_request(s.device_details_reply, s.window, [client = s.client, id]() mutable {
    return pages::fetch_device_thread(std::move(client), std::move(id));
  });
  if (!started) s.pending_error = started.error().message;
}

}  // namespace

void open_device_page(ShellState& s, const fleet::OpenDeviceRequest& request) {
  const pages::PageDescriptor* page = pages::find_page("device");
  if (!page) return;
  ShownPage state = new_shown_page(*page);
  state.device_id = request.id;
  state.device_title = request.label;
  // A device last seen on its checks tab within 8 hours comes back there; else the tab last chosen.
  const std::optional<std::size_t> checks =
      device::remembered_checks_tab(s.device_views, request.id, std::chrono::steady_clock::now());
  // An explicit wish for files wins over the remembered checks tab, which in turn wins over the
  // stored tab.
  state.device_tab = request.files ? device::files_tab
                     : checks      ? *checks
                                   : remembered_device_tab(settings::load_device_tab());
  s.device_page = std::move(state);
  s.device_record.reset();
  fetch_device_record(s, request.id);
}

void refresh_device_record(ShellState& s) {
  if (!s.device_page || !s.device_page->device_id) return;
  fetch_device_record(s, *s.device_page->device_id);
  s.device_page->record_refreshing = true;
}

void take_device_record(ShellState& s, kit::Ui& ui) {
  std::optional<api::ApiResult> reply = s.device_details_reply.take();
  if (!reply) return;
  // Cleared before the reply is examined, so a failed fetch ends the refreshing state too, and the
  // record already held stays.
  if (s.device_page) s.device_page->record_refreshing = false;
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, "Podrobnosti naprave: " + reply->error().message);
    return;
  }
  s.device_record = std::move(*reply).value();
  // A renamed device shows its new name.
  const nlohmann::json& summary = s.device_record->is_object() ? s.device_record->value("summary", nlohmann::json())
                                                                 : nlohmann::json();
  // An empty name, as from a record without a summary, keeps the title the page already has.
  const std::string name = records::device_text(summary, "displayName");
  if (s.device_page && s.device_page->device_id && !name.empty()) s.device_page->device_title = name;
}

}  // namespace vv::shell
