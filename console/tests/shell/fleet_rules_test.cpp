// Tables of the pure rules of the main window's periphery:
// safe local names and openable addresses of the action paths, the palette's
// rank and hits, saved views, device edit bodies and the
// update decision.
#include <gtest/gtest.h>

#include "device/page_state.h"
#include "pages/page_state.h"
#include "settings/settings.h"
#include "pages/action_body.h"
#include "pages/action_form.h"
#include "pages/action_rules.h"
#include "pages/device_edit.h"
#include "shell/palette_logic.h"
#include "pages/page_table.h"
#include "shell/saved_views.h"
#include "shell/update_decision.h"
#include "present/value_text.h"
#include "present/white_space.h"

namespace vv::shell {
namespace {

using nlohmann::json;

// ---- action paths ----

TEST(ActionRules, SaveAndSheetRests) {
  // The part before the bar is the server path and the part after it the local name. Without a bar
  // the whole text is the path and the name falls back to "prenos.bin".
  EXPECT_EQ(pages::split_save_rest("/api/backups/7/download|kopija.cadbak").server_path, "/api/backups/7/download");
  EXPECT_EQ(pages::split_save_rest("/api/backups/7/download|kopija.cadbak").name, "kopija.cadbak");
  EXPECT_EQ(pages::split_save_rest("/api/x").name, "prenos.bin");
  // Only the first bar separates; a later one belongs to the name and is left for the file name
  // rules to deal with.
  EXPECT_EQ(pages::split_save_rest("/api/x|a|b").name, "a|b");
  // The fallback of a sheet has no extension, because sheet_file_name() adds ".html" itself.
  EXPECT_EQ(pages::split_sheet_rest("/api/so/1/label.html").name, "list");
  EXPECT_EQ(pages::split_sheet_rest("/api/so/1/label.html|S-1-label").name, "S-1-label");
}

TEST(ActionRules, SafeBaseNames) {
  // Folders are cut off first, with either slash, then a drive prefix. "a:b.txt" has one letter
  // before the colon and becomes "b.txt"; "ab:c.txt" has two, so its colon is merely a forbidden
  // character and turns into "_". Each forbidden or control character gives one underscore, and
  // dots and spaces at the end are dropped.
  const std::pair<const char*, const char*> cases[] = {
      {"kopija.cadbak", "kopija.cadbak"},
      {"..\\..\\Windows\\win.ini", "win.ini"},
      {"../../etc/passwd", "passwd"},
      {"C:\\Users\\x\\a.txt", "a.txt"},
      {"C:a.txt", "a.txt"},
      {"D:", "prenos.bin"},
      {"a:b.txt", "b.txt"},
      {"ab:c.txt", "ab_c.txt"},
      {"x\x01y\x1f.bin", "x_y_.bin"},
      {"what?*<>|\".txt", "what______.txt"},
      {"name. . .", "name"},
      {"   ", "prenos.bin"},
      {"", "prenos.bin"},
      {"..", "prenos.bin"},
      {"dir/", "prenos.bin"},
      {"CON", "prenos.bin"},
      {"con.txt", "prenos.bin"},
      {"Lpt9.log", "prenos.bin"},
      {"COM1 .txt", "prenos.bin"},
      {"COM0.txt", "COM0.txt"},
      {"console.txt", "console.txt"},
      {"nul", "prenos.bin"},
      {"Poročilo čšž.pdf", "Poročilo čšž.pdf"},
  };
  // A name falls back when nothing is left of it or when Windows reserves it. Reserved names are
  // compared without letter case and without the extension or spaces before it, so "COM1 .txt" is
  // refused while "COM0.txt" and "console.txt" pass.
  for (const auto& [in, out] : cases) EXPECT_EQ(files::safe_base_name(in, "prenos.bin"), out) << in;
  // Long names are cut at a character boundary.
  const std::string long_name = std::string(200, 'a') + "č.txt";
  // The limit is 150 bytes and the cut simply takes the front of the name: of the 200 letters 150
  // remain, and the extension is lost with the rest.
  const std::string cut = files::safe_base_name(long_name, "prenos.bin");
  EXPECT_LE(cut.size(), 150u);
  EXPECT_EQ(cut, std::string(150, 'a'));
}

TEST(ActionRules, NumberedAndSheetNames) {
  // The number goes before the last dot, so "arhiv.tar.gz" becomes "arhiv.tar (2).gz". A dot at
  // the very start does not begin an extension, hence ".skrita (1)".
  EXPECT_EQ(files::numbered_name("kopija.cadbak", 1), "kopija (1).cadbak");
  EXPECT_EQ(files::numbered_name("arhiv.tar.gz", 2), "arhiv.tar (2).gz");
  EXPECT_EQ(files::numbered_name("prenos", 3), "prenos (3)");
  EXPECT_EQ(files::numbered_name(".skrita", 1), ".skrita (1)");
  // Sheet names pass through the same cleaning before ".html" is added, so folders are cut off and
  // a reserved or empty name becomes "list.html".
  EXPECT_EQ(pages::sheet_file_name("S-1-label"), "S-1-label.html");
  EXPECT_EQ(pages::sheet_file_name("..\\..\\x"), "x.html");
  EXPECT_EQ(pages::sheet_file_name("PRN"), "list.html");
  EXPECT_EQ(pages::sheet_file_name(""), "list.html");
}

TEST(ActionRules, ImportTypesSizesAndAddresses) {
  // Only a lower-case ".json" is sent as JSON; ".JSON" is treated like the other endings and goes
  // out as CSV.
  EXPECT_STREQ(pages::import_content_type("C:\\a\\stranke.json"), "application/json");
  EXPECT_STREQ(pages::import_content_type("C:\\a\\stranke.JSON"), "text/csv");
  EXPECT_STREQ(pages::import_content_type("C:\\a\\stranke.csv"), "text/csv");
  EXPECT_EQ(pages::local_file_name("C:\\a\\b\\kopija.cadbak"), "kopija.cadbak");
  EXPECT_EQ(pages::local_file_name("kopija"), "kopija");
  // The limit itself is still accepted: no value means no refusal, and one byte more brings the
  // refusal text.
  EXPECT_EQ(pages::upload_size_refusal(pages::max_upload_bytes), std::nullopt);
  EXPECT_TRUE(pages::upload_size_refusal(pages::max_upload_bytes + 1).has_value());
  // All slashes at the end of the server address are removed before the path is added, so one
  // slash or three give the same result.
  EXPECT_EQ(pages::web_address("https://s.example:8443/", "/admin/#stran=insights"),
            "https://s.example:8443/admin/#stran=insights");
  EXPECT_EQ(pages::web_address("https://s.example///", "/admin/#servis=5"), "https://s.example/admin/#servis=5");
  EXPECT_EQ(pages::web_address("https://s.example", ""), "https://s.example");
}

TEST(ActionRules, OnlyHttpAndHttpsAddressesAreOpened) {
  // The result is the address in normal form, not the text as typed: the scheme and host come back
  // in lower case and a space in the path as %20.
  EXPECT_EQ(pages::openable_web_url("https://s.example:8443/admin/#servis=5"), "https://s.example:8443/admin/#servis=5");
  EXPECT_EQ(pages::openable_web_url("HTTP://S.Example/a b"), "http://s.example/a%20b");
  // Quotes and spaces in the path come back encoded, so the text cannot close a quoted command
  // line argument and add switches of its own.
  EXPECT_EQ(pages::openable_web_url("https://s.example/\" --new-window \"x"), "https://s.example/%22%20--new-window%20%22x");
  // Other schemes, local and network paths, relative addresses and empty text give no value. The
  // last two show that a quote or space in the host is refused, not encoded as it is in the path.
  for (const char* refused : {"file:///C:/Windows/system32/calc.exe", "javascript:alert(1)", "C:\\Windows\\x.exe",
                              "ms-settings:", "\\\\server\\share", "/relative", "",
                              "https://a\"b.example/x", "https://a b.example/"})
    EXPECT_EQ(pages::openable_web_url(refused), std::nullopt) << refused;
}

// ---- palette ----

TEST(Palette, RankOfTitlesAndExtras) {
  const std::vector<std::string> none;
  // An empty query matches whatever it meets with the best rank, which lets the palette list
  // entries before anything is typed.
  EXPECT_EQ(match_rank("", "x", none), 0);
  EXPECT_EQ(match_rank("naprave", "Naprave", none), 0);
  // A lower rank is better: 0 for the whole title, 1 for its beginning, 2 for a match further on.
  // The query arrives already folded, while titles are folded inside, so "ra" finds "Računalnik".
  EXPECT_EQ(match_rank("ra", "Računalnik A", none), 1);
  EXPECT_EQ(match_rank("ra", "Stari računalnik", none), 2);
  EXPECT_EQ(match_rank("xyz", "Stari računalnik", none), std::nullopt);
  const std::vector<std::string> extras = {"dev-1", "", "Novak"};
  // The words of the query may be found in different places: "novak" comes from the extras and
  // "pc" from the title. Each word must be found somewhere, so the next line, without "PC" in the
  // title, gives no match.
  EXPECT_EQ(match_rank("novak pc", "Pisarna PC", extras), 2);
  EXPECT_EQ(match_rank("novak pc", "Pisarna", extras), std::nullopt);
  EXPECT_EQ(match_rank(present::fold_for_search("ŠOLA"), "šola", none), 0);
}

// A user with nothing but a permission list, which is the part these palette tests vary.
json palette_user(std::vector<std::string> permissions) { return json{{"permissions", permissions}}; }

TEST(Palette, RacunalnikiFindsTheDevicesPageAndObnovaTheBackups) {
  const json user = palette_user({"devices.view", "backups.view", "devices.connect", "devices.enroll"});
  // Folds the query first, as match_rank() expects, and turns each hit's position back into the
  // label from the navigation table.
  auto page_labels = [&](std::string_view q) {
    std::vector<std::string> out;
    for (const PalettePageHit& h : collect_palette_hits({}, present::fold_for_search(q), user, false).pages)
      out.push_back(std::string(pages::nav_table[h.nav_position].label));
    return out;
  };
  // The label "Naprave" does not contain the query, so the page is found by its extra search
  // words. The line with capitals and Č gives the same hit because of the folding.
  EXPECT_EQ(page_labels("racunalniki"), (std::vector<std::string>{"Naprave"}));
  EXPECT_EQ(page_labels("RAČUNALNIKI"), (std::vector<std::string>{"Naprave"}));
  EXPECT_EQ(page_labels("obnova"), (std::vector<std::string>{"Varnostne kopije"}));
  // Without the permission the page is not offered.
  const PaletteHits without = collect_palette_hits({}, "racunalniki", palette_user({}), false);
  EXPECT_TRUE(without.pages.empty());
  EXPECT_TRUE(without.actions.empty());
}

TEST(Palette, DeviceHitsRankedCutToFiveAndOnlineByPermission) {
  // Row order matters here: rows of equal rank keep it, so the expected positions below follow
  // from this table. It also holds rows with a numeric id, without a state and with just a
  // hostname.
  std::vector<json> rows = {
      {{"id", "d0"}, {"displayName", "Stari računalnik"}, {"state", "Online"}},
      {{"id", "d1"}, {"displayName", "Računalnik A"}, {"state", "Busy"}, {"customerName", "Novak"}},
      {{"id", "d2"}, {"displayName", "Računalnik B"}, {"state", "Online"}, {"isDisabled", true}},
      {{"id", 3}, {"displayName", "Računalnik C"}},
      {{"id", "d4"}, {"hostname", "ra"}},
      {{"id", "d5"}, {"displayName", "Računalnik D"}, {"state", "Offline"}},
      {{"id", "d6"}, {"displayName", "Računalnik E"}},
      {{"id", "d7"}, {"displayName", "Računalnik F"}},
      {{"id", "d8"}, {"displayName", "Računalnik G"}},
  };
  const json user = palette_user({"devices.connect"});
  const PaletteHits hits = collect_palette_hits(rows, "ra", user, false);
  // The five places go to d1, d2, d5, d6 and d7, whose titles begin with the query. "Stari
  // računalnik" ranks behind them, d8 falls to the limit, and neither the row with the numeric id
  // nor the one with just a hostname takes a place before d7.
  ASSERT_EQ(hits.devices.size(), 5u);
  EXPECT_EQ(hits.devices[0].id, "d1");
  EXPECT_EQ(hits.devices[0].customer_name, "Novak");
  // A "Busy" computer counts as online too. Being disabled outweighs the state, as the "Online" d2
  // on the next line shows.
  EXPECT_TRUE(hits.devices[0].online);
  EXPECT_FALSE(hits.devices[1].online);  // disabled
  EXPECT_EQ(hits.devices[4].id, "d7");
  const PaletteHits plain = collect_palette_hits(rows, "", palette_user({}), false);
  // With an empty query all ranks are equal, so the first five rows come in table order and d0
  // leads.
  ASSERT_EQ(plain.devices.size(), 5u);
  EXPECT_EQ(plain.devices[0].id, "d0");
  EXPECT_FALSE(plain.devices[0].online);  // no "devices.connect": never online
  // Without permissions only the entries that need none: "Poveži", "Ravik" (not offered here) and so on.
  std::size_t open_entries = 0;
  // Counts the expected entries from the table itself, so a new entry without a permission does
  // not break the test. Each true condition adds one.
  for (const pages::NavEntry& e : pages::nav_table) open_entries += e.permission.empty() && e.label != "Ravik";
  EXPECT_EQ(plain.pages.size(), std::min<std::size_t>(open_entries, 5));
  // The last argument decides whether "Ravik" is offered: one more entry can be hit, but the list
  // still ends at five.
  EXPECT_EQ(collect_palette_hits(rows, "", palette_user({}), true).pages.size(), std::min<std::size_t>(open_entries + 1, 5));
  // The quick actions by permission and extra word.
  const PaletteHits actions = collect_palette_hits({}, "pomoc", palette_user({"devices.connect", "devices.enroll"}), false);
  ASSERT_EQ(actions.actions.size(), 1u);
  EXPECT_EQ(actions.actions[0]->key, "quick");
}

TEST(Palette, SelectionWrapsAndNotesLimits) {
  // The arguments are the selected row, the number of rows, then the keys down and up. Down from
  // the last row goes to the first, and up from the first to the last.
  EXPECT_EQ(move_palette_selection(0, 3, true, false), 1u);
  EXPECT_EQ(move_palette_selection(2, 3, true, false), 0u);
  EXPECT_EQ(move_palette_selection(0, 3, false, true), 2u);
  // No key is pressed, but the list has shrunk: row 7 of 3 is pulled back to the last one. With no
  // rows at all the result is 0, even with both keys down.
  EXPECT_EQ(move_palette_selection(7, 3, false, false), 2u);
  EXPECT_EQ(move_palette_selection(4, 0, true, true), 0u);
  // The length is checked on trimmed text, so "  ab  " counts as two characters and is too short.
  // Both limits, 3 and 100, are themselves allowed.
  EXPECT_FALSE(notes_text_searchable(present::trim_white("  ab  ")));
  EXPECT_TRUE(notes_text_searchable(present::trim_white("  abc  ")));
  EXPECT_TRUE(notes_text_searchable("ččč"));
  EXPECT_TRUE(notes_text_searchable(std::string(100, 'x')));
  EXPECT_FALSE(notes_text_searchable(std::string(101, 'x')));
  EXPECT_EQ(present::collapse_white("  a \n\t b  "), "a b");
  EXPECT_EQ(notes_status_text(NotesState::Idle, std::nullopt, false), "Vpiši od 3 do 100 znakov.");
  EXPECT_EQ(notes_status_text(NotesState::Searching, std::nullopt, false), "Iščem po opombah …");
  // A failed search is reported even though there is no result either; without the failure flag
  // the same arguments give the hint about the length.
  EXPECT_EQ(notes_status_text(NotesState::Idle, std::nullopt, true), "Iskanje opomb ni uspelo. Poskusi znova.");
  // A result that arrived but holds no entries is told apart from no result at all: the first says
  // that nothing matched, the second asks for input.
  EXPECT_EQ(notes_status_text(NotesState::Idle, json::object(), false), "Ni ujemajočih se opomb.");
  EXPECT_EQ(notes_status_text(NotesState::Idle, json::array({1}), false), "Odpri računalnik na zavihku Opombe.");
  const std::string_view tabs[] = {"Pregled", "Opombe"};
  EXPECT_EQ(notes_tab_position(tabs), 1u);
}

// ---- saved views ----

TEST(SavedViews, SaveUpdateOpenRemove) {
  settings::Settings s;
  // The id is what tells views apart. Letter case, outer spaces and the exclamation mark do not
  // enter it, so "Pisarna" and " PISARNA! " are one view.
  EXPECT_EQ(view_id("Pisarna"), "custom:pisarna");
  EXPECT_EQ(view_id(" PISARNA! "), "custom:pisarna");
  // Saving returns changed settings and leaves the passed ones alone, hence the assignment. It
  // also makes the new view the current one and takes over its folded sections.
  s = with_view_saved(s, "Pisarna", ViewLayout{"Naprave", {"STANJE"}, std::nullopt, ""});
  ASSERT_EQ(s.saved_workspaces.size(), 1u);
  EXPECT_EQ(s.workspace, std::optional<std::string>("custom:pisarna"));
  EXPECT_EQ(s.folded, std::optional<std::vector<std::string>>(std::vector<std::string>{"STANJE"}));
  // The name is found by its id, so this is an update. trimmed loses only the outer spaces: the
  // mark stays and later becomes part of the shown name.
  const ViewNameCheck again = check_view_name(s, " pisarna! ");
  EXPECT_TRUE(again.updates);
  EXPECT_TRUE(again.can_save);
  EXPECT_EQ(again.trimmed, "pisarna!");
  // Has a device, so its tab is kept. The view saved next has a tab but no device, and there the
  // tab is emptied.
  s = with_view_saved(s, "Druga", ViewLayout{"Pregled", {}, settings::SavedDevice{"d1", "PC"}, "Opombe"});
  s = with_view_saved(s, again.trimmed, ViewLayout{"Stena", {}, std::nullopt, "Opombe"});
  ASSERT_EQ(s.saved_workspaces.size(), 2u);
  EXPECT_EQ(s.saved_workspaces[0].name, "pisarna!");  // replaced in place
  EXPECT_EQ(s.saved_workspaces[0].start, "Stena");
  EXPECT_EQ(s.saved_workspaces[0].tab, "");  // no device page, no tab
  EXPECT_EQ(s.saved_workspaces[1].tab, "Opombe");
  s = with_view_opened(s, 1);
  EXPECT_EQ(s.workspace, std::optional<std::string>("custom:druga"));
  // The removed view is the open one, so no view is current afterwards and the folded sections
  // come from the list passed in.
  s = with_view_removed(s, 1, {"X"});
  EXPECT_EQ(s.saved_workspaces.size(), 1u);
  EXPECT_EQ(s.workspace, std::nullopt);
  EXPECT_EQ(s.folded, std::optional<std::vector<std::string>>(std::vector<std::string>{"X"}));
  EXPECT_EQ(view_save_failed_text("Disk je poln."), "Pogleda ni mogoče shraniti: Disk je poln.");
}

TEST(SavedViews, NameLimits) {
  settings::Settings s;
  // Nothing in this name can go into an id, so it cannot be saved although it is not empty.
  EXPECT_FALSE(check_view_name(s, "---").can_save);
  EXPECT_TRUE(check_view_name(s, std::string(32, 'a')).can_save);
  // The spaces do not count towards the limit; what makes this name too long is the 33rd letter.
  const ViewNameCheck long_name = check_view_name(s, "  " + std::string(33, 'a') + "  ");
  EXPECT_FALSE(long_name.can_save);
  EXPECT_EQ(long_name.note, "Ime ima lahko največ 32 znakov.");
  // Each č takes two bytes in UTF-8, so this name is longer than 32 bytes and still allowed: the
  // limit counts characters.
  EXPECT_TRUE(check_view_name(s, std::string(16, 'a') + "čččččččččččččččč").can_save);
  EXPECT_EQ(check_view_name(s, "x").note, "Pogledi se shranijo v tem računalniku.");
  // Six views, v0 to v5, fill all places. A new name is then refused, while "V3" leads to the id
  // of "v3" and may still replace it.
  for (int i = 0; i < 6; ++i) s = with_view_saved(s, "v" + std::to_string(i), ViewLayout{"Naprave"});
  const ViewNameCheck full = check_view_name(s, "nov");
  EXPECT_FALSE(full.can_save);
  EXPECT_EQ(full.note, "Shranjenih je 6 pogledov. Izberi obstoječe ime za posodobitev.");
  EXPECT_TRUE(check_view_name(s, "V3").can_save);
  EXPECT_TRUE(check_view_name(s, "V3").updates);
}

// A page state with a device shown. The optional device_id is what sets it apart from a table
// page, which leaves it empty.
pages::PageState device_shown(std::size_t tab) {
  pages::PageState s;
  s.device_id.emplace("dev-a1");
  s.device_title = "Pisarna 1";
  s.device_tab = tab;
  return s;
}

TEST(SavedViews, LayoutCapturedWithTheShownDeviceAndItsTab) {
  const pages::PageState table_page;  // a table-driven page: no device
  // Tab 11 is "Opombe". Position 14 below has no title that a view could keep, so its tab is saved
  // as empty text while the device is still kept.
  const pages::PageState on_notes = device_shown(11);
  const pages::PageState on_odd_tab = device_shown(14);
  struct Case {
    const pages::PageState* page;
    std::optional<std::string> device_id, device_name;
    std::string tab;
  } cases[] = {
      {nullptr, std::nullopt, std::nullopt, ""},
      {&table_page, std::nullopt, std::nullopt, ""},
      {&on_notes, "dev-a1", "Pisarna 1", "Opombe"},
      {&on_odd_tab, "dev-a1", "Pisarna 1", ""},
  };
  // The first two cases, no page at all and a page without a device, must give the same layout:
  // the start page and the folded sections alone.
  for (const Case& c : cases) {
    const ViewLayout layout = capture_view_layout("Naprave", {"STANJE"}, c.page);
    EXPECT_EQ(layout.start, "Naprave");
    EXPECT_EQ(layout.folded, std::vector<std::string>{"STANJE"});
    EXPECT_EQ(layout.tab, c.tab);
    EXPECT_EQ(layout.device ? std::optional(layout.device->id) : std::nullopt, c.device_id);
    EXPECT_EQ(layout.device ? std::optional(layout.device->name) : std::nullopt, c.device_name);
  }
  // Saved, written and read back, the view still names the device and its tab.
  settings::Settings s = with_view_saved({}, "Pisarna", capture_view_layout("Naprave", {}, &on_notes));
  const settings::Settings back = settings::from_json_text(settings::to_json_text(s), "https://x");
  ASSERT_EQ(back.saved_workspaces.size(), 1u);
  // Must hold before the next lines read through the optional device.
  ASSERT_TRUE(back.saved_workspaces[0].device);
  EXPECT_EQ(back.saved_workspaces[0].device->id, "dev-a1");
  EXPECT_EQ(back.saved_workspaces[0].device->name, "Pisarna 1");
  EXPECT_EQ(back.saved_workspaces[0].tab, "Opombe");
  // A view keeps the tab's title, not its number, so the position has to be looked up again when
  // the view is opened.
  EXPECT_EQ(view_tab_position(back.saved_workspaces[0].tab), std::optional<std::size_t>(11));
  EXPECT_EQ(view_tab_position("Datoteke"), std::optional<std::size_t>(9));
  EXPECT_EQ(view_tab_position(""), std::nullopt);        // the device page keeps its own choice
  EXPECT_EQ(view_tab_position("opombe"), std::nullopt);  // titles compare exactly
}

// ---- device edit forms ----

TEST(DeviceEdit, InitialAnswersAndBodies) {
  // The tags mix ordinary ones, the two consent tags in odd letter case and a number. The consent
  // tags leave the text and become the two switches, the number is dropped, and "a b" remains.
  const json record = {{"summary", {{"displayName", "PC"}, {"customerId", "c1"}, {"groupId", ""},
                                    {"tags", {"a", "Unattended-Approved", 5, "CONFIRM-connect", "b"}}}},
                       {"updateChannel", "Beta"}};
  const json initial = pages::open_device_edit_form(record);
  EXPECT_EQ(initial["tags"], "a b");
  EXPECT_EQ(initial["confirmConnect"], true);
  EXPECT_EQ(initial["unattended"], true);
  // A field missing from the record becomes null, not empty text.
  EXPECT_EQ(initial["primaryMac"], nullptr);
  EXPECT_EQ(initial["updateChannel"], "Beta");
  // Saved unchanged: the ordinary tags, then the two consent tags in this order.
  const json body = pages::device_edit_body(json{{"tags", initial["tags"]}, {"confirmConnect", true}, {"unattended", true},
                                          {"primaryMac", nullptr}, {"updateChannel", "Beta"}},
                                     initial);
  // Comparing the dumped text works because JSON objects keep their keys sorted. The body holds no
  // switch keys: they live on as tags, written in lower case whatever their spelling was in the
  // record.
  EXPECT_EQ(body.dump(),
            R"({"primaryMac":null,"tags":["a","b","unattended-approved","confirm-connect"],"updateChannel":"Beta"})");
  // Runs of spaces separate tags and do not produce empty ones. With both switches off no consent
  // tag is added, although the record had both.
  EXPECT_EQ(pages::device_edit_body(json{{"tags", "  x   y "}, {"confirmConnect", false}, {"unattended", false}}, initial)["tags"],
            json({"x", "y"}));
  // Emptied text sends an empty list, so the tags are cleared and not merely left out of the body.
  EXPECT_EQ(pages::device_edit_body(json{{"tags", ""}, {"confirmConnect", false}, {"unattended", false}}, initial)["tags"],
            json::array());
  // Removing a customer that was set; a group that was empty gives no clearGroup.
  const json edit = pages::device_edit_body(json{{"displayName", "PC"}, {"customerId", nullptr}, {"groupId", nullptr}}, initial);
  // clearCustomer appears because the initial answers held "c1"; the group was empty from the
  // start. No tags are sent, since these answers hold neither the tag text nor the switches.
  EXPECT_EQ(edit.dump(), R"({"clearCustomer":true,"customerId":null,"displayName":"PC","groupId":null})");
  // A null record still gives a complete set of answers, so a form can be opened before the device
  // has been loaded.
  const json no_record = pages::open_device_edit_form(nullptr);
  EXPECT_EQ(no_record["tags"], "");
  EXPECT_EQ(no_record["confirmConnect"], false);
  EXPECT_EQ(no_record["displayName"], nullptr);
  // Tags are joined with one space each, so an empty first tag leaves a leading space; splitting
  // the text when saving drops it again.
  EXPECT_EQ(pages::open_device_edit_form(json{{"summary", {{"tags", {"", "x"}}}}})["tags"], " x");
  const std::vector<std::pair<std::string, std::string>> channel = {{"Stable", "Stabilni"}, {"Beta", "Beta"}};
  // Turns a stored value into its caption by exact comparison; a value that is not among the
  // choices comes back unchanged.
  EXPECT_EQ(pages::form_answer_value(channel, "Stable"), "Stabilni");
  EXPECT_EQ(pages::form_answer_value(channel, "stable"), "stable");
  // Unicode white space splits too; a typed consent tag stays as typed.
  EXPECT_EQ(pages::device_edit_body(json{{"tags", "\xC2\xA0 a\xE2\x80\x83" "confirm-connect "}}, initial)["tags"],
            json({"a", "confirm-connect"}));
}

// The forms as the page engine runs them: opened from the initial answers,
// compared, and the body built once (the device edit rules applied once).
TEST(DeviceEdit, FormsRunByThePageEngine) {
  const json record = {{"summary", {{"displayName", "Pisarna"}, {"customerId", "c1"}, {"groupId", "g1"},
                                    {"tags", {"blagajna", "Confirm-Connect", "vpn"}}}},
                       {"updateChannel", "Beta"},
                       {"primaryMac", "AA:BB:CC:DD:EE:FF"}};
  const json initial = pages::open_device_edit_form(record);
  // The tests below take the actions by position: first the one for name, customer and group, then
  // the advanced one.
  ASSERT_EQ(pages::device_edit_actions.size(), 2u);
  const pages::ActionDescriptor& edit = pages::device_edit_actions[0];
  const pages::ActionDescriptor& advanced = pages::device_edit_actions[1];
  // The lists supply the names for the pickers. The forms themselves hold the ids, so the names
  // surface only in the change lines.
  const std::vector<json> customers = {{{"id", "c1"}, {"name", "Kovač d.o.o."}}};
  const std::vector<json> groups = {{{"id", "g1"}, {"name", "Pisarna"}, {"_group", true}}};

  // Field order, labels and kinds of both forms.
  kit::Dialog form = pages::open_action_form(advanced, &initial, customers, groups);
  ASSERT_EQ(form.fields.size(), 5u);
  const char* keys[] = {"confirmConnect", "unattended", "tags", "updateChannel", "primaryMac"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(form.fields[i].key, keys[i]);
  EXPECT_EQ(form.fields[0].label, "Stranka potrdi vsako povezavo (»Ali dovolite povezavo?«)");
  // Form fields hold text, so the switches read "1" and "0" where the initial answers hold true
  // and false.
  EXPECT_EQ(form.fields[0].value, "1");
  EXPECT_EQ(form.fields[1].value, "0");
  // The consent tag is missing from this text because its switch already stands for it; leaving it
  // here would offer the same choice twice.
  EXPECT_EQ(form.fields[2].value, "blagajna vpn");
  EXPECT_EQ(form.fields[3].value, "Beta");

  // Unchanged: no change line, so nothing is sent.
  EXPECT_TRUE(pages::summarize_edit_changes(form.fields, &initial).empty());
  // Unchanged body: the ordinary tags, then the consent tag; the switches are no keys.
  EXPECT_EQ(pages::build_action_body(advanced, &form.fields, &initial)->dump(),
            R"({"primaryMac":"AA:BB:CC:DD:EE:FF","tags":["blagajna","vpn","confirm-connect"],"updateChannel":"Beta"})");

  // The channel's change line shows the captions; turning consent off drops its tag.
  form.fields[3].value = "Stable";
  form.fields[0].value = "0";
  // Both sides of a change line use the captions, "Stabilni" and da/ne, while the body further
  // down carries the stored value "Stable".
  EXPECT_EQ(pages::summarize_edit_changes(form.fields, &initial),
            (std::vector<std::string>{"• Stranka potrdi vsako povezavo (»Ali dovolite povezavo?«): da → ne",
                                      "• Kanal posodobitev: Beta → Stabilni"}));
  EXPECT_EQ(pages::build_action_body(advanced, &form.fields, &initial)->dump(),
            R"({"primaryMac":"AA:BB:CC:DD:EE:FF","tags":["blagajna","vpn"],"updateChannel":"Stable"})");

  kit::Dialog name_form = pages::open_action_form(edit, &initial, customers, groups);
  ASSERT_EQ(name_form.fields.size(), 3u);
  EXPECT_EQ(name_form.fields[0].label, "Prikazno ime");
  EXPECT_EQ(name_form.fields[1].value, "c1");
  EXPECT_EQ(name_form.fields[2].value, "g1");
  EXPECT_TRUE(pages::summarize_edit_changes(name_form.fields, &initial).empty());
  // Emptying customer and group sends null with both clear keys.
  name_form.fields[1].value = "";
  name_form.fields[2].value = "";
  // Empty text in a picker means nothing is chosen, and the change line puts a phrase in brackets
  // in place of the missing name.
  EXPECT_EQ(pages::summarize_edit_changes(name_form.fields, &initial),
            (std::vector<std::string>{"• Stranka: Kovač d.o.o. → (brez stranke)", "• Skupina: Pisarna → (brez skupine)"}));
  EXPECT_EQ(pages::build_action_body(edit, &name_form.fields, &initial)->dump(),
            R"({"clearCustomer":true,"clearGroup":true,"customerId":null,"displayName":"Pisarna","groupId":null})");
  // A device without a customer sends no clearCustomer when the picker stays empty.
  const json bare = pages::open_device_edit_form(json{{"summary", {{"displayName", "X"}}}});
  kit::Dialog bare_form = pages::open_action_form(edit, &bare, customers, groups);
  // Only the name changes. Both pickers still send null, but there was nothing to clear, so no
  // clear key accompanies them.
  bare_form.fields[0].value = "Y";
  EXPECT_EQ(pages::build_action_body(edit, &bare_form.fields, &bare)->dump(),
            R"({"customerId":null,"displayName":"Y","groupId":null})");
}

TEST(DeviceEdit, TheDeviceListsEditTarget) {
  // The last row is plain text, not an object; the search for an id has to pass over it.
  const std::vector<json> rows = {{{"id", "d1"}, {"displayName", "A"}, {"tags", {"unattended-approved"}}},
                                  {{"id", "d2"}, {"displayName", "B"}, {"updateChannel", "Beta"}},
                                  "niz"};
  // One ticked device wins over the current row; with two ticked the current row counts.
  EXPECT_EQ(pages::device_list_edit_row(rows, {"d2"}, std::string("d1")), &rows[1]);
  // The result points into rows and is not a copy, so comparing addresses tells which row was
  // chosen, and rows has to outlive it.
  EXPECT_EQ(pages::device_list_edit_row(rows, {"d1", "d2"}, std::string("d1")), &rows[0]);
  EXPECT_EQ(pages::device_list_edit_row(rows, {}, std::string("d2")), &rows[1]);
  EXPECT_EQ(pages::device_list_edit_row(rows, {"d1", "d2"}, std::nullopt), nullptr);
  // One ticked id that is no longer in the list gives no target. It does not fall back to the
  // current row, so the edit cannot land on a device that was not ticked.
  EXPECT_EQ(pages::device_list_edit_row(rows, {"gone"}, std::string("d1")), nullptr);
  // The list row read as the page's record: its own "summary".
  const json a = pages::open_device_edit_form(pages::record_of_list_row(rows[0]));
  // Read through the summary that record_of_list_row() provides, so the list and the device page
  // share the same form rules. The row's one tag is a consent tag: it sets the switch and leaves
  // the text empty.
  EXPECT_EQ(a["displayName"], "A");
  EXPECT_EQ(a["unattended"], true);
  EXPECT_EQ(a["tags"], "");
  EXPECT_EQ(pages::open_device_edit_form(pages::record_of_list_row(rows[1]))["updateChannel"], "Beta");
}

// ---- update decision ----

TEST(UpdateDecision, NoticePromptAndAnnouncement) {
  // One fixed start time; later moments are written as offsets from it, so the test does not
  // depend on how fast it runs.
  const auto t0 = UpdateClock::now();
  // Carries the memory between calls: the versions already asked about or announced and the
  // running notice. Each line below therefore builds on the ones before it. The inputs are the
  // staged version, the open sessions, whether the dialog slot is idle, whether the folder can be
  // written, and the time.
  UpdateCountdown c;
  // Sessions open: one prompt per version, only while the slot is idle.
  EXPECT_EQ(decide_update(c, {"1.5", 2, false, true, t0}).step, UpdateStep::None);
  EXPECT_EQ(decide_update(c, {"1.5", 2, true, true, t0}).step, UpdateStep::Prompt);
  EXPECT_EQ(decide_update(c, {"1.5", 2, true, true, t0}).step, UpdateStep::None);
  // Sessions closed later: the notice starts without another prompt.
  UpdateDecision d = decide_update(c, {"1.5", 0, true, true, t0});
  EXPECT_EQ(d.step, UpdateStep::Countdown);
  // The decision tells the caller to take the staged update, so later calls in this notice pass no
  // version.
  EXPECT_TRUE(d.take_staged);
  // Exactly 10 seconds later the notice still runs; one millisecond more and it is over.
  EXPECT_EQ(decide_update(c, {std::nullopt, 0, true, true, t0 + std::chrono::milliseconds(10000)}).step,
            UpdateStep::None);
  // The slot is busy when the notice ends: it waits.
  EXPECT_EQ(decide_update(c, {std::nullopt, 0, false, true, t0 + std::chrono::milliseconds(10001)}).step,
            UpdateStep::None);
  EXPECT_EQ(decide_update(c, {std::nullopt, 0, true, true, t0 + std::chrono::milliseconds(10001)}).step,
            UpdateStep::Install);
  // Installing ends the notice, so a further call cannot install the same update a second time.
  EXPECT_FALSE(c.restart_at);
  // A session opened during the notice: nothing is installed.
  UpdateCountdown c2;
  // The result is not needed: the call is there to start the notice for c2.
  decide_update(c2, {"1.6", 0, true, true, t0});
  // The 10 seconds are over, but one session is open. The notice is dropped altogether, not put
  // off, so closing that session does not set off the install by itself.
  EXPECT_EQ(decide_update(c2, {std::nullopt, 1, true, true, t0 + std::chrono::seconds(11)}).step, UpdateStep::None);
  EXPECT_FALSE(c2.restart_at);
  // A folder it cannot write: one announcement per version.
  UpdateCountdown c3;
  EXPECT_EQ(decide_update(c3, {"1.7", 0, true, false, t0}).step, UpdateStep::NotWritable);
  // The same version again is taken and dropped without a word, so the announcement does not
  // return each time the update is offered. Version 1.8 on the line below is announced anew.
  d = decide_update(c3, {"1.7", 0, true, false, t0});
  EXPECT_EQ(d.step, UpdateStep::Dropped);
  EXPECT_TRUE(d.take_staged);
  EXPECT_EQ(decide_update(c3, {"1.8", 0, true, false, t0}).step, UpdateStep::NotWritable);
  EXPECT_EQ(update_countdown_text("1.5"),
            "Nova različica konzole 1.5: čez 10 sekund se reriziv sama posodobi in znova zažene.");
  EXPECT_EQ(update_not_writable_text("1.7"),
            "Na voljo je reriziv 1.7, a se v tej mapi ne more sama posodobiti. Zaženite namestitveni program "
            "Velostran Vuvi (»Namesti konzolo«).");
  // The flag chooses the advice: try again or restart when the folder could be written, run the
  // installer when it could not.
  EXPECT_EQ(update_install_failed_text(true),
            "Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite.");
  EXPECT_EQ(update_install_failed_text(false),
            "Ta reriziv je nameščena v mapi, kjer se ne more sama posodobiti. Zaženite namestitveni program Velostran "
            "Vuvi (»Namesti konzolo«): konzolo bo namestil na pravo mesto in odslej se posodablja sama.");
}

}  // namespace
}  // namespace vv::shell
