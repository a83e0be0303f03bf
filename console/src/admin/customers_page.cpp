// The customers page's search and its side column. The column follows the
// list's selection every frame; each change of the chosen customer asks for
// its contacts and devices once, dropping what was still under way for the
// one before.
#include "admin/customers_page.h"

#include <algorithm>
#include <utility>

#include "api/request_path.h"
#include "base/json_fields.h"
#include "gfx/text.h"
#include "kit/widgets.h"
#include "pages/list_loading.h"
#include "present/device_state.h"
#include "present/white_space.h"
#include "records/user.h"

namespace vv::admin {
namespace {

using json = nlohmann::json;

// Shared with the other list pages, so the search field and the card lines follow their text
// style.
constexpr gfx::TextStyle body_text = pages::page_body_text;
constexpr gfx::TextStyle card_title{15, 600, 0};
constexpr float side_w = 427;

// Runs on the worker. An id that id_path rejects comes back as an error result without any request
// being sent, and take_replies treats it like a refused request.
api::ApiResult get_for_customer(api::Client client, std::string_view pattern, std::string id) {
  const Result<std::string> path = api::id_path(pattern, id);
  if (!path) return path.error();
  return api::request(client, "GET", path.value());
}

api::ApiResult fetch_customer_contacts_thread(api::Client client, std::string id) {
  return get_for_customer(std::move(client), "/api/customers/{id}/contacts", std::move(id));
}

api::ApiResult fetch_customer_devices_thread(api::Client client, std::string id) {
  return get_for_customer(std::move(client), "/api/devices?customerId={id}&pageSize=500", std::move(id));
}

// The detail is tested trimmed but appended as it came: "Ana" with "  " stays "Ana", while "Ana"
// with "doma" becomes "Ana · doma".
std::string with_detail(std::string first, std::string_view detail) {
  if (present::trim_white(detail).empty()) return first;
  return first + " \u00B7 " + std::string(detail);
}

// The chosen customer: the selected row's "id" while the list is loaded.
std::string wanted_customer(const pages::PageState& s) {
  // An empty result stands for nobody chosen; it also covers a list that is missing or not loaded,
  // so selected_row is asked only when there is a list.
  if (!s.tab_lists.empty() && s.tab_lists[0])
    if (const json* row = pages::selected_row(s, 0)) return json_field_text(*row, "id");
  return {};
}

void follow_selection(pages::PageFrame& f, CustomerSideState& c) {
  const std::string wanted = wanted_customer(f.s);
  if (wanted == c.shown_customer) return;
  // Stored before the requests start, so one that fails to start or is refused is not repeated on
  // every frame. It is asked for again only after the selection has changed.
  c.shown_customer = wanted;
  // Emptied at once, so the new customer never appears beside the former one's lines while the
  // replies are awaited.
  c.customer_contacts.clear();
  c.customer_devices.clear();
  c.contacts_fetch.drop();
  c.customer_devices_fetch.drop();
  if (wanted.empty()) return;
  // Each worker gets its own copy of the client and the id, so nothing it uses depends on this
  // frame.
  const HWND window = f.ui.renderer.window;
  (void)start_request(c.contacts_fetch, window, [client = f.client, wanted]() mutable {
    return fetch_customer_contacts_thread(std::move(client), wanted);
  });
  (void)start_request(c.customer_devices_fetch, window, [client = f.client, wanted]() mutable {
    return fetch_customer_devices_thread(std::move(client), wanted);
  });
}

// A failed request changes nothing: its card stays empty.
void take_replies(CustomerSideState& c) {
  if (std::optional<api::ApiResult> reply = c.contacts_fetch.take())
    if (*reply) {
      const json& v = reply->value();
      // The shape is checked first because converting a JSON value that is no array to a vector
      // throws.
      c.customer_contacts = v.is_array() ? v.get<std::vector<json>>() : std::vector<json>{};
    }
  if (std::optional<api::ApiResult> reply = c.customer_devices_fetch.take())
    if (*reply) c.customer_devices = customer_devices_of(reply->value());
}

// One card of the side column; returns its bottom.
float draw_side_card(kit::Ui& ui, float x, float y, float h, std::string_view title, const std::vector<json>& items,
                     float first_line, std::string (*line)(const json&)) {
  kit::panel(ui, {x, y, side_w, h}, 14);
  gfx::draw_text(ui.renderer, title, {x + 20, y + 16, 200, 24}, card_title, ui.palette.text, gfx::align_left);
  // first_line is the distance from the card's top to its first line; later lines follow 26 apart.
  float row = y + first_line;
  for (const json& item : items) {
    gfx::draw_text(ui.renderer, line(item), {x + 20, row, 380, 22}, body_text, ui.palette.text_muted, gfx::align_left);
    row += 26;
  }
  return y + h;
}

// follow_selection has to run before take_replies: a change of customer then drops the old
// requests before their replies could be taken as the new customer's.
float draw_customers_body(pages::PageFrame& f, CustomerSideState& c, float top) {
  kit::Ui& ui = f.ui;
  // The field edits a copy, so comparing it with the stored text shows a change. Enter fetches
  // again even when the text is the same.
  std::string text = f.s.search_text;
  const bool enter = kit::text_input(ui, "cust.search", {f.left, top, 300, 36}, text, "Iskanje \u2026", false, 10, body_text);
  if (enter || text != f.s.search_text) {
    f.s.search_text = std::move(text);
    pages::refetch_first_tab(ui.renderer.window, f.s, f.client);
  }
  const float width = f.right - f.left;
  const float list_top = top + 49;
  const float bottom = std::max(f.area.y + f.area.h, list_top + 80);
  // 443 is the side column's 427 plus a gap of 16. A page 1000 wide gives a list of 557; below 743
  // the list stays at 300.
  const gfx::Rect list{f.left, list_top, std::max(width - 443, 300.0f), bottom - list_top};
  pages::draw_first_list(f, list);

  follow_selection(f, c);
  take_replies(c);
  const float x = f.right - side_w;
  // Three contacts give 26 * 3 + 62 = 140. None or one would give 62 or 88, so the card keeps its
  // minimum of 99, which leaves room for the button.
  const float contacts_h = std::max(26.0f * static_cast<float>(c.customer_contacts.size()) + 62, 99.0f);
  const float contacts_end = draw_side_card(ui, x, list_top, contacts_h, "Kontakti", c.customer_contacts, 56, contact_line);
  const bool may_add = !c.shown_customer.empty() && records::has_permission(f.user, "customers.edit");
  if (kit::styled_button(ui, "cust.addc", {x + side_w - 130, list_top + 17, 110, 32}, "Dodaj kontakt",
                         kit::ButtonStyle::Normal, {12.5f, 600, 0}, may_add))
    if (const json* row = pages::selected_row(f.s, 0)) f.requested = pages::RequestedAction{&pages::add_contact_action, *row};
  // The same rule without a button: no devices give the minimum of 72, one gives 78.
  const float devices_h = std::max(26.0f * static_cast<float>(c.customer_devices.size()) + 52, 72.0f);
  draw_side_card(ui, x, contacts_end + 12, devices_h, "Naprave", c.customer_devices, 46, customer_device_line);
  return bottom;
}

}  // namespace

std::string contact_line(const json& contact) {
  return with_detail(json_field_text(contact, "name"), json_field_text(contact, "email"));
}

std::string customer_device_line(const json& device) {
  return with_detail(json_field_text(device, "displayName"),
                     present::device_state_caption(json_field_text(device, "state"), json_field_text(device, "offlineReason")));
}

std::vector<json> customer_devices_of(const json& reply) {
  if (const json* items = json_field_array(reply, "items")) return items->get<std::vector<json>>();
  if (reply.is_array()) return reply.get<std::vector<json>>();
  return {};
}

// The hook holds a reference to the state, so the state must outlive the hooks returned here.
pages::PageHooks customers_page_hooks(AdminPageState& state) {
  pages::PageHooks h;
  h.list_body = [&state](pages::PageFrame& f, float top) { return draw_customers_body(f, state.customer, top); };
  return h;
}

}  // namespace vv::admin
