/*
 * Fills the window state at the start and holds small rules that the frame applies to it:
 * captions, the unread count, the backdrop and the receiver's status. The rules work on their
 * arguments alone and answer malformed JSON with an empty or zero result. The receiver's status is
 * the one with memory, because RavikPanel carries its started flag from one reply to the next.
 */
#include "shell/shell_state.h"

#include "base/json_fields.h"
#include "hooks/test_hooks.h"
#include "pages/page_table.h"

#include <array>
#include <utility>

namespace vv::shell {
namespace {

bool is_hex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

}  // namespace

std::string first_role_caption(const nlohmann::json& user) {
  const nlohmann::json* roles = json_field_array(user, "roles");
  if (!roles || roles->empty() || !roles->front().is_string()) return {};
  return std::string(pages::role_caption(roles->front().get_ref<const std::string&>()));
}

std::string host_of_base(std::string_view base) {
  while (base.starts_with("https://")) base.remove_prefix(8);
  while (base.starts_with("http://")) base.remove_prefix(7);
  // Without a colon, find gives npos and the whole rest is kept; "host:8443" becomes "host".
  return std::string(base.substr(0, base.find(':')));
}

bool backdrop_on(std::optional<std::uint32_t> build, std::optional<std::string> no_mica) {
  // An unknown build counts as too old.
  if (!build || *build < 22621) return false;
  return !(no_mica && *no_mica == "1");
}

std::size_t count_unread(const nlohmann::json& notifications) {
  std::size_t n = 0;
  if (!notifications.is_array()) return 0;
  for (const auto& item : notifications) {
    if (!item.is_object()) continue;
    const auto read = item.find("read");
    // An entry whose "read" is missing or not a boolean is not counted.
    if (read != item.end() && read->is_boolean() && !read->get<bool>()) ++n;
  }
  return n;
}

bool apply_receiver_status(RavikPanel& panel, const api::ApiResult& reply) {
  if (!reply) {
    panel.offered = false;
    panel.expected_sha256.reset();
    // Only a refused sign-in or permission clears started, so a later good reply starts the
    // receiver again. Other failures keep it, and a receiver already started is not started twice.
    if (reply.error().status == 401 || reply.error().status == 403) panel.started = false;
    return false;
  }
  const nlohmann::json& r = reply.value();
  // A reply without a "server" text means that nothing is offered, and it also rearms the start.
  if (!json_field_string(r, "server")) {
    panel.offered = false;
    panel.expected_sha256.reset();
    panel.started = false;
    return false;
  }
  panel.offered = true;
  // Each reply says anew what is offered: a package an earlier reply named is forgotten.
  panel.expected_sha256.reset();
  const nlohmann::json* receiver = json_field(r, "receiver");
  const std::string* sha = receiver ? json_field_string(*receiver, "sha256") : nullptr;
  // The panel stays offered here, but without a hash; started is left alone.
  if (!sha || !is_hex64(*sha)) return false;
  // A negative, fractional or missing size leaves the hash absent.
  const std::optional<std::uint64_t> size = json_field_unsigned(*receiver, "size");
  if (!size) return false;
  std::string hash = *sha;
  // is_hex64 accepts both cases, while expected_sha256 promises lower case.
  for (char& c : hash)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  panel.expected_sha256 = std::move(hash);
  panel.expected_size = *size;
  // Later replies still refresh the hash and size above, but only the first usable one asks for a
  // start.
  if (panel.started) return false;
  panel.started = true;
  return true;
}

std::vector<std::string> default_collapsed_sections() {
  return {"VARNOST IN KOPIJE", "PROGRAMI IN ORODJA", "OMREŽJE", "NAMESTITEV IN IZDAJE"};
}

fleet::ConnectFrame connect_frame(ShellState& s) {
  // Without settings, quality 100 and 60 frames per second are used.
  return fleet::ConnectFrame{s.client, s.window, s.user_settings ? s.user_settings->quality : 100,
                             s.user_settings ? s.user_settings->fps : 60, s.dialog, s.pending_error};
}

void init_shell_state(ShellState& s, api::Client client, settings::Settings& settings, Clock::time_point now) {
  s.user = api::current_user(client);
  if (s.user.is_object() && s.user.contains("displayName") && s.user["displayName"].is_string())
    s.display_name = s.user["displayName"].get<std::string>();
  if (s.user.is_object() && s.user.contains("username") && s.user["username"].is_string())
    s.user_name = s.user["username"].get<std::string>();
  s.role_caption = first_role_caption(s.user);
  // Must come before the move below, which gives the client away.
  s.server_host = host_of_base(client->base);
  s.client = std::move(client);
  // Only the address is kept, so the settings must outlive the state.
  s.user_settings = &settings;
  // A stored empty list means that everything is unfolded; the defaults apply only when nothing
  // was stored.
  s.folded_sections = settings.folded ? *settings.folded : default_collapsed_sections();
  s.device_list.table_state.user_widths.assign(settings.device_columns.begin(), settings.device_columns.end());
  s.page_shown_at = now;
  s.device_list_refreshed_at = now;
  s.update = new_update_prompt(now);
  s.realtime = std::make_shared<RealtimeState>();
  if (hooks::test_hooks()->test_palette) s.palette.query = std::string();
}

}  // namespace vv::shell
