/*
 * Checks the quick entries offered above a list of permission options: their captions, their order
 * and the height they take. Each option is a value such as "devices.view" with a label; the part
 * before the dot decides its group, and the entry list is built from the options alone. The height
 * follows from the same options, so the two must agree on how many entries there are.
 */
#include <gtest/gtest.h>

#include "shell/permission_checklist.h"

namespace vv::shell {
namespace {

ChoiceOptions options_of(std::initializer_list<const char*> values) {
  ChoiceOptions out;
  for (const char* v : values) out.emplace_back(v, std::string("L ") + v);
  return out;
}

std::vector<std::string> captions(const std::vector<ChecklistEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.caption);
  return out;
}

TEST(PermissionChecklist, ShortcutsByOptions) {
  struct Case {
    ChoiceOptions options;
    std::vector<std::string> expected;
  };
  // Five options get no entries although they span two prefixes, while the six-option lists get
  // them. "Priporočene" appears where some value ends in ".view", and a prefix without a known
  // caption, such as "tickets", is shown as it stands.
  const std::vector<Case> cases = {
      {options_of({"devices.view", "devices.edit", "sessions.view", "a", "b"}), {}},
      {options_of({"devices.view", "devices.edit", "sessions.view", "security.keys", "customers.view", "tickets.x"}),
       {"Izberi vse", "Počisti", "Priporočene", "Naprave", "Seje", "Varnost", "Stranke", "tickets"}},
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
  EXPECT_EQ(list[3].action, ChecklistAction::Group);
  EXPECT_EQ(list[3].prefix, "devices");
  EXPECT_EQ(list[2].action, ChecklistAction::Recommended);
  // Six entries fill two rows of four, 64 in all, so a row is 32 high. The six options without a
  // prefix still get the two general entries, hence one row.
  EXPECT_FLOAT_EQ(permission_checklist_height(o), 64.0f);
  EXPECT_FLOAT_EQ(permission_checklist_height(options_of({"a", "b"})), 0.0f);
  EXPECT_FLOAT_EQ(permission_checklist_height(options_of({"a", "b", "c", "d", "e", "f"})), 32.0f);
}

}  // namespace
}  // namespace vv::shell
