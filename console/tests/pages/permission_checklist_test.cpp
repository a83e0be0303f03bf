/*
 * Checks the shortcut buttons shown above a list of permission choices. group_permission_checklist
 * decides which buttons a set of options gets, checklist_shortcuts_height turns their number into
 * a height, and permission_shortcuts gives each one the values it selects. Those are then run
 * through kit::apply_shortcut on a selection. The buttons depend only on the options: their
 * number, the prefixes before the dot and the ".view" endings.
 */
#include <gtest/gtest.h>

#include "pages/page_table.h"
#include "pages/permission_checklist.h"

namespace vv::pages {
namespace {

// Labels get an "L " in front so that they differ from the values; a shortcut that carried labels
// by mistake would fail.
ChoiceOptions options_of(std::initializer_list<const char*> values) {
  ChoiceOptions out;
  for (const char* v : values) out.emplace_back(v, std::string("L ") + v);
  return out;
}

std::vector<std::string> captions(const std::vector<ChecklistShortcut>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.caption);
  return out;
}

TEST(PermissionChecklist, ShortcutsByOptions) {
  struct Case {
    ChoiceOptions options;
    std::vector<std::string> expected;
  };
  // Five options get no shortcuts although they have two prefixes; six do. Areas follow in the
  // order of their first option, and a prefix without a caption of its own, such as "x", is shown
  // as it is.
  const std::vector<Case> cases = {
      {options_of({"devices.view", "devices.edit", "sessions.view", "a", "b"}), {}},
      {options_of({"devices.view", "devices.edit", "sessions.view", "security.keys", "customers.view", "tickets.x"}),
       {"Izberi vse", "Počisti", "Priporočene", "Naprave", "Seje", "Varnost", "Stranke", "Servis"}},
      // One prefix only (values without a prefix do not count): no group entries, no ".view".
      {options_of({"devices.a", "devices.b", "plain", ".hidden", "devices.c", "devices.d"}),
       {"Izberi vse", "Počisti"}},
      // A section caption already in the list is not repeated.
      {options_of({"Počisti.a", "devices.b", "x.c", "y.d", "z.e", "w.f"}),
       {"Izberi vse", "Počisti", "Naprave", "x", "y", "z", "w"}},
  };
  for (const Case& c : cases) EXPECT_EQ(captions(group_permission_checklist(c.options)), c.expected);
}

TEST(PermissionChecklist, GroupEntriesCarryTheirPrefixAndHeightCountsRowsOfFour) {
  const ChoiceOptions o = options_of({"devices.view", "devices.edit", "sessions.view", "security.keys", "q", "r"});
  const auto list = group_permission_checklist(o);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[3].action, ChecklistAction::Area);
  EXPECT_EQ(list[3].area, "devices");
  EXPECT_EQ(list[2].action, ChecklistAction::Recommended);
  // Six shortcuts at four to a row need two rows of 32. Without shortcuts the height is 0, and the
  // two basic ones take a single row.
  EXPECT_FLOAT_EQ(checklist_shortcuts_height(o), 64.0f);
  EXPECT_FLOAT_EQ(checklist_shortcuts_height(options_of({"a", "b"})), 0.0f);
  EXPECT_FLOAT_EQ(checklist_shortcuts_height(options_of({"a", "b", "c", "d", "e", "f"})), 32.0f);
}

// The toolkit's plain shortcuts carry the values each entry selects, in option order;
// applied to a selection they act as the permission entries always did.
TEST(PermissionChecklist, PlainShortcutsSelectWhatTheirEntriesName) {
  // "devices.run" stands apart from the other device options to show that an area collects its
  // values from the whole list.
  const ChoiceOptions o = options_of({"devices.view", "devices.edit", "sessions.view", "sessions.edit", "x",
                                      "devices.run"});
  const std::vector<kit::ChoiceShortcut> list = permission_shortcuts(o);
  ASSERT_EQ(list.size(), 5u);
  const std::vector<std::string> all{"devices.view", "devices.edit", "sessions.view", "sessions.edit", "x",
                                     "devices.run"};
  EXPECT_EQ(list[0].caption, "Izberi vse");
  EXPECT_EQ(list[0].values, all);
  EXPECT_FALSE(list[0].toggle);
  EXPECT_EQ(list[1].caption, "Počisti");
  EXPECT_TRUE(list[1].values.empty());
  EXPECT_EQ(list[2].values, (std::vector<std::string>{"devices.view", "sessions.view"}));
  EXPECT_EQ(list[3].caption, "Naprave");
  EXPECT_TRUE(list[3].toggle);
  EXPECT_EQ(list[3].values, (std::vector<std::string>{"devices.view", "devices.edit", "devices.run"}));
  EXPECT_EQ(list[4].values, (std::vector<std::string>{"sessions.view", "sessions.edit"}));

  // Only one of the three device values is ticked, so the toggle adds the missing ones instead of
  // clearing. The other area keeps its value.
  std::vector<std::string> sel{"sessions.edit", "devices.edit"};
  kit::apply_shortcut(sel, list[3]);
  EXPECT_EQ(sel, (std::vector<std::string>{"sessions.edit", "devices.view", "devices.edit", "devices.run"}));
  // A shortcut that is not a toggle replaces the selection, so the result is in option order with
  // no duplicates.
  kit::apply_shortcut(sel, list[0]);
  EXPECT_EQ(sel, all);
  EXPECT_TRUE(permission_shortcuts(options_of({"a.b", "c.d"})).empty());
}

// The permission list of the forms: 21 shortcuts in six rows; an area whose
// caption an earlier area took gets none, and the shared button acts on the first.
TEST(PermissionChecklist, ThePermissionListGetsItsTwentyOneShortcuts) {
  ChoiceOptions o;
  for (std::string_view name : permission_names) o.emplace_back(std::string(name), std::string(name));
  EXPECT_EQ(captions(group_permission_checklist(o)),
            (std::vector<std::string>{"Izberi vse", "Počisti", "Priporočene", "Naprave", "Datoteke", "Seje", "Stranke",
                                      "groups", "Uporabniki", "Nastavitve", "Kopije", "Posodobitve", "audit", "Nadzor",
                                      "Avtomatika", "data", "Servis", "Omrežje", "vault", "software", "Varnost"}));
  // 21 shortcuts at four to a row fill five rows and start a sixth: 6 × 32 = 192.
  EXPECT_FLOAT_EQ(checklist_shortcuts_height(o), 192.0f);
  const std::vector<kit::ChoiceShortcut> list = permission_shortcuts(o);
  // Returns a copy; a missing caption is reported and gives an empty shortcut, so the test goes
  // on.
  const auto shortcut = [&](std::string_view caption) {
    for (const kit::ChoiceShortcut& s : list)
      if (s.caption == caption) return s;
    ADD_FAILURE() << caption;
    return kit::ChoiceShortcut{};
  };
  EXPECT_EQ(shortcut("Uporabniki").values, (std::vector<std::string>{"users.manage"}));
  EXPECT_EQ(shortcut("Avtomatika").values, (std::vector<std::string>{"schedules.manage"}));
  EXPECT_EQ(shortcut("Servis").values, (std::vector<std::string>{"service.view", "service.edit", "service.secrets"}));
  // All values of this shortcut are ticked already, so the toggle removes them. "roles.manage"
  // stays because the shortcut covers only the first area with that caption.
  std::vector<std::string> ticked{"users.manage", "roles.manage"};
  kit::apply_shortcut(ticked, shortcut("Uporabniki"));
  EXPECT_EQ(ticked, (std::vector<std::string>{"roles.manage"}));
}

}  // namespace
}  // namespace vv::pages
