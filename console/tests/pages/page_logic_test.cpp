// The page engine's pure decisions in tables: list URLs and reply shapes,
// display values, layouts and header buttons, card heights, action forms,
// request bodies and change lists.
#include <gtest/gtest.h>

#include "pages/action_body.h"
#include "pages/action_form.h"
#include "pages/action_rules.h"
#include "pages/action_run.h"
#include "pages/list_query.h"
#include "pages/page_layout.h"
#include "pages/row_display_values.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

// Looks up a page by its id. "access" and "insights" have sources of their own and are answered
// before find_page() is asked.
const pages::PageDescriptor& page(std::string_view id) {
  if (id == "access") return pages::build_access_page();
  if (id == "insights") return pages::insights_page;
  const pages::PageDescriptor* p = pages::find_page(id);
  // A non-fatal check, because the fatal gtest macros contain a plain return and do not compile in
  // a function that returns a reference.
  EXPECT_NE(p, nullptr) << id;
  return *p;
}

std::string url_of(std::string_view page_id, std::string_view endpoint, pages::ListFilters f = {}) {
  f.page = page(page_id).kind;
  return pages::tab_list_url(endpoint, f).value_or("<none>");
}

TEST(ListQuery, UrlsOfThePagesAndTheirFilters) {
  EXPECT_EQ(url_of("sessions", "/api/sessions?pageSize=500"), "/api/sessions?pageSize=500");
  // The filter is put in front of the parameters the endpoint already has, and pageSize is kept.
  EXPECT_EQ(url_of("sessions", "/api/sessions?pageSize=500", {.only_switch = true}),
            "/api/sessions?activeOnly=true&pageSize=500");
  EXPECT_EQ(url_of("service", "/api/service-orders", {.only_switch = true}), "/api/service-orders?open=true&");
  EXPECT_EQ(url_of("service", "/api/service-orders", {.search_text = "HP 840"}), "/api/service-orders?search=HP%20840");
  // White space around the search is trimmed but kept inside: the two blanks between the words
  // become two %20.
  EXPECT_EQ(url_of("customers", "/api/customers", {.search_text = " acme  d.o.o. "}),
            "/api/customers?search=acme%20%20d.o.o.");
  EXPECT_EQ(url_of("audit", "/api/audit", {.search_text = "device.%", .only_switch = true, .audit_limit = 400}),
            "/api/audit?action=device.%25&failedOnly=true&limit=400");
  EXPECT_EQ(url_of("audit", "/api/audit"), "/api/audit");
  // The chosen status replaces the one in the endpoint; it is not added as a second status
  // parameter.
  EXPECT_EQ(url_of("tickets", "/api/tickets?status=open", {.status_filter = "closed"}), "/api/tickets?status=closed");
  // A command source is passed through untouched, even with a device id set. In an ordinary URL
  // the id takes the place of {dev}.
  EXPECT_EQ(url_of("device", "cmd:proc.list|{}", {.device_id = "d 1"}), "cmd:proc.list|{}");
  EXPECT_EQ(url_of("device", "/api/devices/{dev}/notes", {.device_id = "d1"}), "/api/devices/d1/notes");
  EXPECT_FALSE(pages::tab_list_url("custom:email", {}).has_value());
}

// Each sample holds a character that means something in a query string. After escaping none of & #
// + = may be left, and the URL must be the endpoint followed by exactly one parameter with the
// escaped value.
TEST(ListQuery, TypedValuesCannotAddOrCutParameters) {
  for (const char* typed : {"a&admin=true", "x#frag", "1+1", "k=v", "50%"}) {
    const std::string escaped = pages::escape_query_value(typed);
    EXPECT_EQ(escaped.find_first_of("&#+="), std::string::npos) << typed;
    EXPECT_EQ(url_of("customers", "/api/customers", {.search_text = typed}), "/api/customers?search=" + escaped);
  }
  // The blanks at both ends are dropped, the inner one becomes %20 and the ampersand %26.
  EXPECT_EQ(pages::escape_query_value("  a b&c "), "a%20b%26c");
}

// A command source is "cmd:", a name and, after a bar, its arguments as JSON. Arguments that are
// missing or cannot be parsed come back as null and do not make the source invalid, whereas a text
// that does not start with "cmd:" is no command source at all.
TEST(ListQuery, CommandSources) {
  const auto c = pages::command_source("cmd:eventlog.query|{\"log\":\"System\",\"max\":50}");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "eventlog.query");
  EXPECT_EQ(c->args, (json{{"log", "System"}, {"max", 50}}));
  EXPECT_EQ(pages::command_source("cmd:proc.list")->args, nullptr);
  EXPECT_EQ(pages::command_source("cmd:x|{not json")->args, nullptr);
  EXPECT_FALSE(pages::command_source("/api/cmd:x"));
  EXPECT_FALSE(pages::command_source("cmd"));
}

// The rows may be the reply itself or stand under "items" or "rows". An "items" that is no array
// is passed over, so {"items": 5, "rows": [...]} still gives two rows. "devices" counts for the
// insights page only, and a reply of another shape gives an empty list, not an error.
TEST(ListQuery, ReplyShapes) {
  const json rows = json::array({{{"id", 1}}, {{"id", 2}}});
  struct Case {
    json reply;
    std::string_view page;
    std::size_t count;
  } cases[] = {
      {rows, "sessions", 2},
      {{{"items", rows}, {"total", 3}}, "sessions", 2},
      {{{"rows", rows}}, "sessions", 2},
      {{{"items", 5}}, "sessions", 0},
      {{{"items", 5}, {"rows", rows}}, "sessions", 2},
      {{{"devices", rows}}, "sessions", 0},
      {{{"devices", rows}}, "insights", 2},
      {"text", "sessions", 0},
      {nullptr, "sessions", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pages::list_reply_rows(c.reply, page(c.page).kind).size(), c.count) << c.reply.dump();
}

// The key is taken from the old row and looked up in the new list: b stays at index 1 although the
// list got shorter, and a is gone, so nothing is found. Rows without an id can be found too, here
// the process with pid 7.
TEST(ListQuery, SelectionFollowsTheRowsIdentity) {
  const std::vector<json> before{{{"id", "a"}}, {{"id", "b"}}, {{"id", "c"}}};
  const std::vector<json> after{{{"id", "c"}}, {{"id", "b"}}};
  EXPECT_EQ(pages::find_selection(after, pages::selection_key(before[1])), 1u);
  EXPECT_FALSE(pages::find_selection(after, pages::selection_key(before[0])));
  const std::vector<json> plain{{{"pid", 4}}, {{"pid", 7}}};
  EXPECT_EQ(pages::find_selection(plain, pages::selection_key(json{{"pid", 7}})), 1u);
}

// Totals are whole cents: 1999 becomes "19,99 €", 5 becomes "0,05 €", and thousands are set apart
// with dots. Zero and fractions show a dash. A status without a caption is shown as received.
TEST(DisplayValues, ServiceOrders) {
  std::vector<json> rows{
      {{"status", "AwaitingApproval"}, {"quoteDecision", "Rejected"}, {"totalCents", 1999}},
      {{"status", "Shipped"}, {"totalCents", 0}, {"deviceKind", "Prenosnik"}},
      {{"totalCents", 100000000}},
      {{"totalCents", 2.5}},
      {{"totalCents", 5}},
      {{"totalCents", -1250}},
      {{"totalCents", 123456}},
      "not an object",
  };
  const std::vector<json> shown = pages::row_display_values(page("service").kind, "Servis", rows, 0);
  EXPECT_EQ(shown[0]["_status"], "Čaka odobritev (ponudba zavrnjena)");
  EXPECT_EQ(shown[0]["_total"], "19,99 €");
  // The device text joins two parts with a dash between them. Missing parts stay empty and the
  // separator remains, so without either of them only " – " is left.
  EXPECT_EQ(shown[0]["_device"], " – ");
  EXPECT_EQ(shown[1]["_status"], "Shipped");
  EXPECT_EQ(shown[1]["_total"], "–");
  EXPECT_EQ(shown[1]["_device"], "Prenosnik – ");
  EXPECT_EQ(shown[2]["_total"], "1.000.000,00 €");
  EXPECT_EQ(shown[3]["_total"], "–");
  EXPECT_EQ(shown[4]["_total"], "0,05 €");
  EXPECT_EQ(shown[5]["_total"], "-12,50 €");
  EXPECT_EQ(shown[6]["_total"], "1.234,56 €");
  EXPECT_EQ(rows[7], "not an object");
  // A row that is no object gets null display values and keeps its place, so that index i of the
  // result still belongs to row i.
  EXPECT_TRUE(shown[7].is_null());
  // The lowest 64-bit value has no positive counterpart in the same type, so an amount formatted
  // by negating it first would overflow. The expected text pins down all of its digits.
  const json lowest = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(pages::money_text(&lowest), "-92.233.720.368.547.758,08 €");
}

TEST(DisplayValues, Sessions) {
  // Pairs around the limits between units. Seconds are shown only below a minute and are dropped
  // after that: 3599 gives "59 min", and 7384 = 2 * 3600 + 3 * 60 + 4 gives "2 h 3 min".
  const std::pair<json, const char*> durations[] = {{59, "59 s"},        {60, "1 min"},     {3599, "59 min"},
                                                    {3600, "1 h 0 min"}, {7384, "2 h 3 min"}};
  for (const auto& [seconds, text] : durations) {
    std::vector<json> rows{{{"durationSeconds", seconds}}};
    EXPECT_EQ(pages::row_display_values(page("sessions").kind, "Seje", rows, 0)[0]["durationSeconds"], text);
  }
  std::vector<json> rows{{{"durationSeconds", 1.5}, {"endReason", nullptr}, {"endedAt", nullptr}},
                         {{"endReason", "None"}, {"endedAt", "2026-01-01T00:00:00Z"}},
                         {{"endReason", "Crashed"}},
                         {{"endReason", "ClosedOnDevice"}}};
  const std::vector<json> shown = pages::row_display_values(page("sessions").kind, "Seje", rows, 0);
  EXPECT_FALSE(shown[0].contains("durationSeconds"));  // a fraction shows as it is
  // With neither a reason nor an end the session is still running. The reason "None" on an ended
  // session gives an empty text, and a reason without a caption of its own falls under "drugo".
  EXPECT_EQ(shown[0]["endReason"], "poteka");
  EXPECT_EQ(shown[1]["endReason"], "");
  EXPECT_EQ(shown[2]["endReason"], "drugo");
  EXPECT_EQ(shown[3]["endReason"], "prekinila stranka");
}

// Display values are built beside the records and never written into them. The edit forms and
// request bodies need what the server sent, such as role names and true or false, and not captions
// and check marks.
TEST(DisplayValues, UsersRolesAndBackups) {
  const std::vector<json> users{{{"roles", {"Technician", "Viewer"}}, {"mfaEnabled", true}, {"lastLoginAt", nullptr},
                                 {"restrictToCustomers", true}},
                                {{"roles", json::array()}, {"isDisabled", "yes"}}};
  const std::vector<json> shown = pages::row_display_values(page("access").kind, "Uporabniki", users, 0);
  EXPECT_EQ(shown[0]["roles"], "Tehnik");
  EXPECT_EQ(shown[0]["mfaEnabled"], "☑");
  EXPECT_EQ(shown[0]["isServiceAccount"], "☐");
  EXPECT_EQ(shown[0]["lastLoginAt"], "");
  EXPECT_EQ(shown[1]["roles"], "");
  // Only a real true gives a ticked box. The text "yes" and a missing field both show an empty
  // one.
  EXPECT_EQ(shown[1]["isDisabled"], "☐");
  // The records stay as the server sent them: the forms and bodies read these.
  EXPECT_EQ(users[0]["roles"], json({"Technician", "Viewer"}));
  EXPECT_EQ(users[0]["restrictToCustomers"], true);
  EXPECT_FALSE(users[0].contains("isServiceAccount"));
  // A column sees the display value first, then the record's.
  EXPECT_EQ(*pages::shown_value(users[0], &shown[0], "roles"), "Tehnik");
  EXPECT_EQ(*pages::shown_value(users[0], &shown[0], "mfaEnabled"), "☑");
  EXPECT_EQ(*pages::shown_value(users[0], nullptr, "mfaEnabled"), true);
  // Null when neither the display values nor the record have the column.
  EXPECT_EQ(pages::shown_value(users[1], &shown[1], "email"), nullptr);
  const std::vector<json> roles{{{"name", "Auditor"}, {"permissions", json::array({1, 2, 3})}, {"isSystem", true}}};
  const std::vector<json> role_shown = pages::row_display_values(page("access").kind, "Vloge", roles, 0);
  EXPECT_EQ(role_shown[0]["name"], "Revizor");
  // The list of permissions is reduced to its length for the column, while the record keeps the
  // list. The role's name is translated for display in the same way.
  EXPECT_EQ(role_shown[0]["_perms"], 3);
  EXPECT_EQ(role_shown[0]["isSystem"], "☑");
  EXPECT_EQ(roles[0]["name"], "Auditor");
  const std::vector<json> backups{{{"destinations", {"a", "b"}}}, {{"destinations", "x"}}};
  const std::vector<json> backup_shown = pages::row_display_values(page("backups").kind, "Varnostne kopije", backups, 0);
  EXPECT_EQ(backup_shown[0]["_copies"], 2);
  // Destinations that are not an array count as none.
  EXPECT_EQ(backup_shown[1]["_copies"], 0);
  // The API keys tab and pages without rules have none.
  EXPECT_TRUE(pages::row_display_values(page("access").kind, "API ključi", backups, 0).empty());
  EXPECT_TRUE(pages::row_display_values(page("customers").kind, "Stranke", backups, 0).empty());
}

// Runs with a fixed zone of 60 minutes, so that the result does not depend on the machine:
// 09:07:33Z is shown as 10:07:33. The other rows go through the fallbacks for times that cannot be
// read and for values of the wrong type.
TEST(DisplayValues, AuditEntries) {
  const std::vector<json> rows{
      {{"action", "device.uninstall_failed"}, {"timestamp", "2026-03-05T09:07:33Z"}, {"success", true},
       {"targetType", "device"}},
      {{"action", "auth.login"}, {"timestamp", "2026-03-05T09:07"}, {"success", "true"}, {"targetType", "Device"}},
      {{"timestamp", "2026-03-05Tnonsense and more"}, {"targetType", 5}},
      {{"timestamp", "Četrtek T 2026 ob dveh popoldne"}, {"success", false}, {"targetType", ""}},
      {{"timestamp", 17}, {"targetType", nullptr}},
      "not an object",
  };
  const std::vector<json> shown = pages::row_display_values(page("audit").kind, "Dnevnik", rows, 0, present::fixed_offset_zone(60));
  EXPECT_EQ(shown[0]["action"], "Odstranitev ni dokončana");
  EXPECT_EQ(shown[0]["timestamp"], "2026-03-05 10:07:33");
  EXPECT_EQ(shown[0]["success"], "☑");
  EXPECT_EQ(shown[0]["targetType"], "Naprava");
  EXPECT_FALSE(shown[1].contains("action"));
  EXPECT_FALSE(shown[1].contains("timestamp"));  // 16 bytes: as received
  // The text "true" is not the boolean, so the box stays empty. "Device" with a capital letter is
  // not the known type "device" and is shown as it came.
  EXPECT_EQ(shown[1]["success"], "☐");
  EXPECT_EQ(shown[1]["targetType"], "Device");
  // A long text that is no time gets a blank in place of each T and is cut to 19 characters: ten
  // for the date, one for the blank and eight for "nonsense".
  EXPECT_EQ(shown[2]["timestamp"], "2026-03-05 nonsense");
  EXPECT_EQ(shown[2]["success"], "☐");  // written even when missing
  EXPECT_EQ(shown[2]["targetType"], "");
  EXPECT_FALSE(shown[2].contains("action"));
  EXPECT_EQ(shown[3]["timestamp"], "Četrtek   2026 ob d");  // 19 characters, not bytes
  EXPECT_EQ(shown[3]["targetType"], "");
  EXPECT_FALSE(shown[4].contains("timestamp"));
  EXPECT_EQ(shown[4]["targetType"], "");
  EXPECT_TRUE(shown[5].is_null());

  const std::pair<const char*, const char*> targets[] = {
      {"user", "Uporabnik"}, {"role", "Vloga"},           {"device", "Naprava"},
      {"session", "Seja"},   {"customer", "Stranka"},     {"settings", "Nastavitve"},
      {"enrollment", "Namestitvena koda"}, {"ticket", "ticket"}};
  // Known target types get a caption; the last pair shows that an unknown one, "ticket", comes
  // back unchanged.
  for (const auto& [type, caption] : targets) EXPECT_EQ(pages::audit_target_caption(type), caption) << type;
}

TEST(PageLayout, LayoutsButtonsAndHeights) {
  EXPECT_EQ(pages::page_layout(page("sessions")), pages::PageLayout::List);
  EXPECT_EQ(pages::page_layout(page("alerts")), pages::PageLayout::List);
  EXPECT_EQ(pages::page_layout(page("access")), pages::PageLayout::Tabbed);
  EXPECT_EQ(pages::page_layout(page("settings")), pages::PageLayout::Tabbed);
  EXPECT_EQ(pages::page_layout(page("scripts")), pages::PageLayout::Card);

  // A user with every permission, so that the lists below depend on the page alone and no button
  // is left out for a missing right.
  const json all{{"permissions", pages::permission_names}};
  std::vector<std::string> shown;
  for (const pages::HeaderButton& b : pages::list_header_buttons(page("sessions"), all))
    shown.push_back(std::string(b.action->label) + "/" + std::to_string(b.style));
  EXPECT_EQ(shown, (std::vector<std::string>{"Poročilo …/0", "Končaj izbrane/3", "Izbriši/3", "Izbriši vse končane/3",
                                             "Izvozi CSV/0"}));
  const auto customers = pages::list_header_buttons(page("customers"), all);
  ASSERT_FALSE(customers.empty());
  EXPECT_TRUE(std::string_view(customers.front().action->label).starts_with("Nova stranka"));
  // The four prefixes in their order; the other labels keep theirs at the end.
  const std::string_view labels[] = {"X", "Uvozi CSV …", "Izbriši", "Nova stranka …", "Y", "V podjetje …", "Nova stranka 2"};
  std::vector<pages::ActionDescriptor> actions;
  for (std::string_view l : labels) actions.push_back({.label = l});
  std::vector<pages::HeaderButton> row;
  // The buttons point into actions, so they are made only after that vector is complete. Adding
  // another action while they exist could move its elements and leave the pointers dangling.
  for (const pages::ActionDescriptor& a : actions) row.push_back({&a});
  static constexpr std::string_view prefixes[] = {"Nova stranka", "V podjetje", "Izbriši", "Uvozi"};
  // The order has to be stable. Both labels that begin with "Nova stranka" keep their order
  // between themselves, and so do X and Y, which match no prefix and go last.
  pages::order_by_prefix_rank(row, prefixes);
  std::vector<std::string_view> ordered;
  for (const pages::HeaderButton& b : row) ordered.push_back(b.action->label);
  EXPECT_EQ(ordered, (std::vector<std::string_view>{"Nova stranka …", "Nova stranka 2", "V podjetje …", "Izbriši",
                                                    "Uvozi CSV …", "X", "Y"}));
  // No header buttons here, even for a user with every permission.
  EXPECT_TRUE(pages::list_header_buttons(page("monitoring"), all).empty());
  // Without "data.export" the export is not offered.
  const json viewer{{"permissions", {"sessions.view"}}};
  for (const pages::HeaderButton& b : pages::list_header_buttons(page("sessions"), viewer)) EXPECT_NE(b.action->label, "Izvozi CSV");

  // The height grows with the rows, from 160 for three to 460 for twenty. An empty table has 113,
  // and so has any table when the second argument is false, whatever its row count.
  EXPECT_EQ(pages::card_table_height(3, true, false), 160);
  EXPECT_EQ(pages::card_table_height(20, true, false), 460);
  EXPECT_EQ(pages::card_table_height(0, true, false), 113);
  EXPECT_EQ(pages::card_table_height(5, false, false), 113);
  // The horizontal scroll bar adds its own height to a table that shows rows, but not to the fixed
  // height of 113.
  EXPECT_EQ(pages::card_table_height(3, true, true), 160 + kit::table_hbar_h);
  EXPECT_EQ(pages::card_table_height(5, false, true), 113);
  // A card adds 54 and 18 to the height of its table. The first argument adds nothing when it is 0
  // and 76 when it is 2, so the second card is 54 + 76 + 113 + 18 = 261 high.
  EXPECT_EQ(pages::card_height(0, 160), 54 + 160 + 18);
  EXPECT_EQ(pages::card_height(2, 113), 54 + 76 + 113 + 18);

  // The largest segment holds two tabs and there is one segment fewer than there are tabs.
  // Together this means that exactly one pair of the settings tabs is joined and each of the
  // others stands alone.
  const auto segments = pages::tab_segments(page("settings"));
  std::size_t together = 0;
  for (const pages::TabSegment& s : segments) together = std::max(together, s.tab_count);
  EXPECT_EQ(together, 2u);
  EXPECT_EQ(segments.size() + 1, page("settings").tabs.size());

  std::vector<pages::BarSlot> slots;
  const float widths[] = {100, 100, 100};
  EXPECT_EQ(pages::wrap_button_bar(widths, 250, 8, slots), 2u);
  EXPECT_EQ(slots[1].x, 108);
  EXPECT_EQ(slots[2].line, 1u);
  EXPECT_EQ(slots[2].x, 0);
  EXPECT_EQ(pages::body_top_offset({pages::PageLayout::List}), 100);
  EXPECT_EQ(pages::body_top_offset({pages::PageLayout::Tabbed, 0, true, false, true}), 68 + 20 + 18 + 62);

  // The description runs up to the leftmost icon button, within 100 … 900.
  EXPECT_EQ(pages::description_width(25, 697, 1000, true), 600);
  // The first case leaves 600 of the 672 between 25 and 697, so 72 are kept free. From 25 to 150
  // that would leave 53, which is raised to 100; up to 1500 it would leave 1403, which is lowered
  // to 900.
  EXPECT_EQ(pages::description_width(25, 150, 1000, true), 100);
  EXPECT_EQ(pages::description_width(25, 1500, 2000, true), 900);
  // When the last argument is false the icon's position plays no part and the width of the page
  // decides: 600 gives 528, and 1200 runs into the limit of 900.
  EXPECT_EQ(pages::description_width(25, 697, 600, false), 528);
  EXPECT_EQ(pages::description_width(25, 697, 1200, false), 900);
}

// A device title is cut to the longest whole-character prefix that fits,
// also when the halving lands inside a two-byte letter.
TEST(PageLayout, LongestFittingPrefixKeepsEveryWholeCharacterThatFits) {
  const auto within = [](std::size_t bytes) {
    return [bytes](std::string_view prefix) { return prefix.size() <= bytes; };
  };
  const std::string title = "\u0160olski ra\u010Dunalnik v zbornici";  // Š takes bytes 0 and 1, č 10 and 11
  struct Case {
    // Both numbers are bytes. Room for 11 keeps 10, because byte 11 is the second half of č, and
    // room for 1 keeps none of Š. The whole title has 30 bytes, so room for 50 keeps 30.
    std::size_t room, kept;
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {10, 10}, {11, 10}, {12, 12}, {30, 30}, {50, 30}};
  for (const Case& c : cases) EXPECT_EQ(pages::longest_fitting_prefix(title, within(c.room)), c.kept) << c.room;
  EXPECT_EQ(pages::longest_fitting_prefix("\u010D\u0161\u017E", within(6)), 6u);
  EXPECT_EQ(pages::longest_fitting_prefix("\u010D\u0161\u017E", within(5)), 4u);
  EXPECT_EQ(pages::longest_fitting_prefix("", within(9)), 0u);
}

// One descriptor is changed step by step and nothing is set back, so each check also shows which
// property wins over those set before. A destructive action keeps its icon although it also needs
// a row, opens a device and has the method GET. The order of these statements therefore matters.
TEST(PageLayout, IconsAndPermissions) {
  pages::ActionDescriptor a{.label = "x", .method = "POST", .path = "/p"};
  EXPECT_EQ(pages::action_icon(a), 0xE710u);
  a.flags.needs_row = true;
  EXPECT_EQ(pages::action_icon(a), 0xE768u);
  a.method = "PUT";
  EXPECT_EQ(pages::action_icon(a), 0xE70Fu);
  a.method = "GET";
  EXPECT_EQ(pages::action_icon(a), 0xE7B3u);
  a.flags.opens_device = true;
  EXPECT_EQ(pages::action_icon(a), 0xE8A7u);
  a.flags.destructive = true;
  EXPECT_EQ(pages::action_icon(a), 0xE74Du);
  a.permission = "users.manage";
  EXPECT_FALSE(pages::action_permitted(a, json{{"permissions", {"devices.view"}}}));
  EXPECT_TRUE(pages::action_permitted(a, json{{"permissions", {"users.manage"}}}));
  // The user has to be an object with a list of permissions; a bare text with the right name
  // grants nothing. An action that names no permission is open even without a user.
  EXPECT_FALSE(pages::action_permitted(a, json("users.manage")));
  a.permission = "";
  EXPECT_TRUE(pages::action_permitted(a, nullptr));
}

// Makes an answered form field whose label is its key, so messages and change lines in these tests
// show the key.
kit::DialogField answer(std::string key, std::string value, kit::FieldKind kind = kit::FieldKind::Text) {
  return pages::new_form_field(kind, {}, key, key, std::move(value));
}

json body_of(const pages::ActionDescriptor& a, std::vector<kit::DialogField> form, const json* row = nullptr) {
  return pages::build_action_body(a, &form, row).value_or(json("<none>"));
}

// One action with a field of each kind is built three times: with typed answers and no row, with a
// row, and with a row that is enabled. Fields left unanswered show each kind's own empty value:
// false for bool, an empty text for company.
TEST(ActionBody, ValuesByKind) {
  constexpr pages::FieldDescriptor fields[] = {
      {"n", "N", "int", ""},          {"b", "B", "bool", ""},           {"c", "C", "customer", ""},
      {"co", "Co", "company", ""},     {"d", "D", "devices", ""},        {"r", "R", "many:roles", ""},
      {"k", "", "const", "restart"},   {"t", "", "const", "toggle"},     {"e", "", "const", ""},
      {"rid", "", "rowarr:id", ""},    {"args.pid", "", "rowint:pid", ""}, {"x.y", "", "row", ""},
  };
  const pages::ActionDescriptor a{.label = "A", .method = "POST", .path = "/api/x", .fields = fields};
  const json body = body_of(a, {answer("n", " 42 "), answer("c", ""), answer("d", "a, b,,c"), answer("r", " ,Owner,, Viewer")});
  EXPECT_EQ(body["n"], 42);
  EXPECT_EQ(body["b"], false);
  EXPECT_EQ(body["c"], nullptr);
  EXPECT_EQ(body["co"], "");
  // Empty pieces between commas are dropped, but the others are not trimmed, so " b" keeps its
  // blank.
  EXPECT_EQ(body["d"], json::array({"a", " b", "c"}));
  // Here empty pieces are dropped before trimming. The first piece is a single blank, so it is not
  // empty yet, survives, and becomes "" when it is trimmed.
  EXPECT_EQ(body["r"], json::array({"", "Owner", "Viewer"}));
  EXPECT_EQ(body["k"], "restart");
  // "toggle" sends the opposite of the row's present state: true for isActive false, and false for
  // isEnabled true further down. Without a row it sends true.
  EXPECT_EQ(body["t"], true);
  EXPECT_EQ(body["e"], nullptr);
  // Without a row the array is empty. With a row that has no id it holds one null.
  EXPECT_EQ(body["rid"], json::array());
  EXPECT_EQ(body["args"]["pid"], nullptr);
  const json row{{"isActive", false}, {"pid", 7}, {"x", {{"y", "deep"}}}};
  const json with_row = body_of(a, {}, &row);
  EXPECT_EQ(with_row["t"], true);
  EXPECT_EQ(with_row["rid"], json::array({nullptr}));
  EXPECT_EQ(with_row["args"]["pid"], 7);
  EXPECT_EQ(with_row["x"]["y"], "deep");
  const json enabled{{"isEnabled", true}};
  EXPECT_EQ(body_of(a, {}, &enabled)["t"], false);

  // Whatever cannot be read as one whole number becomes 0: a blank inside, a lone sign, nothing at
  // all, or more digits than fit. Either sign in front of digits is accepted.
  for (const auto& [typed, value] : std::vector<std::pair<std::string, json>>{
           {"4 2", 0}, {"-", 0}, {"", 0}, {"1234567890123456789012345", 0}, {"-7", -7}, {"+9", 9}})
    EXPECT_EQ(body_of(a, {answer("n", typed)})["n"], value) << typed;
  // No fields means no body at all, which is different from an empty object.
  EXPECT_FALSE(pages::build_action_body(pages::ActionDescriptor{.label = "x", .method = "POST", .path = "/x"}, nullptr, nullptr));
}

// A field with an empty label is hidden: it never appears in a form, but still goes into the body.
// Such an action can be built without a form, so null is passed for it.
TEST(ActionBody, HiddenFieldsOnlyAndDottedKeys) {
  constexpr pages::FieldDescriptor fields[] = {{"args.action", "", "const", "restart"}};
  const pages::ActionDescriptor a{.label = "Znova", .method = "POST", .path = "/api/devices/{dev}/commands/power", .fields = fields};
  EXPECT_FALSE(pages::has_visible_field(a));
  EXPECT_EQ(pages::build_action_body(a, nullptr, nullptr), (json{{"args", {{"action", "restart"}}}}));
  // When a value that is not an object stands in the way, it is replaced by one: "text" is lost
  // and args becomes {"pid": 5}. An empty part between two dots counts as a key of its own.
  json object{{"args", "text"}};
  pages::insert_at_dotted_key(object, "args.pid", 5);
  EXPECT_EQ(object, (json{{"args", {{"pid", 5}}}}));
  pages::insert_at_dotted_key(object, "a..b", 1);
  EXPECT_EQ(object["a"][""]["b"], 1);
}

TEST(ActionBody, EndpointAdjustments) {
  constexpr pages::FieldDescriptor company[] = {{"company", "Podjetje", "company", ""}, {"companyNew", "Novo", "text", ""}};
  const pages::ActionDescriptor customer{.label = "Nova stranka", .method = "POST", .path = "/api/customers", .fields = company};
  // A new company typed by hand wins over the chosen one, is trimmed, and is sent as company;
  // companyNew itself never goes out. If it is blank, the chosen company stays.
  EXPECT_EQ(body_of(customer, {answer("company", "Acme"), answer("companyNew", "  Beta d.o.o. ")}),
            (json{{"company", "Beta d.o.o."}}));
  EXPECT_EQ(body_of(customer, {answer("company", "Acme"), answer("companyNew", "  ")}), (json{{"company", "Acme"}}));

  constexpr pages::FieldDescriptor key[] = {{"name", "Ime", "text", ""}, {"expiresInDays", "Dni", "text", ""}};
  const pages::ActionDescriptor apikey{.label = "Nov API ključ", .method = "POST", .path = "/api/apikeys", .fields = key};
  // The field is declared as text but is sent as a number. Zero and negative numbers become null.
  EXPECT_EQ(body_of(apikey, {answer("expiresInDays", "0")})["expiresInDays"], nullptr);
  EXPECT_EQ(body_of(apikey, {answer("expiresInDays", " 365 ")})["expiresInDays"], 365);
  EXPECT_EQ(body_of(apikey, {answer("expiresInDays", "-3")})["expiresInDays"], nullptr);

  constexpr pages::FieldDescriptor rule[] = {{"kind", "Vrsta", "pick:Offline=Brez povezave|X=x", ""}, {"name", "Ime", "text", ""}};
  const pages::ActionDescriptor alert{.label = "Novo pravilo …", .method = "POST", .path = "/api/alert-rules", .fields = rule};
  // A rule without a name takes the caption of its kind from the pick list. "Other" is not in that
  // list, so its name stays empty.
  EXPECT_EQ(body_of(alert, {answer("kind", "Offline"), answer("name", " ")})["name"], "Brez povezave");
  EXPECT_EQ(body_of(alert, {answer("kind", "Other"), answer("name", "")})["name"], "");
  EXPECT_EQ(pages::alert_kind_caption("DiskFull").unit, "%");
  EXPECT_FALSE(pages::alert_kind_caption("DiskFailure").unit);

  constexpr pages::FieldDescriptor device[] = {{"customerId", "Stranka", "customer", ""}, {"groupId", "Skupina", "group", ""},
                                        {"tags", "Oznake", "text", ""},           {"unattended", "N", "bool", ""},
                                        {"confirmConnect", "P", "bool", ""}};
  const pages::ActionDescriptor edit{.label = "Napredno …", .method = "PUT", .path = "/api/devices/{dev}", .fields = device};
  // The device has a customer but no group. Both answers are emptied and sent as null, yet only
  // the customer brings a clear flag, because only there was something to remove.
  const json had{{"customerId", "c1"}, {"groupId", ""}};
  // The two yes/no answers are not sent under their own keys; they are appended as tags behind the
  // typed ones. The double blank between the typed tags produces no empty tag.
  const json body = body_of(edit,
                            {answer("customerId", ""), answer("groupId", ""),
                             answer("tags", "vpn  pisarna"),
                             answer("unattended", "1"), answer("confirmConnect", "1")},
                            &had);
  EXPECT_EQ(body, (json{{"customerId", nullptr},
                        {"groupId", nullptr},
                        {"clearCustomer", true},
                        {"tags", {"vpn", "pisarna", "unattended-approved", "confirm-connect"}}}));
  // Typed tags are sent as typed, split at Unicode white space too.
  EXPECT_EQ(body_of(edit, {answer("tags", "confirm-connect\u00A0a")}, &had)["tags"], json({"confirm-connect", "a"}));
}

// Stops input that the body builder would turn into 0. Blanks around the number are fine, and an
// empty field is allowed.
TEST(ActionBody, IntFieldThatIsNoNumberKeepsTheFormOpen) {
  constexpr pages::FieldDescriptor fields[] = {{"n", "Prag", "int", ""}};
  const pages::ActionDescriptor a{.label = "A", .method = "POST", .path = "/x", .fields = fields};
  EXPECT_EQ(pages::form_input_error(a, {answer("n", "12a")}), "»Prag« mora biti celo število.");
  EXPECT_FALSE(pages::form_input_error(a, {answer("n", " 12 ")}));
  EXPECT_FALSE(pages::form_input_error(a, {answer("n", "")}));
}

// Compares each answer with the record. An empty old value is written as a dash, a boolean as "ne"
// or "da", and a choice by its captions. " x " equals "x" once trimmed, so it is no change, and
// the password is not listed although it was filled in.
TEST(ChangeList, LinesOfAnEdit) {
  const json row{{"displayName", ""}, {"enabled", false}, {"kind", "a"}, {"notes", "x"}};
  std::vector<kit::DialogField> form{answer("displayName", "Nova"), answer("enabled", "1", kit::FieldKind::YesNo),
                                     answer("notes", " x "), answer("password", "geslo", kit::FieldKind::Password)};
  form.push_back(pages::new_form_field(kit::FieldKind::Choice, {{"a", "Prva"}, {"b", "Druga"}}, "kind", "Vrsta", "b"));
  EXPECT_EQ(pages::summarize_edit_changes(form, &row),
            (std::vector<std::string>{"• displayName: – → Nova", "• enabled: ne → da", "• Vrsta: Prva → Druga"}));
  // Only the three listed fields are set back. The notes with blanks and the password stay in the
  // form, so an empty list confirms that neither counts as a change.
  form[0].value = "";
  form[1].value = "0";
  form[4].value = "a";
  EXPECT_TRUE(pages::summarize_edit_changes(form, &row).empty());
  EXPECT_TRUE(pages::lists_changes(pages::ActionDescriptor{.method = "PUT", .path = "/api/customers/{id}"}));
  EXPECT_FALSE(pages::lists_changes(pages::ActionDescriptor{.method = "PUT", .path = "/api/devices/{dev}/tags"}));
}

TEST(ActionForm, WidgetsValuesAndDialogs) {
  constexpr pages::FieldDescriptor fields[] = {
      {"enabled", "Vklopljen", "bool", ""},
      {"decision", "Odločitev", "pick:approved=Odobri|bad|declined=Zavrni|=Brez odločitve", "approved"},
      {"groupId", "Skupina", "group", ""},
      {"permissions", "Dovoljenja", "many:permissions", "*"},
      {"hidden", "", "customer", ""},
  };
  const pages::ActionDescriptor a{.label = "Nova vloga …", .method = "POST", .path = "/api/roles", .fields = fields};
  // The customer field is hidden and gets no widget, yet it still asks for the customer list.
  EXPECT_TRUE(pages::pick_list_needs(a).customers);
  EXPECT_TRUE(pages::pick_list_needs(a).groups);
  const std::vector<json> entries{{{"id", "d1"}, {"displayName", "PC"}}, {{"id", "g1"}, {"name", "Pisarna"}, {"_group", true}}};
  kit::Dialog d = pages::open_action_form(a, nullptr, {}, entries);
  // Five fields are declared and four are built, since the one without a label is left out.
  ASSERT_EQ(d.fields.size(), 4u);
  EXPECT_EQ(d.fields[0].value, "0");
  // "bad" has no equals sign and is skipped, which leaves three options. The last has an empty
  // value and a caption, so an answer of "no decision" can be chosen.
  EXPECT_EQ(d.fields[1].options.size(), 3u);
  EXPECT_EQ(d.fields[1].options[2].first, "");
  // Devices and groups arrive in one list and are told apart by _group, so d1 is not offered here.
  // The entry with the empty value always comes first.
  EXPECT_EQ(d.fields[2].options, (kit::ChoiceOptions{{"", "(vse skupine)"}, {"g1", "Pisarna"}}));
  // The default "*" selects every permission there is.
  EXPECT_EQ(kit::split_selection(d.fields[3].value).size(), 58u);
  EXPECT_EQ(d.steps.size(), 2u);
  EXPECT_EQ(d.confirm_label, "Naprej");

  const json role{{"name", "Tehniki"}, {"permissions", {"devices.view", "devices.edit"}}, {"enabled", true}};
  const pages::ActionDescriptor edit{.label = "Uredi …", .method = "PUT", .path = "/api/roles/{id}", .fields = fields};
  // With a row the form edits: the answers come from the record instead of the defaults, the title
  // carries the record's name, and the fields stay on one page although the same fields made two
  // steps for the new role.
  kit::Dialog e = pages::open_action_form(edit, &role, {}, {});
  EXPECT_EQ(e.title, "Uredi Tehniki");
  EXPECT_EQ(e.confirm_label, "Shrani");
  EXPECT_TRUE(e.steps.empty());
  EXPECT_EQ(e.fields[0].value, "1");
  EXPECT_EQ(e.fields[3].value, "devices.view,devices.edit");
}

TEST(ActionForm, TitlesButtonsAndPickListsByPathAndMethod) {
  constexpr pages::FieldDescriptor device_fields[] = {
      {"displayName", "Ime", "text", ""}, {"groupId", "Skupina", "group", ""}, {"customerId", "Stranka", "customer", ""},
      {"target", "Naprava", "device", ""}, {"tags", "Oznake", "many:roles", ""}, {"on", "Vklop", "bool", "da"}};
  const std::vector<json> customers{{{"id", "c1"}, {"name", "Kovač"}, {"company", "Acme"}}, {{"name", 5}}};
  const pages::ActionDescriptor edit{.label = "Uredi …", .method = "PUT", .path = "/api/devices/{dev}", .fields = device_fields};
  const pages::ActionDescriptor advanced{.label = "Napredno …", .method = "PUT", .path = "/api/devices/{dev}", .fields = device_fields};
  // Has both displayName and name. The device form takes the first for its title, while the form
  // of an alert rule further down takes the second.
  const json row{{"displayName", "Pisarna 1"}, {"name", "ignored"}, {"tags", {"a", "b"}}};
  const kit::Dialog e = pages::open_action_form(edit, &row, customers, {});
  EXPECT_EQ(e.title, "Uredi Pisarna 1");
  EXPECT_EQ(e.confirm_label, "Shrani");
  EXPECT_EQ(e.cancel_label, "Prekliči");
  EXPECT_FALSE(e.danger);
  EXPECT_TRUE(e.steps.empty());
  EXPECT_EQ(e.fields[1].options, (kit::ChoiceOptions{{"", "(brez skupine)"}}));
  // A customer without an id and with a number for a name still gets an entry, with both parts
  // empty, rather than stopping the form.
  EXPECT_EQ(e.fields[2].options, (kit::ChoiceOptions{{"", "(brez stranke)"}, {"c1", "Kovač"}, {"", ""}}));
  // No devices were passed, so there is nothing to choose from, but the field remains a choice.
  EXPECT_TRUE(e.fields[3].options.empty());
  EXPECT_EQ(e.fields[3].kind, kit::FieldKind::Choice);
  // Outside the users' and roles' forms shown elsewhere in these cases, this field is plain text,
  // and the row's list is joined with a comma and a blank.
  EXPECT_EQ(e.fields[4].kind, kit::FieldKind::Text);
  EXPECT_EQ(e.fields[4].value, "a, b");
  // The row has no value for this key, so the default "da" applies and counts as yes.
  EXPECT_EQ(e.fields[5].value, "1");
  EXPECT_EQ(pages::open_action_form(advanced, nullptr, {}, {}).title, "Napredno: ");

  constexpr pages::FieldDescriptor three[] = {{"a", "A", "text", ""}, {"b", "B", "int", ""}, {"c", "C", "password", ""}};
  const pages::ActionDescriptor small{.label = "Nov ključ …", .method = "POST", .path = "/api/x", .fields = three};
  const kit::Dialog s = pages::open_action_form(small, nullptr, {}, {});
  EXPECT_EQ(s.title, "Nov ključ …");
  EXPECT_EQ(s.confirm_label, "V redu");
  // Three fields are few enough for a single page, so there are no steps and the button closes the
  // form directly.
  EXPECT_TRUE(s.steps.empty());
  const pages::ActionDescriptor rule_edit{.label = "Uredi …", .method = "PUT", .path = "/api/alert-rules/{id}", .fields = three};
  EXPECT_EQ(pages::open_action_form(rule_edit, &row, {}, {}).title, "Uredi pravilo ignored");
  // Without a row there is no name to put in the title, and the action's label is used as it is.
  EXPECT_EQ(pages::open_action_form(rule_edit, nullptr, {}, {}).title, "Uredi …");

  constexpr pages::FieldDescriptor rule[] = {{"kind", "Vrsta", "pick:Offline=Brez povezave", "Offline"},
                                             {"threshold", "Prag", "int", ""},
                                             {"customerId", "Stranka", "customer", ""},
                                             {"groupId", "Skupina", "group", ""},
                                             {"critical", "Kritično", "bool", ""},
                                             {"enabled", "Vklopljeno", "bool", "true"},
                                             {"name", "Ime", "text", ""}};
  const pages::ActionDescriptor add_rule{.label = "Novo pravilo …", .method = "POST", .path = "/api/alert-rules", .fields = rule};
  const kit::Dialog r = pages::open_action_form(add_rule, nullptr, {}, {});
  EXPECT_EQ(r.title, "Novo pravilo");
  EXPECT_EQ(r.confirm_label, "Naprej");
  // The seven fields are split over three steps. The middle one starts at field 1 and takes three:
  // the threshold, the customer and the group. The last step's button names what is added.
  ASSERT_EQ(r.steps.size(), 3u);
  EXPECT_EQ(r.steps[1].first_field, 1u);
  EXPECT_EQ(r.steps[1].field_count, 3u);
  EXPECT_EQ(r.steps[2].final_label, "Dodaj pravilo");
  EXPECT_EQ(r.fields[3].options, (kit::ChoiceOptions{{"", "(vse skupine)"}}));
}

// Names are trimmed and sorted, and "BETA" is merged into "beta", the spelling that came first.
// Case is ignored for ASCII letters only, so "Čebela" and "čebela" both stay. A company that is
// not a text is skipped.
TEST(ActionForm, CompaniesMergeOnlyAsciiCase) {
  const std::vector<json> customers{{{"company", "beta"}}, {{"company", " Acme "}}, {{"company", "BETA"}},
                                    {{"company", "Čebela"}}, {{"company", "čebela"}}, {{"company", 5}}};
  const kit::ChoiceOptions got = pages::company_options(customers);
  std::vector<std::string> names;
  for (const auto& o : got) names.push_back(o.first);
  EXPECT_EQ(names, (std::vector<std::string>{"Acme", "beta", "Čebela", "čebela"}));
}

// The type of each value in the record decides how its answer is read: "0" becomes false for on,
// and hosts is split at commas, trimmed and freed of empty pieces. A number that cannot be read
// keeps the old 25 and an empty password keeps the stored one, but an empty name really empties
// the text.
TEST(ActionForm, MergeIntoRecord) {
  const json record{{"port", 25}, {"on", true}, {"hosts", {"a"}}, {"smtpPassword", "s3"}, {"name", "x"}};
  const json got = pages::merge_form_into_record({answer("port", "abc"), answer("on", "0"), answer("hosts", " a , b ,"),
                                           answer("smtpPassword", ""), answer("name", "")},
                                          record);
  EXPECT_EQ(got, (json{{"port", 25}, {"on", false}, {"hosts", {"a", "b"}}, {"smtpPassword", "s3"}, {"name", ""}}));
  // A number answered with text or a fraction is refused, not silently kept.
  EXPECT_EQ(pages::merge_form_error({answer("port", "2.5")}, record), "»port« mora biti celo število.");
  // Blanks around a number are accepted, text fields are not checked as numbers, and an empty
  // number is no error.
  EXPECT_FALSE(pages::merge_form_error({answer("port", " 26 "), answer("name", "abc")}, record));
  EXPECT_FALSE(pages::merge_form_error({answer("port", "")}, record));
}

// The export's name is the last part of the path without its query, followed by the date with
// month and day padded to two digits. Names from a server are cut to their last part: "a/b:c?.bak"
// loses "a/" and "b:", and the question mark becomes an underscore, which gives "c_.bak".
TEST(Transfers, FileNames) {
  EXPECT_EQ(pages::export_file_name("/api/export/sessions?format=csv", 2026, 3, 5), "sessions-20260305.csv");
  EXPECT_EQ(files::safe_base_name("..\\..\\Windows\\evil.dll", "prenos.bin"), "evil.dll");
  // "b:" names a drive, not a part of the name.
  EXPECT_EQ(files::safe_base_name("a/b:c?.bak", "prenos.bin"), "c_.bak");
  // When nothing usable is left, as with ".." or an empty name, the given fallback is used.
  EXPECT_EQ(files::safe_base_name("..", "prenos.bin"), "prenos.bin");
  EXPECT_EQ(files::safe_base_name("", "prenos.bin"), "prenos.bin");
}

}  // namespace
}  // namespace vv::shell
