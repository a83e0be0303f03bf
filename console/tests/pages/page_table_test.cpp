// Invariants of the page table and the sidebar, and the look-ups over them.
// The table itself is not restated here: these tests check what must hold for
// every record, and the look-ups' results for chosen labels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <set>

#include "device/overview_actions.h"
#include "pages/action_path.h"
#include "pages/page_table.h"

namespace vv::pages {
namespace {

// Where an action record lives, and whether "{dev}" (the open device) is known there.
struct ActionPlace {
  // Points into the tables themselves, so a record must stay where it is while the list is in use.
  // The pages, the single actions and the access page are all reached by reference, never through
  // a temporary copy.
  const ActionDescriptor* action;
  std::string where;
  bool device_context;
};

// Gathers the actions of the pages, of their tabs and of the menus into one list, so that a rule
// can be checked in a single loop. An action table that is not added here escapes the checks on
// permissions, field kinds, choices, paths and passwords.
std::vector<ActionPlace> every_action() {
  std::vector<ActionPlace> out;
  const auto add_page = [&](const PageDescriptor& page) {
    // Among pages, only the one with the id "device" has an open device to fill "{dev}" from.
    const bool device = page.id == "device";
    for (const ActionDescriptor& a : page.actions) out.push_back({&a, std::string(page.id), device});
    for (const TabDescriptor& t : page.tabs)
      for (const ActionDescriptor& a : t.row_actions)
        out.push_back({&a, std::string(page.id) + "/" + std::string(t.title), device});
  };
  for (const PageDescriptor& p : page_table) add_page(p);
  // The insights and access pages are not in page_table and have to be added by hand. The access
  // page repeats the actions of the users page, so those turn up twice in the list.
  add_page(insights_page);
  add_page(build_access_page());
  // These records belong to no page. Their flag says whether "{dev}" may stand in the path: it may
  // for the wake action and the device menus below, but not for the first two.
  out.push_back({&access_page_action, "access_page_action", false});
  out.push_back({&add_contact_action, "add_contact_action", false});
  out.push_back({&wake_action, "wake_action", true});
  for (const ActionDescriptor& a : device_menu_actions) out.push_back({&a, "device_menu_actions", true});
  for (const ActionDescriptor& a : device_edit_actions) out.push_back({&a, "device_edit_actions", true});
  for (const auto& group : device::overview_actions)
    for (const ActionDescriptor& a : group) out.push_back({&a, "overview_actions", true});
  return out;
}

// Returns the names between braces in their order, repeats included: "/api/users/{id}/offboard"
// gives "id". A name starts with a letter or an underscore, so the braces of JSON arguments, which
// are followed by a quote, do not count.
std::vector<std::string> placeholders(std::string_view path) {
  static const std::regex re(R"(\{([A-Za-z_][A-Za-z0-9_]*)\})");
  std::vector<std::string> out;
  // The regex iterator walks over string iterators and keeps them between steps, so the text needs
  // an owned copy that lives as long as the loop.
  const std::string text(path);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1]);
  return out;
}

// Reads all options of a "pick:" kind by calling next_pick_option until it returns nothing; pos
// carries the place from one call to the next. The 5 is the length of "pick:", so callers must
// pass a kind that starts with it.
std::vector<PickOption> pick_options(std::string_view kind) {
  std::vector<PickOption> out;
  std::size_t pos = 0;
  while (auto o = next_pick_option(kind.substr(5), pos)) out.push_back(*o);
  return out;
}

bool has_permission_name(std::string_view name) {
  return std::find(permission_names.begin(), permission_names.end(), name) != permission_names.end();
}

// Pins the sizes of the tables. Whoever adds or removes a page, tab, preset or caption has to
// change the number here as well, which makes an accidental loss visible.
TEST(PageTable, HoldsItsPagesTabsAndSidebar) {
  EXPECT_EQ(page_table.size(), 31u);
  std::set<std::string_view> ids;
  // Starts with the insights tabs because that page is outside page_table; the total of 57
  // includes them.
  std::size_t tabs = insights_page.tabs.size();
  for (const PageDescriptor& p : page_table) {
    EXPECT_TRUE(ids.insert(p.id).second) << "two pages " << p.id;
    tabs += p.tabs.size();
  }
  EXPECT_EQ(tabs, 57u);
  EXPECT_FALSE(ids.count(insights_page.id));
  EXPECT_EQ(column_presets.size(), 20u);
  EXPECT_EQ(role_captions.size(), 7u);
  EXPECT_EQ(short_caption_exceptions.size(), 23u);

  // Counted over every_action, so the actions which the access page shares with the users page
  // count twice. The columns are those of page_table alone.
  std::size_t actions = 0, fields = 0, columns = 0;
  for (const ActionPlace& p : every_action()) {
    ++actions;
    fields += p.action->fields.size();
  }
  for (const PageDescriptor& p : page_table)
    for (const TabDescriptor& t : p.tabs) columns += t.columns.size();
  // Not a contract, but a sudden drop means records went missing.
  EXPECT_GT(actions, 160u);
  EXPECT_GT(fields, 230u);
  EXPECT_GT(columns, 300u);
}

TEST(PageTable, EveryPermissionNamedIsOneOfTheKnownNames) {
  EXPECT_EQ(permission_names.size(), 58u);
  // A set drops duplicates, so equal sizes mean that no name is listed twice.
  std::set<std::string_view> unique(permission_names.begin(), permission_names.end());
  EXPECT_EQ(unique.size(), permission_names.size());
  // regex_match has to cover the whole name: exactly one dot with lower-case letters on both
  // sides, as in "devices.view". The shortcuts of the permission checklist group the names by the
  // part before that dot.
  static const std::regex shape("[a-z]+\\.[a-z]+");
  for (std::string_view name : permission_names) EXPECT_TRUE(std::regex_match(std::string(name), shape)) << name;

  // An empty permission names none, so there is nothing to look up.
  for (const ActionPlace& p : every_action())
    if (!p.action->permission.empty()) {
      EXPECT_TRUE(has_permission_name(p.action->permission)) << p.where << ": " << p.action->permission;
    }
  for (const NavEntry& e : nav_table) {
    if (e.permission.empty()) continue;
    EXPECT_TRUE(has_permission_name(e.permission)) << e.label;
  }
}

// Checks that each kind is either one of the plain words or starts with one of the prefixes. A new
// kind has to be added to one of these two lists.
TEST(PageTable, EveryFieldKindIsOneTheFormsKnow) {
  static const std::set<std::string_view> plain = {"text", "multi", "password", "int", "bool", "customer",
                                                   "company", "group", "device", "devices", "const", "row"};
  static const std::vector<std::string_view> prefixed = {"pick:", "many:", "row:", "rowint:", "rowarr:"};
  for (const ActionPlace& p : every_action()) {
    // A new set for each action: keys must be unique within one action, while different actions
    // may use the same key.
    std::set<std::string_view> keys;
    for (const FieldDescriptor& f : p.action->fields) {
      SCOPED_TRACE(std::string(p.where) + " " + std::string(p.action->label) + " " + std::string(f.key));
      EXPECT_TRUE(keys.insert(f.key).second) << "two fields with one key";
      const bool known = plain.count(f.kind) ||
                         std::any_of(prefixed.begin(), prefixed.end(), [&](auto x) { return f.kind.starts_with(x); });
      EXPECT_TRUE(known) << f.kind;
      // A hidden field takes its value from the row or from its default.
      const bool from_row_or_constant = f.kind == "const" || f.kind == "row" || f.kind.starts_with("row");
      // The rule holds both ways: a hidden field has no label and a visible field must have one.
      // The "row" prefix test also takes in "rowint:" and "rowarr:".
      EXPECT_EQ(f.label.empty(), from_row_or_constant) << f.kind;
      // Values reached through the row need a row.
      if (f.kind.starts_with("row")) {
        EXPECT_TRUE(p.action->flags.needs_row);
      }
    }
  }
}

TEST(PageTable, EveryFixedChoiceParsesAndHoldsItsDefault) {
  std::size_t choices = 0;
  for (const ActionPlace& p : every_action())
    for (const FieldDescriptor& f : p.action->fields) {
      if (!f.kind.starts_with("pick:")) continue;
      ++choices;
      SCOPED_TRACE(std::string(p.action->label) + " " + std::string(f.key));
      const auto options = pick_options(f.kind);
      // One more than the number of bars. next_pick_option skips a piece that has no '=', so a
      // mistyped option shows up as a smaller count: "pick:a=A|nič|b=B=C" has three pieces but
      // gives two options.
      const auto pieces = 1 + std::count(f.kind.begin(), f.kind.end(), '|');
      EXPECT_EQ(static_cast<std::ptrdiff_t>(options.size()), pieces) << "a piece without its '='";
      for (const PickOption& o : options) EXPECT_FALSE(o.label.empty());
      // An empty default is held to the same rule: it passes only when the choice offers an option
      // with an empty value, such as "=Brez odločitve".
      EXPECT_TRUE(std::any_of(options.begin(), options.end(), [&](const PickOption& o) {
        return o.value == f.default_value;
      })) << "default " << f.default_value;
    }
  // Without a lower bound the test would also pass if no field were a fixed choice.
  EXPECT_GT(choices, 15u);
}

// Covers the edges of the splitting: an empty value before '=' is a valid option, a piece without
// '=' is skipped, only the first '=' separates so the label keeps the rest, and an empty list
// gives no options.
TEST(PageTable, FixedChoicesSplitAsTheFormShowsThem) {
  const auto options = pick_options("pick:approved=Odobri|declined=Zavrni|=Brez odločitve");
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[2].value, "");
  EXPECT_EQ(options[2].label, "Brez odločitve");
  const auto skipped = pick_options("pick:a=A|nič|b=B=C");
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[1].value, "b");
  EXPECT_EQ(skipped[1].label, "B=C");
  EXPECT_TRUE(pick_options("pick:").empty());
}

// Checks the form of each path, then fills it with sample values the way the engine would. The
// form depends on the action: a separator has no path, an action that opens a device has only a
// placeholder, and the others start with a known prefix.
TEST(PageTable, EveryPathIsOfAKnownFormWithPlaceholdersTheEngineCanFill) {
  static const std::vector<std::string_view> specials = {"save:", "importmp:", "import:", "web:", "sheet:",
                                                         "updpkg:", "/api/export/"};
  for (const ActionPlace& p : every_action()) {
    const ActionDescriptor& a = *p.action;
    SCOPED_TRACE(p.where + ": " + std::string(a.label));
    EXPECT_TRUE(a.method == "GET" || a.method == "POST" || a.method == "PUT" || a.method == "DELETE");
    // A separator still carries a valid method, which is why the method is checked before this
    // exit.
    if (a.label == "SEP") {
      EXPECT_TRUE(a.path.empty());
      continue;
    }
    const auto names = placeholders(a.path);
    // The count is asserted first because names[0] is read right after it.
    if (a.flags.opens_device) {
      // Only a device id, taken from the row.
      ASSERT_EQ(names.size(), 1u);
      EXPECT_EQ(a.path, "{" + names[0] + "}");
      EXPECT_EQ(a.method, "GET");
    } else if (a.path.starts_with("tool:")) {
      EXPECT_EQ(p.where, "overview_actions");
    } else {
      EXPECT_TRUE(a.path.starts_with("/api/") || a.path == "local:script-file" ||
                  std::any_of(specials.begin(), specials.end(), [&](auto s) { return a.path.starts_with(s); }))
          << a.path;
    }
    // The row gets only the names that the path uses, so a fill that asks for a different key
    // fails. The sample values contain a slash, and the device id a space, to show that such
    // values are accepted.
    nlohmann::json row = nlohmann::json::object();
    for (const std::string& name : names) {
      if (name == "dev") {
        EXPECT_TRUE(p.device_context) << "{dev} without an open device";
      } else {
        // Every name except "dev" is read from the selected row, so the action must be marked as
        // needing one.
        EXPECT_TRUE(a.flags.needs_row) << "{" << name << "} without a row";
        row[name] = "v/" + name;
      }
    }
    const std::optional<std::string> device = p.device_context ? std::optional<std::string>("d 1") : std::nullopt;
    auto filled = fill_action_path(a, device, row);
    ASSERT_TRUE(filled.ok()) << filled.error().message;
    EXPECT_EQ(placeholders(filled.value()).size(), 0u) << filled.value();
    // Both sources are taken away here, the device as well as the row, so a path with only "{dev}"
    // has to fail too. Device-opening actions are left out of this check.
    if (!names.empty() && !a.flags.opens_device) {
      // The same path without its row values is never sent.
      EXPECT_FALSE(fill_action_path(a, std::nullopt, nlohmann::json::object()).ok());
    }
  }
}

// Sorts the endpoints into three forms: "custom:" views without columns, "cmd:" commands with
// optional JSON arguments after a bar, and "/api/" paths. The last two need columns to show their
// rows.
TEST(PageTable, EveryListEndpointIsOfAKnownForm) {
  std::vector<std::pair<const PageDescriptor*, const TabDescriptor*>> tabs;
  for (const PageDescriptor& p : page_table)
    for (const TabDescriptor& t : p.tabs) tabs.push_back({&p, &t});
  for (const TabDescriptor& t : insights_page.tabs) tabs.push_back({&insights_page, &t});
  for (auto [page, tab] : tabs) {
    const std::string_view e = tab->endpoint;
    SCOPED_TRACE(std::string(page->id) + "/" + std::string(tab->title) + " " + std::string(e));
    if (e.starts_with("custom:")) {
      EXPECT_TRUE(e == "custom:account" || e == "custom:server");
      EXPECT_TRUE(tab->columns.empty());
      continue;
    }
    EXPECT_FALSE(tab->columns.empty());
    if (e.starts_with("cmd:")) {
      EXPECT_EQ(page->id, "device");
      const std::size_t bar = e.find('|');
      static const std::regex command("[a-z]+(\\.[a-z]+)+");
      // Takes the command name between "cmd:" and the bar. In "cmd:eventlog.query|{…" the bar is
      // at 18, so 14 characters from position 4 give "eventlog.query"; without a bar the rest of
      // the text is taken. The pattern needs at least one dot.
      EXPECT_TRUE(std::regex_match(std::string(e.substr(4, bar == std::string_view::npos ? e.npos : bar - 4)), command));
      if (bar != std::string_view::npos) {
        // ordered_json keeps the keys as written, whereas plain json would sort them and put
        // "level" before "log" in the dump. With exceptions turned off, bad input gives a
        // discarded value, which fails the object check instead of throwing.
        const auto args = nlohmann::ordered_json::parse(e.substr(bar + 1), nullptr, false);
        ASSERT_TRUE(args.is_object());
        EXPECT_EQ(args.dump(), e.substr(bar + 1)) << "arguments are compact JSON";
      }
      continue;
    }
    EXPECT_TRUE(e.starts_with("/api/"));
    // A list is loaded before any row is selected, so the open device is the only thing a
    // placeholder may name.
    for (const std::string& name : placeholders(e)) EXPECT_EQ(name, "dev");
    for (const ColumnDescriptor& c : tab->columns) {
      EXPECT_FALSE(c.caption.empty());
      EXPECT_FALSE(c.key.empty());
    }
  }
  // The event log arguments keep their written order.
  const PageDescriptor* device = find_page("device");
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(device->tabs.size(), 7u);
  EXPECT_EQ(device->tabs[3].endpoint,
            R"(cmd:eventlog.query|{"log":"System","level":"warning","sinceHours":72,"maxEvents":200})");
}

TEST(PageTable, PagesAreFoundByKind) {
  // Comparing addresses also shows that no two pages share a kind: the look-up returns one page
  // for a kind, so the second of such a pair would fail.
  for (const PageDescriptor& p : page_table) EXPECT_EQ(find_page(p.kind), &p) << p.id;
  // Pages outside the table are not looked up there.
  EXPECT_EQ(find_page(PageKind::Insights), nullptr);
  EXPECT_EQ(find_page(PageKind::Access), nullptr);
}

// The form for a new record and the form for editing it must offer the same fields in the same
// order. A field added to only one of the two fails here.
TEST(PageTable, NewRecordsOfferTheFieldsOfTheirEditors) {
  // Looks through the page's own actions first and then the row actions of its tabs, and returns
  // the first label that matches exactly. "Uredi" and "Uredi …" are therefore different actions,
  // which lets the two cases on "scripts" reach different editors.
  const auto fields_of = [](const PageDescriptor& page, std::string_view label) -> std::span<const FieldDescriptor> {
    for (const ActionDescriptor& a : page.actions)
      if (a.label == label) return a.fields;
    for (const TabDescriptor& t : page.tabs)
      for (const ActionDescriptor& a : t.row_actions)
        if (a.label == label) return a.fields;
    ADD_FAILURE() << "no action " << label << " on " << page.id;
    return {};
  };
  const auto same = [](std::span<const FieldDescriptor> a, std::span<const FieldDescriptor> b) {
    // With both end iterators given, std::equal also compares the lengths, so an extra field at
    // the end is a difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FieldDescriptor& x, const FieldDescriptor& y) {
      return x.key == y.key && x.label == y.label && x.kind == y.kind && x.default_value == y.default_value;
    });
  };
  const struct {
    const char* page;
    const char* created;
    const char* edited;
    std::size_t count;
  } cases[] = {
      {"patches", "Novo pravilo …", "Uredi …", 15},
      {"healing", "Novo pravilo …", "Uredi …", 7},
      {"alerts", "Novo pravilo …", "Uredi", 7},
      {"scripts", "Nova skripta …", "Uredi", 4},
      {"scripts", "Nov profil …", "Uredi …", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.created);
    const PageDescriptor* page = find_page(c.page);
    ASSERT_NE(page, nullptr);
    const auto created = fields_of(*page, c.created);
    // The fixed count keeps two empty lists from passing as equal.
    EXPECT_EQ(created.size(), c.count);
    EXPECT_TRUE(same(created, fields_of(*page, c.edited)));
  }
  const auto policy = fields_of(*find_page("patches"), "Novo pravilo …");
  const auto default_of = [&](std::string_view key) {
    for (const FieldDescriptor& f : policy)
      if (f.key == key) return f.default_value;
    // The mark tells a missing key from a field whose default is empty.
    return std::string_view("?");
  };
  EXPECT_EQ(default_of("windowDays"), "127");
  EXPECT_EQ(default_of("reboot"), "when-nobody");
}

// Any labelled field with "password" in its key, in whatever case, must have the masked kind.
// Hidden fields are skipped because nobody types into them.
TEST(PageTable, PasswordsAreTypedIntoMaskedFields) {
  for (const ActionPlace& p : every_action())
    for (const FieldDescriptor& f : p.action->fields) {
      std::string key(f.key);
      // The parameter is an unsigned char because std::tolower is undefined for negative values
      // other than EOF, which a plain char may hold.
      std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
      if (key.find("password") == std::string::npos || f.label.empty()) continue;
      EXPECT_EQ(f.kind, "password") << p.where << " " << p.action->label << " " << f.key;
    }
}

TEST(Sidebar, HoldsItsEntriesInEightSections) {
  ASSERT_EQ(nav_table.size(), 37u);
  // Collects the sections in the order of their first appearance. The entries of one section need
  // not stand together: the last entry of the table belongs to "STRANKE", the second section.
  std::vector<std::string_view> sections;
  std::set<std::string_view> labels;
  for (const NavEntry& e : nav_table) {
    EXPECT_TRUE(labels.insert(e.label).second) << e.label;
    if (std::find(sections.begin(), sections.end(), e.section) == sections.end()) sections.push_back(e.section);
    // U+E000 to U+F8FF is the private use area of Unicode, where icon fonts place their glyphs.
    EXPECT_GE(e.icon, 0xE000u);
    EXPECT_LE(e.icon, 0xF8FFu);
  }
  const std::vector<std::string_view> expected = {"POMOČ NA DALJAVO", "STRANKE",  "STANJE",  "VARNOST IN KOPIJE",
                                                  "PROGRAMI IN ORODJA", "OMREŽJE", "NASTAVITVE",
                                                  "NAMESTITEV IN IZDAJE"};
  EXPECT_EQ(sections, expected);
  EXPECT_EQ(nav_table[2].label, "Ravik");
  EXPECT_EQ(nav_table[36].label, "Namestitve");
  EXPECT_EQ(nav_table[36].section, "STRANKE");
}

TEST(Sidebar, EveryLabelWithoutADrawerOpensAPage) {
  // These seven labels are left out here. With 37 unique labels in the table, 30 remain, which is
  // the count expected at the end; a new sidebar entry changes one number or the other.
  static const std::set<std::string_view> drawers = {"Poveži", "Naprave", "Ravik", "Pregled",
                                                     "Namestitve", "Kamere", "Omrežje"};
  std::size_t pages = 0;
  for (std::size_t i = 0; i < nav_table.size(); ++i) {
    const NavEntry& e = nav_table[i];
    if (drawers.count(e.label)) continue;
    ++pages;
    const auto choice = page_for_nav_label(e.label);
    ASSERT_TRUE(choice.has_value()) << e.label;
    ASSERT_NE(choice->page, nullptr);
    // The index must be below the number of tabs, so a page opened from the sidebar needs at least
    // one tab.
    EXPECT_LT(choice->tab, choice->page->tabs.size()) << e.label;
    if (choice->page->id != "access") {
      // Matching goes by the position of the entry in nav_table, not by its label. The access page
      // is exempt from this check.
      EXPECT_TRUE(page_matches_nav_entry(*choice->page, i)) << e.label;
    }
  }
  EXPECT_EQ(pages, 30u);
}

// Several labels may lead to one page and differ only in the tab, as the three for "settings" do.
// An unknown or empty label gives no choice at all instead of a default page.
TEST(Sidebar, LabelsOpenTheirPageOnItsTab) {
  const struct {
    const char* label;
    const char* page;  // nullptr: the placeholder page
    std::size_t tab;
  } cases[] = {
      {"Obvestila po e-pošti", "settings", 1}, {"Avtomatizacija", "settings", 2}, {"Nastavitve", "settings", 0},
      {"Uporabniki", "access", 0},             {"Varnost in vloge", "access", 1}, {"Vpogledi", "insights", 0},
      {"Seje", "sessions", 0},                 {"Posodobitve Windows", "patches", 0},
      {"Omrežje", "network", 0},               {"Neznana stran", nullptr, 0},     {"", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto choice = page_for_nav_label(c.label);
    if (!c.page) {
      EXPECT_FALSE(choice.has_value());
      continue;
    }
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->page->id, c.page);
    EXPECT_EQ(choice->tab, c.tab);
  }
  // A page of that title exists, yet the entry opens the settings page.
  ASSERT_NE(find_page("mail"), nullptr);
  EXPECT_EQ(find_page("mail")->title, "Obvestila po e-pošti");
  EXPECT_TRUE(find_page("mail")->tabs.empty());
  EXPECT_EQ(&settings_page(), find_page("settings"));
  // Returns the position of a label, or the table size when it is missing. That size is also used
  // below as a position past the end, which must match no page.
  const auto at = [](std::string_view label) {
    for (std::size_t i = 0; i < nav_table.size(); ++i)
      if (nav_table[i].label == label) return i;
    return nav_table.size();
  };
  EXPECT_TRUE(page_matches_nav_entry(settings_page(), at("Avtomatizacija")));
  // A page with the id "automation" exists as well, but the entry belongs to the settings page, so
  // only that one may match.
  EXPECT_FALSE(page_matches_nav_entry(*find_page("automation"), at("Avtomatizacija")));
  EXPECT_FALSE(page_matches_nav_entry(settings_page(), nav_table.size()));
}

// The access page is put together from two table pages. The first call and later ones return the
// same object, which lets callers keep pointers into it.
TEST(AccessPage, JoinsTheUsersAndRolesPagesOnce) {
  const PageDescriptor& access = build_access_page();
  EXPECT_EQ(&access, &build_access_page());
  EXPECT_EQ(access.id, "access");
  EXPECT_EQ(access.title, "Uporabniki, vloge in API ključi");
  const PageDescriptor* users = find_page("users");
  const PageDescriptor* roles = find_page("roles");
  ASSERT_TRUE(users && roles);
  ASSERT_EQ(access.tabs.size(), 3u);
  EXPECT_EQ(access.tabs[0].endpoint, users->tabs[0].endpoint);
  // Equal addresses show that the columns are shared with the users page and not copied.
  EXPECT_EQ(access.tabs[0].columns.data(), users->tabs[0].columns.data());
  const auto& joined = access.tabs[0].row_actions;
  // The order is the row actions of the users tab, then the actions of the users page, then one
  // extra action at the end. The index runs on through both loops to check exactly that.
  ASSERT_EQ(joined.size(), users->tabs[0].row_actions.size() + users->actions.size() + 1);
  std::size_t i = 0;
  for (const ActionDescriptor& a : users->tabs[0].row_actions) EXPECT_EQ(joined[i++].label, a.label);
  for (const ActionDescriptor& a : users->actions) EXPECT_EQ(joined[i++].label, a.label);
  const ActionDescriptor& offboard = joined.back();
  EXPECT_EQ(offboard.label, "Odjavi sodelavca …");
  EXPECT_EQ(offboard.path, "/api/users/{id}/offboard");
  EXPECT_TRUE(offboard.flags.needs_row && offboard.flags.destructive && offboard.flags.show_result);
  EXPECT_FALSE(offboard.flags.opens_device);
  EXPECT_EQ(access.tabs[1].endpoint, roles->tabs[0].endpoint);
  EXPECT_EQ(access.tabs[2].endpoint, roles->tabs[1].endpoint);
  ASSERT_EQ(access.actions.size(), 1u);
  EXPECT_EQ(access.actions[0].label, access_page_action.label);
}

// Ellipses at the very end go together with the space before them, so "Uredi ……" becomes "Uredi".
// In "Uredi … " the trailing space comes last: it is cut, but the ellipsis stays. Labels such as
// "Nov paket …" are exceptions and stay whole.
TEST(Captions, FlatButtonsDropTheEllipsisUnlessTheLabelIsAnException) {
  const struct {
    const char* label;
    const char* caption;
  } cases[] = {
      {"Uredi …", "Uredi"},
      {"Nov paket …", "Nov paket …"},
      {"Poročilo …", "Poročilo …"},
      {"Posodobi vse zastarele", "Posodobi vse zastarele"},
      {"Uredi … ", "Uredi …"},
      {"Uredi ……", "Uredi"},
      {"Dodaj skripto iz računalnika (.cmd, .bat, .ps1) …", "Dodaj skripto iz računalnika (.cmd, .bat, .ps1) …"},
      {"V podjetje …", "V podjetje"},
      {"…", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(short_action_caption(c.label), c.caption) << c.label;
}

// The number and the null are passed over without ending the walk. "Support" comes back as its own
// name, as does "owner", whose case does not match. Roles that are not an array give nothing.
TEST(Captions, RolesReadTheirCaptionsAndSkipWhatIsNoText) {
  const auto roles = nlohmann::json::parse(R"(["Technician", "Support", 5, null, "Owner"])");
  std::vector<std::string> got;
  std::size_t pos = 0;
  while (auto caption = next_role_caption(roles, pos)) got.push_back(*caption);
  EXPECT_EQ(got, (std::vector<std::string>{"Tehnik", "Support", "Lastnik"}));
  pos = 0;
  EXPECT_FALSE(next_role_caption(nlohmann::json("Owner"), pos).has_value());
  EXPECT_EQ(role_caption("owner"), "owner");  // names compare exactly
}

TEST(Layouts, TabsTakeTheirPresetWhenTheColumnsAgree) {
  const PageDescriptor* sessions = find_page("sessions");
  ASSERT_NE(sessions, nullptr);
  // This tab has a preset with the same number of columns, so the widths come from there. A fixed
  // column has no flex and its minimum equals its width, 91 here; a flexible one has a weight and
  // a smaller minimum.
  const auto layout = tab_column_layout(*sessions, 0);
  ASSERT_EQ(layout.size(), 8u);
  EXPECT_EQ(sessions->tabs[0].columns[4].key, "durationSeconds");
  EXPECT_EQ(layout[4].title, "Trajanje");
  EXPECT_EQ(layout[4].fixed, 91);
  EXPECT_EQ(layout[4].min, 91);
  EXPECT_EQ(layout[4].flex, 0);
  EXPECT_EQ(layout[1].title, "Naprava");
  EXPECT_EQ(layout[1].flex, 1);
  EXPECT_EQ(layout[1].min, 84);

  // The settings page's two tabs of one title take the two presets of their key in order.
  const PageDescriptor& settings = settings_page();
  // Equal titles give equal preset keys, so the key alone cannot tell these tabs apart. The order
  // of the two presets must follow the order of the tabs.
  ASSERT_EQ(settings.tabs[2].title, settings.tabs[3].title);
  const auto webhooks = tab_column_layout(settings, 2);
  const auto schedules = tab_column_layout(settings, 3);
  ASSERT_EQ(webhooks.size(), 5u);
  ASSERT_EQ(schedules.size(), 5u);
  EXPECT_EQ(webhooks[2].title, "Ob");
  EXPECT_EQ(webhooks[2].fixed, 46);
  EXPECT_EQ(schedules[2].title, "Vsak dan ob (UTC)");
  EXPECT_EQ(schedules[2].fixed, 160);
  EXPECT_EQ(schedules[0].min, 40);  // the minimum is at least 40

  // Same key, another number of columns: the default layout.
  static constexpr ColumnDescriptor two[] = {{"A", "a"}, {"B", "b"}};
  static constexpr TabDescriptor tab[] = {{"Seje", "/api/sessions", two, {}}};
  const PageDescriptor odd{"sessions", PageKind::Sessions, "Seje", "", tab, {}};
  const auto plain = tab_column_layout(odd, 0);
  ASSERT_EQ(plain.size(), 2u);
  for (const kit::ColumnSpec& c : plain) {
    EXPECT_EQ(c.flex, 1);
    EXPECT_EQ(c.fixed, 0);
    EXPECT_EQ(c.min, 60);
  }
  EXPECT_EQ(plain[1].title, "B");
  // A tab index past the end gives an empty layout.
  EXPECT_TRUE(tab_column_layout(odd, 1).empty());

  const auto users = tab_column_layout(build_access_page(), 0);
  ASSERT_EQ(users.size(), 9u);
  EXPECT_EQ(users[4].title, "2FA");
  EXPECT_EQ(users[4].fixed, 53);
}

// Guards against a preset that is never used: after a tab is renamed or gains a column, its old
// preset would no longer fit and the tab would quietly get the default layout.
TEST(Layouts, EveryPresetFitsATabOfItsKey) {
  for (const ColumnPreset& preset : column_presets) {
    SCOPED_TRACE(preset.key);
    const std::size_t slash = preset.key.find('/');
    ASSERT_NE(slash, std::string_view::npos);
    // The presets under "roles/" serve the access page, which shows those lists.
    const std::string_view owner = preset.key.substr(0, slash);
    const PageDescriptor* page = owner == "roles" ? &build_access_page() : find_page(owner);
    ASSERT_NE(page, nullptr);
    // Both the title after the slash and the number of columns must agree, the same two things
    // that decide whether a tab takes its preset.
    const bool fits = std::any_of(page->tabs.begin(), page->tabs.end(), [&](const TabDescriptor& t) {
      return t.title == preset.key.substr(slash + 1) && t.columns.size() == preset.columns.size();
    });
    EXPECT_TRUE(fits);
    for (const PresetColumn& c : preset.columns) EXPECT_TRUE(c.width > 0 || c.weight > 0) << c.title;
  }
}

TEST(Menus, OnlyPermittedActionsAreOfferedWithTheirPositions) {
  // Collects the ids of the offered entries. An id is the position in the action table plus one,
  // so it stays the same when entries before it are left out; 0 marks a separator, which has no
  // label.
  const auto ids = [](const nlohmann::json& user) {
    std::vector<std::uint32_t> out;
    std::size_t pos = 0;
    while (auto item = next_permitted_action(device_menu_actions, user, pos)) {
      out.push_back(item->id);
      if (item->id == 0) EXPECT_TRUE(item->label.empty());
      else EXPECT_EQ(item->label, device_menu_actions[item->id - 1].label);
    }
    return out;
  };
  nlohmann::json everything = {{"permissions", nlohmann::json::array()}};
  for (std::string_view p : permission_names) everything["permissions"].push_back(std::string(p));
  EXPECT_EQ(ids(everything), (std::vector<std::uint32_t>{1, 2, 0, 4}));
  // A number among the permissions is ignored. Viewing devices does not bring in the first two
  // actions, while the fourth is offered even to a user who is null.
  EXPECT_EQ(ids({{"permissions", {"devices.view", 7}}}), (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(ids(nullptr), (std::vector<std::uint32_t>{0, 4}));
  // Permissions given as one string instead of an array count as none, even though the string is a
  // permission name.
  EXPECT_EQ(ids({{"permissions", "devices.connect"}}), (std::vector<std::uint32_t>{0, 4}));
}

}  // namespace
}  // namespace vv::pages
