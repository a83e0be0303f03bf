/*
 * Carries one scripted connection attempt across several frames. Each step first polls the reply
 * slot: an answer becomes a session window or an error toast. Without one, it looks for a matching
 * row in the loaded device list and starts the request in the background. The device id and name
 * are stored at that moment, because the reply arrives in a later frame and is reported with them.
 */
#include "shell/test_connect.h"

#include "base/files.h"
#include "base/utf.h"
#include "kit/toasts.h"
#include "remote/session_open.h"
#include "remote/session_registry.h"

namespace vv::shell {
namespace {

std::string text_of(const nlohmann::json& row, const char* key) {
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Folds only A to Z; other bytes, such as those of UTF-8 letters, must match exactly.
bool same_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

TestConnect read_test_connect() {
  TestConnect t;
  bool present = false;
  const std::wstring v = files::env(L"KX_TEST_CONNECT", &present);
  if (present) t.host = narrow(v);
  return t;
}

std::optional<std::size_t> test_connect_row(const DeviceRows& rows, const std::string& host) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].is_object()) continue;
    // With "*" no name is compared, so the first row that is an object decides.
    if (host != "*" && !same_ascii_case(text_of(rows[i], "hostname"), host)) continue;
    if (text_of(rows[i], "state") == "Online") return i;
    return std::nullopt;  // the first match decides; it may come on line later
  }
  return std::nullopt;
}

void test_connect_step(TestConnect& t, const DeviceListState& list, const api::Client& client, HWND window,
                       const settings::Settings* user_settings, kit::Ui& ui) {
  // Polled before the `spent` test below, since `spent` is already true when the reply comes.
  if (std::optional<api::ApiResult> reply = t.reply.poll()) {
    if (!*reply) {
      kit::toast(ui, kit::ToastKind::Error, "Povezava na " + t.device_name + " ni mogoča: " + reply->error().message);
      return;
    }
    const std::int64_t quality = user_settings ? user_settings->quality : 100;
    const std::int64_t fps = user_settings ? user_settings->fps : 60;
    remote::open_session_window(client, std::move(*reply).value(), t.device_name, t.device_id, quality, fps,
                                remote::signin_generation());
    return;
  }
  if (!t.host || t.spent || !list.loaded || list.rows.empty()) return;
  const std::optional<std::size_t> row = test_connect_row(list.rows, *t.host);
  if (!row) return;
  // Set before the request starts, so a failed start shows its toast once and is not retried in
  // the next frame.
  t.spent = true;
  t.device_id = text_of(list.rows[*row], "id");
  t.device_name = text_of(list.rows[*row], "displayName");
  kit::toast(ui, kit::ToastKind::Info, "Vzpostavljam povezavo z napravo " + t.device_name + " …");
  // The lambda holds its own copies of the client and id, so it needs nothing from this call's
  // stack.
  const Status started = start_into(t.reply, window, [client, id = t.device_id] { return remote::request_connect(client, id); });
  if (!started) kit::toast(ui, kit::ToastKind::Error, started.error().message);
}

}  // namespace vv::shell
