// The navigation rules of the main window: sidebar width, permissions,
// sections and presets, shortcuts with an injected Ctrl, page dispatch and
// banners, the end of the frame, the title bar's texts, and the test runner's
// pure steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "records/user.h"
#include "shell/frame_end.h"
#include "pages/nav_rules.h"
#include "shell/page_dispatch.h"
#include "shell/shell_start.h"
#include "shell/shortcuts.h"
#include "shell/test_runner.h"
#include "shell/test_script.h"
#include "shell/title_bar.h"
#include "support/test_hooks.h"

namespace vv::shell {
namespace {

// Calls the navigation, shortcut, dispatch, title bar and test script functions directly with
// fixed inputs and compares what they return, without a window or a server. Many expectations are
// positions in pages::nav_table, so inserting or moving an entry there shifts numbers in several
// tests at once. The two user records feed the permission cases: one has an empty permission list,
// the other may view devices and sessions. No test depends on another; the one that sets hook
// variables clears them again itself.
const nlohmann::json no_rights = {{"permissions", nlohmann::json::array()}};
// nlohmann reads a braced list as an object only when each element is a pair that starts with a
// string, so the two names inside stay a plain array.
const nlohmann::json viewer = {{"permissions", {"devices.view", "sessions.view"}}};

// Turns positions into labels so that a failed comparison prints names instead of numbers. The
// positions must lie inside nav_table; nothing here checks them.
std::vector<std::string> labels(const std::vector<std::size_t>& positions) {
  std::vector<std::string> out;
  for (std::size_t p : positions) out.emplace_back(pages::nav_table[p].label);
  return out;
}

// The two maxima fit the window's width less 650: 900 gives 250 and 1010 gives 360, which is also
// where a setting of 500 ends at 1380. At 700 that would leave 50, yet 208 is expected, so the
// minimum wins over the maximum.
TEST(SidebarWidth, ClampedToTheWindow) {
  const struct {
    float setting, window, width;
  } cases[] = {
      {248, 1380, 248}, {500, 1380, 360}, {500, 900, 250}, {100, 900, 208},
      {230, 900, 230},  {400, 1010, 360}, {300, 700, 208}, {std::numeric_limits<float>::quiet_NaN(), 1380, 208},
  };
  // The comparison is exact. For the NaN setting it also proves that a real number comes back,
  // since NaN equals nothing, not even itself.
  for (const auto& c : cases) EXPECT_EQ(pages::sidebar_width(c.setting, c.window), c.width) << c.setting << " " << c.window;
  EXPECT_EQ(pages::sidebar_max_width(900), 250);
  EXPECT_EQ(pages::sidebar_max_width(1010), 360);
}

// An entry is found only if its label matches and the user holds the right it asks for. "Poveži"
// is found without any right and "Nastavitve" even with a null user record, so code that reads the
// record must accept null.
TEST(Permissions, EntriesWithoutTheRightAreSkipped) {
  EXPECT_EQ(pages::find_permitted_nav_entry(pages::nav_table, "Naprave", viewer), 1u);
  EXPECT_EQ(pages::find_permitted_nav_entry(pages::nav_table, "Naprave", no_rights), std::nullopt);
  EXPECT_EQ(pages::find_permitted_nav_entry(pages::nav_table, "Poveži", no_rights), 0u);
  EXPECT_EQ(pages::find_permitted_nav_entry(pages::nav_table, "Nastavitve", nlohmann::json()), 28u);
  // The receiver's entry is never a start page.
  EXPECT_EQ(pages::find_permitted_nav_entry(pages::nav_table, "Ravik", viewer), std::nullopt);
  // nav_position looks at the label alone: it finds "Ravik", which the permitted search just above
  // refuses for the same table.
  EXPECT_EQ(pages::nav_position(pages::nav_table, "Ravik"), 2u);
  EXPECT_EQ(pages::nav_position(pages::nav_table, "Revizijski dnevnik"), 33u);
  EXPECT_EQ(pages::nav_position(pages::nav_table, "ni ga"), std::nullopt);
  // Malformed records must yield false instead of throwing: first a list with a number and a name
  // that merely begins like the right, then a bare string where a list belongs. Names are compared
  // whole, so "devices.viewx" does not grant "devices.view".
  EXPECT_FALSE(records::has_permission({{"permissions", {1, "devices.viewx"}}}, "devices.view"));
  EXPECT_FALSE(records::has_permission({{"permissions", "devices.view"}}, "devices.view"));
  const std::vector<std::string> tabs{"Pregled", "Datoteke"};
  // Labels match by exact case; the lower-case spelling finds nothing.
  EXPECT_EQ(pages::label_position(tabs, "Datoteke"), 1u);
  EXPECT_EQ(pages::label_position(tabs, "datoteke"), std::nullopt);
}

TEST(Presets, FoldTheOtherSectionsAndNeedTheirStartPage) {
  // Stops the test on a different count, because the lines below index the presets up to position
  // 2.
  ASSERT_EQ(pages::view_presets.size(), 3u);
  // Five of the eight sections come back folded, and the comparison covers their order as well, so
  // renaming or reordering sections shows up here.
  EXPECT_EQ(pages::preset_folded_sections(pages::view_presets[1]),
            (std::vector<std::string>{"POMOČ NA DALJAVO", "STRANKE", "PROGRAMI IN ORODJA", "NASTAVITVE",
                                      "NAMESTITEV IN IZDAJE"}));
  EXPECT_TRUE(pages::preset_folded_sections(pages::view_presets[2]).empty());
  EXPECT_TRUE(pages::preset_enabled(pages::view_presets[0], no_rights));   // "Poveži"
  EXPECT_FALSE(pages::preset_enabled(pages::view_presets[2], no_rights));  // "Naprave" needs devices.view
  EXPECT_FALSE(pages::preset_enabled(pages::view_presets[1], no_rights));
  EXPECT_TRUE(pages::preset_enabled(pages::view_presets[2], viewer));
}

TEST(Sections, FoldingTogglesAndUnfoldingRemovesEveryCopy) {
  // "STANJE" is in the list twice on purpose: removing just the first copy would leave the section
  // folded after it was unfolded.
  std::vector<std::string> folded{"STANJE", "OMREŽJE", "STANJE"};
  pages::unfold_section(folded, "STANJE");
  EXPECT_EQ(folded, std::vector<std::string>{"OMREŽJE"});
  // Toggling appends a section that is absent and removes one that is present; the order of the
  // others stays as it was.
  pages::toggle_section(folded, "STRANKE");
  EXPECT_EQ(folded, (std::vector<std::string>{"OMREŽJE", "STRANKE"}));
  pages::toggle_section(folded, "OMREŽJE");
  EXPECT_EQ(folded, std::vector<std::string>{"STRANKE"});
  // Every entry's section is one of the eight, so no entry is left out of the sidebar.
  for (const pages::NavEntry& e : pages::nav_table)
    EXPECT_NE(std::find(pages::nav_sections.begin(), pages::nav_sections.end(), e.section), pages::nav_sections.end()) << e.label;
}

// The choice runs in steps: a test page that exists wins even without rights, an unknown one ("Ni
// strani") falls back to the configured label, and a label the user may not open falls back to
// position 0.
TEST(StartPage, TestPageWinsWithoutPermissionElseThePermittedStart) {
  EXPECT_EQ(start_position(std::string("Stena"), "Poveži", no_rights), 5u);
  EXPECT_EQ(start_position(std::string("Ni strani"), "Naprave", viewer), 1u);
  // Position 0 is "Poveži", which needs no right, so a user without permissions still gets a page.
  EXPECT_EQ(start_position(std::nullopt, "Naprave", no_rights), 0u);
  EXPECT_EQ(start_position(std::nullopt, "Pregled", viewer), 11u);
}

TEST(Shortcuts, ReadWithTheInjectedCtrlState) {
  const std::vector<std::uint32_t> ctrl_k{'K'};
  EXPECT_TRUE(palette_key(ctrl_k, true));
  EXPECT_FALSE(palette_key(ctrl_k, false));
  using K = Shortcut::Kind;
  // 0x74 is the virtual key code of F5. '0' and 'A' have no shortcut and are skipped, while the
  // repeated 'T' must come out twice: both presses in one frame count, in the order they were
  // made.
  const std::vector<std::uint32_t> keys{'9', '0', 'T', 'T', 0x74, '5', 'A'};
  EXPECT_EQ(read_shortcuts(keys, true), (std::vector<Shortcut>{{K::Page, 33}, {K::Theme}, {K::Theme}, {K::Reload},
                                                               {K::Page, 5}}));
  // Without Ctrl only F5 counts.
  EXPECT_EQ(read_shortcuts(keys, false), (std::vector<Shortcut>{{K::Reload}}));
  std::vector<std::string> pages;
  // The digits lead to chosen entries, not to the digit less one: '1' gives position 0, but '5'
  // gives 5 and '9' gives 33. Comparing labels shows which page each digit really opens.
  for (char d = '1'; d <= '9'; ++d) {
    const std::vector<std::uint32_t> one{static_cast<std::uint32_t>(d)};
    // at(0) throws if a digit yields no shortcut, which fails the test instead of reading past the
    // end of an empty list.
    pages.emplace_back(pages::nav_table[read_shortcuts(one, true).at(0).nav_index].label);
  }
  EXPECT_EQ(pages, (std::vector<std::string>{"Poveži", "Naprave", "Ravik", "Seje", "Stena", "Zahtevki", "Naročnine",
                                             "Pregled", "Revizijski dnevnik"}));
}

// Position and label are passed together and must agree with nav_table, so moving an entry there
// means changing the pairs here. The loop below takes both from the table and needs no upkeep.
TEST(Dispatch, BodiesByPositionAndLabel) {
  EXPECT_EQ(page_body(0, "Poveži"), PageBody::Home);
  EXPECT_EQ(page_body(1, "Naprave"), PageBody::DeviceList);
  EXPECT_EQ(page_body(11, "Pregled"), PageBody::Dashboard);
  EXPECT_EQ(page_body(36, "Namestitve"), PageBody::Installations);
  EXPECT_EQ(page_body(2, "Ravik"), PageBody::Receiver);
  EXPECT_EQ(page_body(26, "Kamere"), PageBody::Camera);
  EXPECT_EQ(page_body(25, "Omrežje"), PageBody::Network);
  EXPECT_EQ(page_body(13, "Vpogledi"), PageBody::Table);
  EXPECT_EQ(page_body(33, "Revizijski dnevnik"), PageBody::Table);
  // Every table entry has a page (or the insights page), so none falls to the placeholder.
  for (std::size_t i = 0; i < pages::nav_table.size(); ++i) {
    if (page_body(i, pages::nav_table[i].label) == PageBody::Table) {
      EXPECT_TRUE(pages::page_for_nav_label(pages::nav_table[i].label).has_value()) << pages::nav_table[i].label;
    }
  }
}

// The device list page takes its own list reply only while it is drawn; under
// a device page, or on any other page, the frame takes it.
TEST(Dispatch, TheFrameTakesTheDeviceListUnlessTheListPageIsDrawn) {
  EXPECT_TRUE(device_list_drawn(1, "Naprave", false));
  EXPECT_FALSE(device_list_drawn(1, "Naprave", true));
  EXPECT_FALSE(device_list_drawn(0, "Poveži", false));
  EXPECT_FALSE(device_list_drawn(11, "Pregled", true));
}

// Several labels share one text, which is why they are compared with each other instead of with a
// copy of it. A label without a banner, in the wrong case or empty gives an empty text.
TEST(Dispatch, BannersByExactLabel) {
  EXPECT_TRUE(banner_text("Naprave").starts_with("Vsi računalniki strank."));
  EXPECT_EQ(banner_text("Avtomatizacija"), banner_text("Nastavitve"));
  EXPECT_EQ(banner_text("Obvestila po e-pošti"), banner_text("Nastavitve"));
  EXPECT_EQ(banner_text("Varnost in vloge"), banner_text("Uporabniki"));
  for (const char* none : {"Ravik", "Stena", "Zahtevki", "Kamere", "Varnostna osnova", "naprave", ""})
    EXPECT_TRUE(banner_text(none).empty()) << none;
  EXPECT_FALSE(banner_text("Varnostne kopije").empty());
  // The two heights fit a base of 20 plus 16 for each unit of the argument: 20 + 16 = 36 and 20 +
  // 3 x 16 = 68.
  EXPECT_EQ(banner_height(1), 36);
  EXPECT_EQ(banner_height(3), 68);
}

// "Vpogledi" is missing from the walk although page_body gives it the Table body, so the walk
// cannot be derived from the body kind alone. A new entry with a table page changes the count of
// 30.
TEST(Walk, EveryEntryWithATablePageInSidebarOrder) {
  const std::vector<std::string> walk = labels(pages::walk_positions());
  EXPECT_EQ(walk.size(), 30u);
  EXPECT_EQ(walk.front(), "Seje");
  EXPECT_EQ(walk.back(), "Izdaje in posodobitve");
  for (const char* absent : {"Poveži", "Naprave", "Ravik", "Pregled", "Vpogledi", "Kamere", "Namestitve"})
    EXPECT_EQ(std::find(walk.begin(), walk.end(), absent), walk.end()) << absent;
}

TEST(FrameEnd, PageLineFadeAndViewer) {
  // The part in brackets appears only when the key holds a device id; without one the tab number
  // is left out.
  EXPECT_EQ(page_change_line("Naprave", PageKey{1, std::nullopt, 0}), "stran Naprave");
  EXPECT_EQ(page_change_line("Naprave", PageKey{1, std::string("d-7"), 9}), "stran Naprave (naprava d-7, zavihek 9)");
  EXPECT_EQ(fade_alpha(0), 191u);  // 0.75 of 255
  // At 120 of 240 half the time is left, and the cube of one half is the 0.125 used here. 23.9
  // becomes 24 while 191.25 above becomes 191, so the result is rounded to the nearest value, not
  // cut off.
  EXPECT_EQ(fade_alpha(120), 24u);  // 0.125 x 0.75 x 255 = 23.9
  EXPECT_EQ(fade_alpha(239.9), 0u);
  EXPECT_EQ(fade_alpha(240), 0u);
  // Long after the end the value must stay 0; an unclamped curve would go negative and could not
  // be held in an unsigned result.
  EXPECT_EQ(fade_alpha(5000), 0u);
  // The picture gets 1000 - 32 = 968 by 700 - 64 = 636. The width limits here: 968 / 1920 is about
  // 0.504, against 0.589 for the height. The picture is then 968 x 544.5 and lands at x = 16 and y
  // = (636 - 544.5) / 2 + 16 = 61.75.
  const ViewerPlacement v = viewer_placement(1000, 700, 1920, 1080);
  EXPECT_FLOAT_EQ(v.scale, std::min(968.0f / 1920, 636.0f / 1080));
  EXPECT_FLOAT_EQ(v.x, (1000 - 1920 * v.scale) / 2);
  EXPECT_FLOAT_EQ(v.y, (700 - 64 - 1080 * v.scale) / 2 + 16);
  EXPECT_GT(viewer_placement(1000, 700, 320, 200).scale, 1.0f);  // a small picture is enlarged
  // A picture without width gives scale 0 instead of a division by zero.
  EXPECT_EQ(viewer_placement(1000, 700, 0, 200).scale, 0.0f);
}

TEST(TitleBar, HubAndSessionPillTexts) {
  EXPECT_EQ(hub_pill_text(1), "V živo");
  EXPECT_EQ(hub_pill_text(2), "Brez povezave");
  // Any state other than 1 and 2 reads as connecting, so an unknown number such as 9 does not show
  // up as live.
  EXPECT_EQ(hub_pill_text(0), "Povezujem …");
  EXPECT_EQ(hub_pill_text(9), "Povezujem …");
  // Minutes do not roll over into hours: 4503 seconds are 75:03. A negative duration is shown as
  // zero.
  EXPECT_EQ(session_pill_text("Pisarna", 75 * 60 + 3), "Pisarna  75:03");
  EXPECT_EQ(session_pill_text("A", 59), "A  00:59");
  EXPECT_EQ(session_pill_text("A", -5), "A  00:00");
}

TEST(TestScript, StepsAndCommands) {
  // Steps are split at semicolons only. The empty step between two of them is kept, and so is the
  // space inside a path.
  EXPECT_EQ(split_test_script("page:Naprave;;w;dump:C:\\a b.txt"),
            (std::deque<std::string>{"page:Naprave", "", "w", "dump:C:\\a b.txt"}));
  // An empty script is one empty step, not an empty list.
  EXPECT_EQ(split_test_script(""), std::deque<std::string>{""});
  // Only the first colon separates verb and argument, so a path with a drive letter, or with
  // further colons, survives whole.
  const TestCommand c = split_test_command("shot:C:\\x:y.png");
  EXPECT_EQ(c.verb, "shot");
  EXPECT_EQ(c.argument, "C:\\x:y.png");
  EXPECT_EQ(split_test_command("w").verb, "w");
  EXPECT_EQ(split_test_command("w").argument, "");
  EXPECT_EQ(parse_step_number("27"), 27u);
  EXPECT_EQ(parse_step_number("4294967295"), 4294967295u);
  // 4294967295 is the largest value 32 bits hold; one more is refused instead of wrapping to 0.
  // Signs, spaces and trailing letters are refused too, not skipped.
  for (const char* bad : {"", "-1", "4294967296", "2x", " 2", "x"}) EXPECT_EQ(parse_step_number(bad), std::nullopt) << bad;
  const std::vector<std::string> drawn{"Naprave", "Vsi računalniki strank."};
  // The text may be part of any drawn string: "računalniki" is found inside the second one.
  EXPECT_EQ(expect_line(drawn, "računalniki"), "PASS expect računalniki");
  EXPECT_EQ(expect_line(drawn, "Stena"), "FAIL expect Stena");
  EXPECT_EQ(expect_line({}, "Naprave"), "FAIL expect Naprave");
}

TEST(TestScript, ClicknLineWritesThePositionWithEveryDigit) {
  const struct {
    gfx::Rect at;
    const char* line;
  } cases[] = {
      {{0, 0, 0, 0}, "clickn at (0.0, 0.0)"},          // a widget not drawn in this frame
      {{276, 98, 120, 32}, "clickn at (276.0, 98.0)"},
      {{261.25f, 60.5f, 10, 10}, "clickn at (261.25, 60.5)"},  // not rounded to one place
      {{413.3333f, 75.125f, 10, 10}, "clickn at (413.3333, 75.125)"},
  };
  // Whole numbers keep one zero after the point, and fractions keep the digits that the float was
  // written with. Printing 413.3333f as a double would bring in further digits and fail the third
  // decimal case.
  for (const auto& c : cases) EXPECT_EQ(clickn_line(c.at), c.line);
}

TEST(TestScript, NetflowChoiceTakesAnyForAValueThatIsNotUnicode) {
  const std::wstring ip = std::wstring(L"10.0.0.") + wchar_t(0xD800);  // a lone surrogate half
  testing_support::set_hook_variable(L"KX_NETFLOW_DEVICE", L"Pisarna");
  testing_support::set_hook_variable(L"KX_NETFLOW_IP", ip.c_str());
  // Both variables are cleared right after this read, so that tests running later in the same
  // process do not pick them up. The unreadable address must not spoil the other field: the device
  // fragment is still taken.
  const TestHooks read = read_test_hooks();
  testing_support::set_hook_variable(L"KX_NETFLOW_DEVICE", nullptr);
  testing_support::set_hook_variable(L"KX_NETFLOW_IP", nullptr);
  EXPECT_EQ(read.netflow.device_fragment, "Pisarna");
  EXPECT_EQ(read.netflow.device_ip, "");
}

TEST(TestScript, WheelStepsNameAWidgetAndSignedNotches) {
  const auto down = parse_wheel_step("chk.row.0:-12");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->id, "chk.row.0");
  EXPECT_EQ(down->notches, -12);
  // The notches follow the last colon, so an id may hold colons of its own.
  const auto up = parse_wheel_step("a:b:3");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->id, "a:b");
  EXPECT_EQ(up->notches, 3);
  // A step is refused whole when the id or the notches are missing, when a space or letter stands
  // beside the number, or when the number does not fit, as with 99999999999.
  for (const char* bad : {"", "chk.row.0", ":-3", "chk.row.0:", "chk.row.0:x", "chk.row.0:2x", "chk.row.0: 2",
                          "chk.row.0:99999999999"})
    EXPECT_FALSE(parse_wheel_step(bad)) << bad;
}

TEST(TestScript, GalleryTargetsAndSteps) {
  std::vector<PlacedWidget> widgets;
  widgets.push_back({1, {100, 100, 10, 10}});  // in the sidebar
  widgets.push_back({2, {300, 50, 10, 10}});   // in the title bar
  // Lies just inside the page area, past the left and the top edge that rule out the two widgets
  // above.
  widgets.push_back({3, {261, 61, 10, 10}});
  widgets.push_back({3, {400, 400, 10, 10}});  // the same id again
  for (std::uint64_t id = 10; id < 30; ++id) widgets.push_back({id, {500, 200, 10, 10}});
  const std::vector<std::uint64_t> targets = gallery_targets(widgets);
  // 21 different ids lie in the page area, 3 and 10 to 29, and the list stops at 12. The second
  // widget with id 3 adds nothing, so 10 follows directly.
  ASSERT_EQ(targets.size(), 12u);
  EXPECT_EQ(targets[0], 3u);
  EXPECT_EQ(targets[1], 10u);
  const std::vector<std::string> steps = gallery_steps(12, "C:\\g", "Obvestila po e-pošti");
  // Each target takes nine steps, 12 x 9 = 108: the click, two waits, the shot, Escape (27) twice,
  // the page again and two waits. Reopening the page gives the next click a fresh start.
  ASSERT_EQ(steps.size(), 108u);
  EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + 9),
            (std::vector<std::string>{"clickn:0", "w", "w", "shot:C:\\g/obvestila-po-e-pošti-00.png", "key:27",
                                      "key:27", "page:Obvestila po e-pošti", "w", "w"}));
  // Target 11 begins at step 11 x 9 = 99, and its shot is the fourth step of the nine.
  EXPECT_EQ(steps[99 + 3], "shot:C:\\g/obvestila-po-e-pošti-11.png");
  EXPECT_EQ(gallery_page_name("Izdaje in posodobitve"), "izdaje-in-posodobitve");
  EXPECT_EQ(gallery_page_name("Poveži"), "poveži");
  // A character that is no letter becomes a hyphen, as a space does, while letters such as "š" and
  // "ž" are kept and only lowered.
  EXPECT_EQ(gallery_page_name("A×B"), "a-b");
}

}  // namespace
}  // namespace vv::shell
