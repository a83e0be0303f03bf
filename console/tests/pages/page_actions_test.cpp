// Page actions end to end through the dialog slot against the test server:
// a CSV export into a Downloads folder, a new API key whose secret goes only
// to the clipboard, the console installation on the open device, and the
// users' and roles' edits pressed on the drawn access page.
#include <gtest/gtest.h>

#include "base/files.h"
#include "device/overview_actions.h"
#include "kit/clipboard.h"
#include "kit/widget_window.h"
#include "pages/action_run.h"
#include "shell/page_hooks.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;
using testing_support::test_server;

// Takes page actions from their descriptors to their effects. run_requested_action puts an action
// into slot_, then dialog_step runs once a frame until the slot is idle and nothing waits; the
// callback in each test's DialogContext plays the user, noting or filling the dialogs and
// answering them. press() starts an action directly, while press_on_page() draws a page, selects a
// row and clicks the caption, so the page itself must produce the request. Results are read from
// what the server received, the toasts, the files and the clipboard. The slot and the window are
// shared within a test, so one action has to be finished before the next starts.
class PageActions : public testing_support::UpdateServerTest {
 protected:
  // The base's SetUp comes first, since client_ is used below it. The user gets the whole of
  // permission_names, and the API key test relies on that count too.
  void SetUp() override {
    UpdateServerTest::SetUp();
    ASSERT_TRUE(w_.ok());
    std::lock_guard lock(client_->token_lock);
    client_->user = json{{"permissions", pages::permission_names}};
  }
  // Page-wide actions are searched before the row actions of the given tab, so a label found in
  // both gives the page-wide one. The returned reference points into the page's descriptor, not to
  // a copy.
  const pages::ActionDescriptor& action(std::string_view page, std::size_t tab, std::string_view label) {
    const pages::PageDescriptor* p = page == "access" ? &pages::build_access_page() : pages::find_page(page);
    for (const pages::ActionDescriptor& a : p->actions)
      if (a.label == label) return a;
    for (const pages::ActionDescriptor& a : p->tabs[tab].row_actions)
      if (a.label == label) return a;
    // ADD_FAILURE marks the test as failed but does not leave the function, so some action still
    // has to be returned.
    ADD_FAILURE() << label;
    return p->actions[0];
  }
  void press(const pages::ActionDescriptor& a, const pages::DialogContext& ctx) {
    w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot_, ctx, pages::RequestedAction{&a, std::nullopt}, {}); });
    // Both conditions are needed: an idle slot may still have a question waiting for the next
    // frame. The limit is 500 rounds of 10 ms, about 5 seconds; running into it is not reported
    // here but shows in the checks that follow.
    for (int i = 0; i < 500 && !(pages::is_idle(slot_.current) && slot_.waiting.empty()); ++i) {
      w_.frame([&](kit::Ui& ui) { pages::dialog_step(ui, slot_, ctx); });
      Sleep(10);
    }
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(t.text);
    return out;
  }
  // Draws the page until the shown tab's list is in, selects its first row,
  // clicks the row action captioned `caption` and runs the dialog slot to its end.
  void press_on_page(ShownPage& page, const std::string& caption, const pages::DialogContext& ctx) {
    // draw_page reports a click through these two; they live outside the drawing lambda so that a
    // request outlasts the frame that made it.
    std::optional<pages::RequestedAction> requested;
    std::optional<pages::ConnectRequest> connect;
    // Recording is switched on before the first draw, because the caption is later found by its
    // drawn text.
    w_.ui().renderer.record_on = true;
    const auto draw = [&] {
      w_.frame([&](kit::Ui& ui) { draw_page(ui, page, client_, {0, 0, 1280, 800}, requested, connect, nullptr); });
    };
    draw();
    // The first draw sets off the loading of the list; the page is drawn again until the result
    // has arrived, for at most about 5 seconds.
    for (int i = 0; i < 500 && !page.tab_lists[page.selected_tab]; ++i) {
      Sleep(10);
      draw();
    }
    // Row 0 is selected next, so the list must have at least one row. A failed ASSERT leaves this
    // helper alone, and the calling test carries on.
    ASSERT_TRUE(page.tab_lists[page.selected_tab] && !page.tab_lists[page.selected_tab]->empty());
    page.tab_tables[page.selected_tab].selected = 0;
    // One more frame with the selection in place puts the row actions for it on screen before the
    // click.
    draw();
    ASSERT_TRUE(w_.click_text(caption)) << caption;
    // The click takes effect in the frame after it, where draw_page fills `requested`.
    draw();
    ASSERT_TRUE(requested) << caption;
    w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot_, ctx, *requested, {}); });
    for (int i = 0; i < 500 && !(pages::is_idle(slot_.current) && slot_.waiting.empty()); ++i) {
      w_.frame([&](kit::Ui& ui) { pages::dialog_step(ui, slot_, ctx); });
      Sleep(10);
    }
  }
  // Gives the parsed bodies of the requests with this method and path, in the server's order. An
  // empty body would make the parser throw, so it suits requests that carry JSON.
  static std::vector<json> bodies(const std::string& method, const std::string& path) {
    std::vector<json> out;
    for (const json& r : test_server().control("GET", "/__test/requests"))
      if (r["method"] == method && r["path"] == path) out.push_back(json::parse(r["body"].get<std::string>()));
    return out;
  }
  kit::testing::WidgetWindow w_;
  pages::DialogQueue slot_;
};

TEST_F(PageActions, CsvExportLandsInDownloadsUnderTodaysNameAndNeverOverwrites) {
  const std::wstring home = files::join(root_, L"uporabnik");
  ASSERT_TRUE(files::create_dirs(files::join(home, L"Downloads")));
  // Points the process at a profile inside the test's own folder, so that the export does not land
  // in the real user's Downloads.
  SetEnvironmentVariableW(L"USERPROFILE", home.c_str());
  const pages::DialogContext ctx{client_, w_.hwnd(), [](kit::Ui&, kit::Dialog&) { return kit::dialog_confirmed; }};
  // The file name carries the local date, so the expected name is built from local time as well.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string name = pages::export_file_name("/api/export/sessions", now.wYear, now.wMonth, now.wDay);
  const std::wstring target = files::join(files::join(home, L"Downloads"), widen(name));
  // Takes the name the export would use, which forces it to choose another.
  ASSERT_TRUE(files::write_all(target, "staro"));  // an older export of today stays
  press(action("sessions", 0, "Izvozi CSV"), ctx);
  const auto kept = files::read_all(target);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept.value(), "staro");
  // Cuts the four characters of ".csv" and puts the number before the extension: a name x.csv
  // becomes x (2).csv.
  const std::wstring second = files::join(files::join(home, L"Downloads"), widen(name.substr(0, name.size() - 4) + " (2).csv"));
  const auto bytes = files::read_all(second);
  ASSERT_TRUE(bytes) << "the export beside the older one";
  // Compared byte for byte, so the CRLF line ends and the UTF-8 text must reach the file
  // unchanged.
  EXPECT_EQ(bytes.value(), "startedAt,deviceName\r\n2026-12-13T16:30:00Z,Računalnik 1\r\n");
  // No partial file may stay behind once the export is complete.
  EXPECT_FALSE(files::exists(second + L".part"));
  EXPECT_EQ(toasts().back(), "CSV je shranjen v mapo Prenosi (sessions-LLLLMMDD.csv).");
  // A null value deletes the variable, so later code in this process is not led to this test's
  // folder.
  SetEnvironmentVariableW(L"USERPROFILE", nullptr);
}

TEST_F(PageActions, ANewApiKeysSecretGoesOnlyToTheClipboard) {
  std::vector<std::string> shown;
  const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            // Notes the title and text but not the field values, so a secret found
                            // in `shown` would have been in the visible text.
                            shown.push_back(d.title + "|" + d.text);
                            for (kit::DialogField& f : d.fields)
                              if (f.key == "name") f.value = "CI";
                            return kit::dialog_confirmed;
                          }};
  press(action("access", 2, "Nov API ključ"), ctx);
  const auto sent = test_server().control("GET", "/__test/requests");
  json body;
  for (const auto& r : sent)
    if (r["path"] == "/api/apikeys" && r["method"] == "POST") body = json::parse(r["body"].get<std::string>());
  EXPECT_EQ(body["name"], "CI");
  // The callback fills in the name alone; the 365 days and the full set of permissions are what
  // the form starts with.
  EXPECT_EQ(body["expiresInDays"], 365);
  EXPECT_EQ(body["permissions"].size(), pages::permission_names.size());
  // At least the form and the result dialog must have come up; the last one is the result.
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.back().substr(0, shown.back().find('|')), "API ključ je ustvarjen");
  EXPECT_EQ(shown.back().find("vvk_test_secret"), std::string::npos);
  // The secret must have reached the clipboard by the time the slot is idle, though it is absent
  // from the dialog's text, the log and the toasts.
  EXPECT_EQ(kit::clipboard_get_text(), "vvk_test_secret");
  EXPECT_EQ(events().find("vvk_test_secret"), std::string::npos) << events();
  for (const std::string& t : toasts()) EXPECT_EQ(t.find("vvk_test_secret"), std::string::npos);
}

TEST_F(PageActions, ConsoleInstallNamesTheOpenDeviceAndPostsWithoutABody) {
  const pages::ActionDescriptor* install = nullptr;
  // The action is found by its path across the groups of the overview, so a changed caption does
  // not break the search.
  for (std::span<const pages::ActionDescriptor> group : device::overview_actions)
    for (const pages::ActionDescriptor& a : group)
      if (a.path == "/api/devices/{dev}/commands/console.install") install = &a;
  ASSERT_NE(install, nullptr);
  // The title takes displayName when there is one, then hostname; with no summary at all it stays
  // the action's own caption.
  const struct {
    json device;
    const char* title;
  } cases[] = {
      {json{{"summary", {{"displayName", "PC-Ana"}, {"hostname", "pc-ana"}}}}, "Namesti konzolo na PC-Ana"},
      {json{{"summary", {{"hostname", "pc-ana"}}}}, "Namesti konzolo na pc-ana"},
      {json{{"summary", {{"displayName", ""}}}}, "Namesti konzolo na "},  // an empty name still counts
      {json{{"summary", nullptr}}, "Namesti konzolo …"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Clears the server's list of requests, so that each case can expect exactly one command.
    test_server().control("POST", "/__test/reset", json::object());
    std::vector<std::string> shown;
    const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                              shown.push_back(d.title + "|" + d.text + "|" + d.confirm_label);
                              return kit::dialog_confirmed;
                            }};
    // The id has a space on purpose: it must arrive as dev%201 in the raw path. The context
    // borrows the device by pointer, and `cases` outlives the run.
    const pages::ActionPageContext page{"dev 1", &c.device};
    // Written out instead of calling press(), which passes an empty page context; here the context
    // supplies both {dev} in the path and the name in the title.
    w_.frame([&](kit::Ui& ui) { pages::run_requested_action(ui, slot_, ctx, pages::RequestedAction{install, std::nullopt}, page); });
    for (int i = 0; i < 500 && !(pages::is_idle(slot_.current) && slot_.waiting.empty()); ++i) {
      w_.frame([&](kit::Ui& ui) { pages::dialog_step(ui, slot_, ctx); });
      Sleep(10);
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], std::string(c.title) +
                            "|Namestim podpisano konzolo v trenutno prijavljeni Windows račun? Prijava v konzolo "
                            "poteka z računom tehnika.|Namesti konzolo …");
    std::vector<json> sent;
    // Other requests may be in the list too, so just the commands are picked out.
    for (const json& r : test_server().control("GET", "/__test/requests"))
      if (r["path"].get<std::string>().find("/commands/") != std::string::npos) sent.push_back(r);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["method"], "POST");
    EXPECT_EQ(sent[0]["raw_path"], "/api/devices/dev%201/commands/console.install");
    EXPECT_EQ(sent[0]["body"], "");
    EXPECT_EQ(toasts().back(), "Reriziv je nameščena v meniju Start na izbranem računalniku.");
  }
}

TEST_F(PageActions, EditingAUserOrARoleSendsTheRecordAndListsItsChanges) {
  const json user = {{"id", "usr-1"},           {"username", "ana"},       {"displayName", "Ana"},
                     {"email", "ana@example.com"}, {"roles", {"Technician", "Viewer"}}, {"restrictToCustomers", true},
                     {"mfaEnabled", false}};
  // Scripts a list of one row. The reply is good for three loads, because more than one page is
  // opened on the same list.
  const auto list = [](const char* path, const json& row) {
    test_server().control("POST", "/__test/script",
                          {{"method", "GET"}, {"path", path}, {"body", json::array({row})}, {"times", 3}});
  };
  list("/api/users", user);
  std::vector<std::string> shown;
  std::string new_name;  // typed into "Ime" when not empty
  const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            std::string fields;
                            for (kit::DialogField& f : d.fields) {
                              // Noted before the value is overwritten, so `shown` holds what the
                              // form offered and not what was typed.
                              fields += "|" + f.key + "=" + f.value;
                              if (f.key == "displayName" && !new_name.empty()) f.value = new_name;
                            }
                            shown.push_back(d.title + "|" + d.text + fields);
                            return kit::dialog_confirmed;
                          }};
  {
    // Unchanged: nothing to save, and the form showed the record's values.
    ShownPage page = new_shown_page(pages::build_access_page());
    press_on_page(page, "Uredi", ctx);
    ASSERT_EQ(shown.size(), 1u);
    // The form's text is empty, hence the two bars in a row. The roles are joined with ", " and
    // true appears as 1; username and mfaEnabled are no fields of this form.
    EXPECT_EQ(shown[0], "Uredi Ana|"
                        "|displayName=Ana|email=ana@example.com|roles=Technician, Viewer|restrictToCustomers=1");
    EXPECT_EQ(toasts().back(), "Nič ni spremenjeno.");
    EXPECT_TRUE(bodies("PUT", "/api/users/usr-1").empty());
  }
  {
    shown.clear();
    new_name = "Ana Novak";
    ShownPage page = new_shown_page(pages::build_access_page());
    press_on_page(page, "Uredi", ctx);
    ASSERT_EQ(shown.size(), 2u);
    // Cuts at the second bar, which leaves title and text without any fields; with no second bar
    // the whole string is kept.
    EXPECT_EQ(shown[1].substr(0, shown[1].find('|', shown[1].find('|') + 1)),
              "Ste prepričani?|Tako bo po shranjevanju (Ana):\n\n• Ime: Ana → Ana Novak");
    const std::vector<json> sent = bodies("PUT", "/api/users/usr-1");
    ASSERT_EQ(sent.size(), 1u);
    // The whole set of form fields is sent, not the changed name alone, and the values regain
    // their types: "Technician, Viewer" is an array again and 1 is true. The id is in the path and
    // not in the body.
    EXPECT_EQ(sent[0], (json{{"displayName", "Ana Novak"},
                            {"email", "ana@example.com"},
                            {"roles", {"Technician", "Viewer"}},
                            {"restrictToCustomers", true}}));
  }
  {
    // A built-in role keeps its name: the caption "Tehnik" is only what the column shows.
    list("/api/roles", json{{"id", "role-1"},
                            {"name", "Technician"},
                            {"isSystem", true},
                            {"permissions", {"devices.view", "devices.edit"}},
                            {"description", "Vgrajena"}});
    shown.clear();
    new_name.clear();
    const std::optional<pages::PageChoice> roles = pages::page_for_nav_label("Varnost in vloge");
    ASSERT_TRUE(roles);
    ShownPage page = new_shown_page(*roles->page);
    // The tab has to be set before the first draw, since press_on_page waits for the list of the
    // selected tab and clicks its row action.
    page.selected_tab = roles->tab;
    const pages::DialogContext edit{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                               for (kit::DialogField& f : d.fields)
                                 if (f.key == "description") f.value = "Tehniki podjetja";
                               shown.push_back(d.title);
                               return kit::dialog_confirmed;
                             }};
    press_on_page(page, "Uredi dovoljenja", edit);
    // Two dialogs, the form and the list of changes, and the form's title uses the stored name.
    EXPECT_EQ(shown, (std::vector<std::string>{"Uredi Technician", "Ste prepričani?"}));
    const std::vector<json> sent = bodies("PUT", "/api/roles/role-1");
    ASSERT_EQ(sent.size(), 1u);
    // The name and the permissions go along unchanged beside the new description; id and isSystem
    // stay out of the body.
    EXPECT_EQ(sent[0], (json{{"name", "Technician"},
                            {"description", "Tehniki podjetja"},
                            {"permissions", {"devices.view", "devices.edit"}}}));
  }
}

TEST_F(PageActions, APageActionsFormStartsEmptyWhileARowIsSelected) {
  const json acme{{"id", "cus-1"}, {"name", "Acme"}, {"company", "Acme d.o.o."}, {"notes", "stara"}};
  test_server().control("POST", "/__test/script",
                        {{"method", "GET"}, {"path", "/api/customers"}, {"body", json::array({acme})}, {"times", 3}});
  std::vector<std::string> shown;
  const pages::DialogContext ctx{client_, w_.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            std::string fields;
                            for (const kit::DialogField& f : d.fields) fields += "|" + f.key + "=" + f.value;
                            shown.push_back(d.title + fields);
                            // Cancelling ends the run after the form, so no customer is created
                            // and a single dialog is recorded.
                            return kit::dialog_cancelled;
                          }};
  // "Nova stranka" sits in the list's header beside the row actions; the selected customer is no template.
  ShownPage page = new_shown_page(*pages::find_page("customers"));
  press_on_page(page, "Nova stranka", ctx);
  ASSERT_EQ(shown.size(), 1u);
  // Row 0 is selected and has a name, a company and notes, yet each field starts empty.
  EXPECT_EQ(shown[0], "Nova stranka …|name=|company=|companyNew=|notes=");
  EXPECT_TRUE(bodies("POST", "/api/customers").empty());
}

}  // namespace
}  // namespace vv::shell
