// The page dispatch: the banner of the current page, then its body by sidebar
// position and label, then the page's requests. Each body has its own drawer;
// the ones whose pages are not built here yet draw the placeholder.
#include "shell/page_dispatch.h"

#include <array>
#include <cmath>
#include <utility>

#include "base/panic.h"
#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/table.h"
#include "kit/widgets.h"
#include "pages/action_run.h"
#include "pages/device_edit.h"
#include "shell/device_open.h"
#include "records/device_records.h"
#include "fleet/fleet_pages.h"
#include "pages/list_loading.h"
#include "pages/nav_rules.h"
#include "shell/placeholder_page.h"
#include "admin/settings_flow.h"
#include "admin/tessol_page.h"
#include "installations/installations_page.h"
#include "network/network_page.h"
#include "pages/page_engine.h"
#include "shell/page_hooks.h"
#include "shell/periphery_flows.h"

namespace vv::shell {
namespace {

// Also the top of the banner card itself, when there is one.
constexpr float header_top = 110;  // the page body without a banner
constexpr float content_inset = 24;
// Line height used only to turn a measured text height into a number of lines; banner_height then
// allows 16 for each line.
constexpr float banner_line = 17;

struct Banner {
  std::string_view label;
  std::string_view text;
};

// Shared by three sidebar labels in the table below, so an edit here changes all three banners.
constexpr std::string_view account_banner =
    "Vaš račun (geslo, dvostopenjska prijava), jezik, ta računalnik in nastavitve strežnika. Spremembe strežnika "
    "vplivajo na vse naprave, zato jih je treba potrditi.";
constexpr std::string_view people_banner =
    "Tehniki in skrbniki z dostopom do konzole, njihove vloge (kaj smejo) in API ključi za integracije.";

// Labels are compared byte for byte with the sidebar's, so renaming an entry there without
// renaming it here loses its banner without any error. A new row also needs the array size raised.
constexpr std::array<Banner, 17> banners{{
    {"Poveži",
     "Poveži se na računalnik stranke z enim klikom. Vpišite ime, ID ali stranko in pritisnite Enter. Tukaj "
     "odobrite tudi nove računalnike – dokler jih ne odobrite, se nanje nihče ne more povezati."},
    {"Naprave",
     "Vsi računalniki strank. Zelena pika pomeni, da program na računalniku teče in je na zvezi s strežnikom – ne "
     "da je nekdo povezan. Dvoklik odpre podrobnosti, izbira več vrstic omogoči skupinska dejanja."},
    {"Seje",
     "Oddaljene seje: kdo je bil kdaj povezan na kateri računalnik. Aktivne seje so dejansko odprte povezave; "
     "zapuščene se po nastavljenem času zaprejo same."},
    {"Servis",
     "Naprave, ki jih stranke prinesejo v popravilo: prevzem, stanje, ponudba in predaja. Fotografije in postavke "
     "ponudbe urejate v spletnem skrbniku (tudi s telefonom); stranka ponudbo odobri v svojem portalu."},
    {"Nadzor",
     "Računalniki, ki potrebujejo pozornost (poln disk, pomnilnik, čakajoč ponovni zagon, brez povezave)."},
    {"Stranke",
     "Stranke in njihovi kontakti. Stranke se ob namestitvi programa dodajo same (ime in e-pošta iz namestitve). "
     "Stranke z dodeljenimi računalniki ne morete izbrisati – najprej jih prestavite ali odstranite."},
    {"Skupine",
     "Skupine povezujejo računalnike (npr. »Pisarna«, »Blagajne«), da lahko dejanja in posodobitve pošljete vsem "
     "naenkrat."},
    {"Pregled",
     "Pregled stanja: koliko računalnikov je na zvezi, ali strežnik, oddaljeni zaslon in varnostne kopije "
     "delujejo, in kaj se je nazadnje zgodilo."},
    {"Datoteke",
     "Prenosi datotek z vseh računalnikov. Datoteke izberete in prenesete na strani računalnika (zavihek "
     "Datoteke); vsaka je preverjena s kontrolno vsoto."},
    {"Uporabniki", people_banner},
    {"Varnost in vloge", people_banner},
    {"Nastavitve", account_banner},
    {"Avtomatizacija", account_banner},
    {"Obvestila po e-pošti", account_banner},
    {"Varnostne kopije",
     "Varnostne kopije baze strežnika (šifrirane, na dveh lokacijah). Kopija velja za dobro šele, ko jo "
     "preverjanje uspešno obnovi."},
    {"Revizijski dnevnik",
     "Revizijski dnevnik: vsaka prijava, povezava in sprememba z imenom, časom in IP naslovom. Zapisov ni mogoče "
     "neopazno spremeniti."},
    {"Izdaje in posodobitve",
     "Nove različice programa za stranke in konzole. Paket mora biti podpisan z vašim ključem; računalniki ga "
     "preverijo in se ob težavi sami vrnejo na prejšnjo različico."},
}};

// The index must lie within nav_table; it is not checked here.
std::string_view current_label(const ShellState& s) { return pages::nav_table[s.nav_index].label; }

// True while something lies over the page. The palette counts as open as soon as its query exists,
// even when that is still an empty string. The camera page depends on this, because its window
// would otherwise cover the overlay.
bool overlay_open(const ShellState& s) {
  return !pages::is_idle(s.dialog.current) || s.palette.query || s.view_name_edit || s.notifications_open;
}

// A page of its own drawn inside the page area's margins.
gfx::Rect inset_body(const gfx::Rect& body) {
  // Left, right and bottom get the margin; the top does not, because the body already starts below
  // the header. A body 1000 wide leaves 952, and a very narrow one gives 0 instead of a negative
  // width.
  return {body.x + content_inset, body.y, std::max(body.w - 2 * content_inset, 0.0f),
          std::max(body.h - content_inset, 0.0f)};
}

// Points into the shell state, so it holds only until device_record is reset or replaced; null
// when no record is loaded.
const nlohmann::json* open_record(const ShellState& s) { return s.device_record ? &*s.device_record : nullptr; }

// Steps 4 and 5: the slot keeps a state built for the same descriptor and label.
ShownPage* table_page_state(ShellState& s, std::string_view label) {
  // An unknown label gives null and leaves the slot as it was; the caller clears it.
  const std::optional<pages::PageChoice> choice = pages::page_for_nav_label(label);
  if (!choice) return nullptr;
  // The label is compared as well as the descriptor, since two labels may lead to the same
  // descriptor with different starting tabs. The tab is set only when the state is built, so one
  // chosen later by the user survives the following frames.
  if (!s.device_page || s.device_page->page != choice->page || s.device_page->nav_label != label) {
    ShownPage state = new_shown_page(*choice->page);
    state.nav_label = std::string(label);
    state.selected_tab = choice->tab;
    s.device_page = std::move(state);
  }
  return &*s.device_page;
}

void draw_table_page(ShellState& s, kit::Ui& ui, const gfx::Rect& body, std::string_view label) {
  ShownPage* state = table_page_state(s, label);
  if (!state) {
    // Without this the state of the page shown before would stay in the slot, and
    // reload_shown_page and take_page_requests would go on working with it.
    s.device_page.reset();
    draw_placeholder_page(ui, body, label);
    return;
  }
  // What the user asks for during drawing is only noted in page_requests; take_page_requests
  // carries out the action afterwards, when no drawer is using the page state any more.
  draw_page(ui, *state, s.client, body, s.page_requests.action, s.page_requests.connect, open_record(s));
}

}  // namespace

// An empty result means no banner, which draw_page_header takes as its sign to draw nothing. The
// view refers to string literals, so it never dangles.
std::string_view banner_text(std::string_view label) {
  for (const Banner& b : banners)
    if (b.label == label) return b.text;
  return {};
}

// One line gives 36, three lines give 68.
float banner_height(std::size_t lines) { return 16.0f * static_cast<float>(lines) + 20.0f; }

// The first two entries go by position and their labels are not looked at; the rest go by label
// and may move within the sidebar. A label not named here becomes a table page, which falls back
// to the placeholder if no descriptor exists for it.
PageBody page_body(std::size_t nav_index, std::string_view label) {
  if (nav_index == 0) return PageBody::Home;
  if (nav_index == 1) return PageBody::DeviceList;
  if (label == "Pregled") return PageBody::Dashboard;
  if (label == "Namestitve") return PageBody::Installations;
  if (label == pages::receiver_label) return PageBody::Receiver;
  if (label == "Kamere") return PageBody::Camera;
  if (label == "Omrežje") return PageBody::Network;
  return PageBody::Table;
}

// An open device page covers the list even while the list's sidebar entry is selected, matching
// the order in draw_page_body.
bool device_list_drawn(std::size_t nav_index, std::string_view label, bool device_page_open) {
  return !device_page_open && page_body(nav_index, label) == PageBody::DeviceList;
}

// What remains right of the sidebar and below the top 40: in a window 1380 wide, a sidebar of 240
// leaves 1140. Both sizes stop at 0 in a tiny window.
gfx::Rect page_area(const ShellState& s, const kit::Ui& ui) {
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  const float side = pages::sidebar_width(s.user_settings->sidebar_width, w);
  return gfx::Rect{side, 40, std::max(w - side, 0.0f), std::max(h - 40, 0.0f)};
}

// Returns where the page body starts, the value draw_page_body expects as body_top.
float draw_page_header(ShellState& s, kit::Ui& ui) {
  // An open device page has no banner, whatever the sidebar entry under it would show.
  const bool device_open = s.device_page && s.device_page->device_id;
  const std::string_view text = device_open ? std::string_view() : banner_text(current_label(s));
  if (text.empty()) return header_top;
  const gfx::Rect area = page_area(s, ui);
  const float x = area.x + content_inset, w = std::max(area.w - 2 * content_inset, 0.0f);
  const gfx::TextStyle style{12.5f, 400, 0};
  gfx::Renderer& r = ui.renderer;
  // The laid-out paragraph is kept, so its height costs no new layout frame after frame.
  const float measured = gfx::paragraph_height(r, text, style, std::max(w - 70, 1.0f), 0);
  // A measurement of 0 or less is treated as one line, so the card keeps a usable height.
  const float text_height = measured > 0 ? measured : banner_line;
  // Rounded up: a text 34 high is 2 lines, the card 52 and the body starts at 174; at 35 it is
  // already 3 lines.
  const auto lines = static_cast<std::size_t>(std::max(1.0f, std::ceil(text_height / banner_line)));
  const float height = banner_height(lines);
  const gfx::Rect card{x, header_top, w, height};
  kit::panel(ui, card, 14);
  gfx::draw_text(r, "\xEE\xA5\x86", {x + 15, 119, 18, 18}, gfx::TextStyle{16, 400, 2}, ui.palette.accent_text,
                 gfx::align_center);  // U+E946
  // Style and width must equal those of the measurement above, or the text would wrap differently
  // from the height the card was given.
  gfx::draw_paragraph(r, text, x + 41, 118, std::max(w - 70, 1.0f), style, ui.palette.text_muted, 0);
  return header_top + height + 12;
}

// Draws exactly one body. An open device page wins and returns early; otherwise the sidebar entry
// decides. Drawers report wishes through page_requests instead of changing the page under
// themselves.
void draw_page_body(ShellState& s, kit::Ui& ui, float body_top, Clock::time_point) {
  // Every other page hides the camera window; the camera page shows it again.
  if ((s.device_page && s.device_page->device_id) || page_body(s.nav_index, current_label(s)) != PageBody::Camera)
    admin::hide_tessol_window(s.tessol_page.host);
  const gfx::Rect area = page_area(s, ui);
  const gfx::Rect body{area.x, body_top, area.w, std::max(kit::window_height_dips(ui) - body_top, 0.0f)};
  PageRequests& out = s.page_requests;
  // The device page first, whatever sidebar entry is selected.
  if (s.device_page && s.device_page->device_id) {
    // The open "Več ▾" menu takes this frame's input; the page under it gets none.
    std::optional<kit::FrameInput> held;
    // Decided before the page is drawn: a menu that this frame's click opens finds nothing held,
    // so the same click cannot also choose an item in it.
    if (s.device_page->device_menu) held = std::exchange(ui.input, kit::FrameInput{});
    s.device_page->device.views = &s.device_views;  // a reloaded page state comes without it
    draw_page(ui, *s.device_page, s.client, body, out.action, out.connect, open_record(s));
    if (held) {
      // Has to come before popup_menu, which would otherwise see the empty input the page was
      // given.
      ui.input = std::move(*held);
      // Item n is the n-th record of the menu's actions; it runs like any chosen action, without a row.
      const std::uint32_t chosen = kit::popup_menu(ui, s.device_page->device_menu);
      // Items count from 1, so a result of 3 is the record at index 2. A 0, a number past the end
      // or a separator does nothing.
      if (chosen >= 1 && chosen <= pages::device_menu_actions.size() && pages::device_menu_actions[chosen - 1].label != "SEP")
        out.action = pages::RequestedAction{&pages::device_menu_actions[chosen - 1], std::nullopt};
    } else if (s.device_page->device_menu) {
      ui.repaint = true;  // opened by this frame's click: shown from the next frame, which takes the input
    }
    // Leaving waits until draw_page has returned, because resetting the slot destroys the state it
    // draws from. The record goes too, or open_record would hand it to the next page.
    if (std::exchange(s.device_page->leave_device, false)) {
      s.device_page.reset();
      s.device_record.reset();
    }
    // Also taken after leaving, so the sidebar's own page first appears in the next frame.
    return;
  }
  VV_ASSERT(s.nav_index < pages::nav_table.size(), "sidebar index");
  const std::string_view label = current_label(s);
  switch (page_body(s.nav_index, label)) {
    case PageBody::Home:
      fleet::draw_home(ui, s.device_list, s.client, s.display_name, s.home_search, body, out.connect, out.open_device);
      return;
    case PageBody::DeviceList:
      fleet::draw_device_list(ui, s.device_list, s.client, body, out.connect, out.open_device);
      return;
    case PageBody::Dashboard: {
      // Takes the place of the summary while there is none, so the dashboard can be drawn from the
      // start.
      static const nlohmann::json no_summary = nlohmann::json::object();
      fleet::draw_dashboard(ui, s.dashboard_view, s.dashboard ? *s.dashboard : no_summary, s.device_list.rows, s.alerts,
                     s.jobs, body, out.connect, out.open_device);
      return;
    }
    case PageBody::Camera:
      // The camera window lies over the page: hidden, and not placed again, under the overlays.
      if (overlay_open(s)) admin::hide_tessol_window(s.tessol_page.host);
      admin::draw_tessol_page(ui, s.tessol_page, s.client, s.window, body, !overlay_open(s));
      return;
    case PageBody::Receiver: {
      const RavikPanel& p = s.ravik_panel;
      // The package is filled in only when a hash is known; the expected size is passed along with
      // it and never alone.
      ravik::CardInput in{p.offered, std::nullopt};
      if (p.expected_sha256) in.package = ravik::ExpectedPackage{*p.expected_sha256, p.expected_size};
      ravik::draw_receiver_card(s.ravik_panel.receiver, ui, s.client, s.window, in, body);
      return;
    }
    case PageBody::Installations:
      // The flag is consumed only when this page is drawn, so a reload that falls due on another
      // page waits until the user comes here.
      if (std::exchange(s.installations_reload_due, false)) s.installations_page.reload = true;
      installations::draw_installations_page(s.installations_page, ui, inset_body(body), s.client,
                                             s.realtime && s.realtime->status.load() == 1);
      return;
    case PageBody::Network:
      network::draw_network_page(ui, body, s.network_page, s.client, s.window, s.network_request, *s.user_settings);
      return;
    case PageBody::Table:
      draw_table_page(s, ui, body, label);
      return;
  }
}

// Each request is taken out as it is read, so it runs at most once. The order matters: opening a
// device comes before the action, whose context is then read from the page that is now in the
// slot.
void take_page_requests(ShellState& s, kit::Ui& ui) {
  // Only ever sets the shell's flag; an earlier request not yet handled is kept.
  if (std::exchange(s.device_list.add_computer_requested, false)) s.add_computer_requested = true;
  // The device list's "Uredi": the form "Uredi …" with the listed row's answers, only into an idle slot.
  if (std::exchange(s.device_list.edit_requested, false) && pages::is_idle(s.dialog.current)) {
    // The request is already cleared at this point, so a press made while a dialog is open, or
    // without a row to edit, is dropped and does not come back later.
    const fleet::DeviceListState& list = s.device_list;
    if (const nlohmann::json* row = pages::device_list_edit_row(list.rows, list.selected_ids, list.current_row_id)) {
      // Must outlive the call below, because the page context holds only a pointer to it.
      const nlohmann::json record = pages::record_of_list_row(*row);
      const pages::ActionPageContext page{records::device_text(*row, "id"), &record};
      (void)pages::run_requested_action(ui, s.dialog, pages::DialogContext{s.client, s.window, {}},
                                 pages::RequestedAction{&pages::device_edit_actions[0], pages::open_device_edit_form(record)}, page);
    }
  }
  // A later press replaces a decision not shown yet; realtime_step shows it once the dialog slot is idle.
  if (std::optional<fleet::NewDeviceDecision> decision = std::exchange(s.dashboard_view.decision, std::nullopt)) {
    s.new_device_decision = std::move(decision);
    ui.repaint = true;
  }
  if (std::optional<fleet::OpenDeviceRequest> open = std::exchange(s.page_requests.open_device, std::nullopt))
    open_device_page(s, *open);
  if (std::optional<pages::RequestedAction> action = std::exchange(s.page_requests.action, std::nullopt)) {
    // Without an open device the action gets no id, and without a loaded record a null pointer.
    // Some actions answer with a device to open, which then takes over the page.
    const pages::ActionPageContext page{s.device_page ? s.device_page->device_id : std::nullopt, open_record(s)};
    if (std::optional<pages::OpenDevice> open =
            pages::run_requested_action(ui, s.dialog, pages::DialogContext{s.client, s.window, {}}, *action, page))
      open_device_page(s, fleet::OpenDeviceRequest{open->id, open->name, false});
  }
  // Two-step enrolment asked for while another dialog is open is dropped, not queued.
  if (s.device_page && std::exchange(s.device_page->admin.mfa_setup_request, false) && pages::is_idle(s.dialog.current) &&
      s.dialog.waiting.empty())
    start_mfa_enrolment(ui, s.dialog, s.client, s.window);
  // A server settings section replaces nothing: its fetch waits in the slot's queue.
  if (s.device_page)
    if (std::optional<admin::SettingsSectionRequest> section = std::exchange(s.device_page->admin.settings_section, std::nullopt))
      admin::start_settings_section(ui, s.dialog, s.client, s.window, std::move(*section));
}

// Does nothing when the slot is empty or has no descriptor. The new state is made from the old one
// before replacing it, and lacks the link to the device views, which draw_page_body sets again
// before drawing a device.
void reload_shown_page(ShellState& s, kit::Ui& ui) {
  if (!s.device_page || !s.device_page->page) return;
  s.device_page = reloaded_shown_page(*s.device_page);
  ui.repaint = true;
}

}  // namespace vv::shell
