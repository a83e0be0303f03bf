// The toolbar's menus, the side pane's texts and the session tools' dialogs.
#include <gtest/gtest.h>

#include "session/pane_text.h"
#include "session/session_dialog_texts.h"
#include "session/session_menus.h"

namespace vv::session {
namespace {

// Builds menus, pane texts and dialog texts from plain state values and compares them with the
// exact command numbers and Slovenian wording. Menus are reduced to two lists, the commands in
// order and the commands that are checked, so a moved, added or wrongly checked entry shows up as
// a list difference. Settings are coded into the command numbers, and separate functions turn a
// chosen command back into its setting. The dialog tests also cover the way back from typed text
// to a port forward request.
std::vector<std::uint32_t> commands(const std::vector<kit::MenuItem>& items) {
  std::vector<std::uint32_t> out;
  for (const auto& i : items) out.push_back(i.action);
  return out;
}

// Keeps menu order, so the expected lists below depend on where the entries stand as well as on
// their state.
std::vector<std::uint32_t> checked(const std::vector<kit::MenuItem>& items) {
  std::vector<std::uint32_t> out;
  for (const auto& i : items)
    if (i.checked) out.push_back(i.action);
  return out;
}

TEST(SessionMenus, TheScreenMenuOffersAllScreensOnlyWithTwoOrMore) {
  const auto one = screen_menu_items(1, 0);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].label, "Zaslon 1");
  EXPECT_TRUE(one[0].checked);
  const auto three = screen_menu_items(3, 255);
  // A command is 1000 plus the monitor's index, and 255 stands for all monitors, hence 1255.
  // Labels count from one, so index 0 is "Zaslon 1".
  EXPECT_EQ(commands(three), (std::vector<std::uint32_t>{1000, 1001, 1002, 1255}));
  EXPECT_EQ(three[3].label, "Vsi zasloni");
  EXPECT_EQ(checked(three), std::vector<std::uint32_t>{1255});
  // The number of entries is held between 1 and 255, even for a count of 0 or 900.
  EXPECT_EQ(monitor_menu_items(0, 0).size(), 1u);
  EXPECT_EQ(monitor_menu_items(900, 0).size(), 255u);
  EXPECT_EQ(monitor_of(1255), std::optional<std::uint8_t>(255));
  EXPECT_EQ(monitor_of(1002), std::optional<std::uint8_t>(2));
  EXPECT_FALSE(monitor_of(999));
}

TEST(SessionMenus, TheViewMenuChecksThePresetAndRateButNoQualityStepForEightyPercent) {
  MenuState m;
  m.mode = ScaleMode::Actual;
  m.quality = 80;
  m.frame_rate = 120;
  const auto items = view_menu_items(m);
  EXPECT_EQ(items.size(), 29u);
  // 501 is the preset for quality 80 at rate 120, and 520 is 400 plus the rate. No quality step is
  // checked because the steps have none for 80.
  EXPECT_EQ(checked(items), (std::vector<std::uint32_t>{3, 501, 520, 6}));
  // These positions are fixed, so an entry inserted earlier in the menu shifts them.
  EXPECT_EQ(items[12].label, "Kakovost: Hitro");
  EXPECT_EQ(items[23].label, "Hitrost: Brez omejitve");
  EXPECT_EQ(items[23].action, 400u);
  m.spanning = true;
  m.full_screen = true;
  m.tiles_only = true;
  const auto spanned = checked(view_menu_items(m));
  // With the three flags set, 42 joins the list and 7 takes the place of 6.
  EXPECT_EQ(spanned, (std::vector<std::uint32_t>{3, 42, 501, 520, 7}));
}

TEST(SessionMenus, CommandsReadBackTheirSettings) {
  EXPECT_EQ(preset_of(501)->quality, 80);
  EXPECT_EQ(preset_of(501)->frame_rate, 120);
  EXPECT_FALSE(preset_of(503));
  // Quality commands are 200 plus the percentage and rate commands 400 plus the rate, with 400
  // itself meaning no limit. A number in the range without a menu step, such as 280 or 450, gives
  // no value.
  EXPECT_EQ(quality_of(270), std::optional<std::uint8_t>(70));
  EXPECT_FALSE(quality_of(280));
  EXPECT_EQ(frame_rate_of(400), std::optional<std::uint8_t>(0));
  EXPECT_EQ(frame_rate_of(565), std::optional<std::uint8_t>(165));
  EXPECT_FALSE(frame_rate_of(450));
}

TEST(SessionMenus, TheMoreMenuTakesTheHandOffOnlyWhenTheRowHasNoRoom) {
  MenuState m;
  EXPECT_EQ(commands(more_menu_items(m)), (std::vector<std::uint32_t>{40, 70, 73, 0, 71, 72, 0, 60, 61, 0, 62}));
  m.handoff_in_menu = true;
  m.terminal_pane = true;
  const auto items = more_menu_items(m);
  // The hand-off, 30, brings its own 0 entry and goes in before 60; the rest keeps its order.
  EXPECT_EQ(commands(items), (std::vector<std::uint32_t>{40, 70, 73, 0, 71, 72, 0, 30, 0, 60, 61, 0, 62}));
  EXPECT_EQ(checked(items), std::vector<std::uint32_t>{40});
  EXPECT_TRUE(handoff_fits(500, 150, 80));
  // 295 less 150 and 80 leaves 65, which is still too little, so the two widths alone do not
  // decide it.
  EXPECT_FALSE(handoff_fits(295, 150, 80));
}

TEST(SessionMenus, FilesAndInputMenus) {
  // No value means the clipboard holds no files, and the label says so instead of giving a count.
  EXPECT_EQ(files_menu_items(std::nullopt)[1].label, "Pošlji kopirane datoteke (v odložišču ni datotek)");
  EXPECT_EQ(files_menu_items(3)[1].label, "Pošlji kopirane datoteke (3) na namizje stranke");
  MenuState m;
  m.input_blocked = true;
  m.view_only = true;
  const auto input = input_menu_items(m);
  EXPECT_EQ(commands(input), (std::vector<std::uint32_t>{10, 11, 0, 12, 13, 0, 14, 15, 16}));
  EXPECT_EQ(checked(input), (std::vector<std::uint32_t>{10, 15}));
}

TEST(SessionMenus, TheFloatingBarIsNarrowBelow1260Dips) {
  // A narrow bar is the window less 24, up to 980: 1000 gives 976, while 1259 would give 1235 and
  // is cut to 980.
  EXPECT_EQ(floating_bar_width(1000), 976);
  EXPECT_FALSE(floating_bar_shows_name(1000));
  EXPECT_EQ(floating_bar_width(1300), 1240);
  EXPECT_TRUE(floating_bar_shows_name(1300));
  EXPECT_EQ(floating_bar_width(1259), 980);
}

TEST(PaneText, TheTerminalShowsItsTailFromACharacterBoundary) {
  std::string text = "x";
  // After the single "x" each character starts at an odd offset. A tail that would begin on an
  // even one has to move forward a byte, so it may be one byte under the limit but never over it.
  for (int i = 0; i < 5000; ++i) text += "é";  // two bytes each: 10,001 bytes
  const auto tail = text_tail(text, terminal_shown_bytes);
  EXPECT_LE(tail.size(), terminal_shown_bytes);
  EXPECT_GE(tail.size(), terminal_shown_bytes - 1);
  // UTF-8 continuation bytes have 10 as their top two bits, so the tail must not start with one.
  EXPECT_NE(static_cast<unsigned char>(tail[0]) & 0xC0, 0x80);
  EXPECT_EQ(text_tail("kratko", 6000), "kratko");
}

TEST(PaneText, BlankEntriesAndHeaders) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\r\n"));
  EXPECT_FALSE(is_blank("  a "));
  EXPECT_EQ(chat_header(true, "09:05"), "Vi · 09:05");
  EXPECT_EQ(chat_header(false, "23:59"), "Stranka · 23:59");
}

TEST(SessionDialogs, DiagnosticsBeforeTheFirstPicture) {
  DiagnosticsInput d;
  // A rate of 0 reads as no limit in the text, not as zero pictures a second.
  d.frame_rate = 0;
  EXPECT_EQ(diagnostics_text(d),
            "Velostran Vuvi · diagnostika seje\n\nPovezava: ni vzpostavljena\nZaslon: 0 × 0\n"
            "Nastavitev: kakovost 100 %, omejitev brez omejitve\nPrenos: samodejno\nKodek: Slika še ni prejeta\n"
            "Pot slike: prek strežnika\nZakasnitev do strežnika: meritev še ni na voljo\n"
            "Preskočene dekodirane slike H.264: 0\n\nMeritve se zbirajo.");
}

TEST(SessionDialogs, DiagnosticsWithMeasurementsAndOneReason) {
  DiagnosticsInput d;
  d.connected = true;
  d.width = 1920;
  d.height = 1080;
  d.quality = 80;
  d.frame_rate = 120;
  d.picture_kind = 2;
  d.direct = true;
  d.rtt_ms = 23;
  d.skipped = 4;
  // Both H.264 reasons hold here, and the failed decoder is named ahead of the missing one.
  d.h264_failed = true;
  d.h264_available = false;
  d.records = 3;
  d.received = 12.345;
  d.decoded = 10;
  d.presented = 9.96;
  // 1.005 has no exact binary form and is stored slightly lower, so two decimals give 1.00. 9.96
  // rounds up to 10.0.
  d.mbits = 1.005;
  const std::string t = diagnostics_text(d);
  EXPECT_NE(t.find("Povezava: vzpostavljena\nZaslon: 1920 × 1080\nNastavitev: kakovost 80 %, omejitev 120 sl./s"),
            std::string::npos);
  EXPECT_NE(t.find("Kodek: Ploščice (JPEG ali PNG)\nPot slike: neposredna (WebRTC)\nZakasnitev do strežnika: 23 ms\n"
                   "Preskočene dekodirane slike H.264: 4\nRazlog za ploščice: dekodirnik H.264 ni vrnil veljavne slike."
                   "\n\nPovprečje zadnjih 3 meritev\nPrejeto: 12.3 slik ali paketov ploščic/s\nDekodirano: 10.0/s\n"
                   "Posodobitve prikaza: 10.0/s\nDohodni promet: 1.00 Mbit/s"),
            std::string::npos)
      << t;
  EXPECT_EQ(t.find("ni na voljo."), std::string::npos);  // one reason only
  // A manual choice of tiles takes precedence over both decoder reasons.
  d.tiles_only = true;
  EXPECT_NE(diagnostics_text(d).find("Prenos: samo ploščice"), std::string::npos);
  EXPECT_NE(diagnostics_text(d).find("Razlog za ploščice: ročna izbira."), std::string::npos);
}

TEST(SessionDialogs, CollaboratorRows) {
  const auto rows = collaborator_rows(nlohmann::json::parse(
      R"([{"userId":"u1","userName":"ana","canControl":true},{"userId":"u2","userName":"bor"},{"canControl":true},{"userId":5}])"));
  // Faulty entries keep their row: a missing or non-text id becomes empty, and a missing name
  // leaves just the control suffix. Input that is not an array gives no rows.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"u1", "ana (ima nadzor)"}));
  EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"u2", "bor"}));
  EXPECT_EQ(rows[2], (std::pair<std::string, std::string>{"", " (ima nadzor)"}));
  EXPECT_EQ(rows[3].first, "");
  EXPECT_TRUE(collaborator_rows(nlohmann::json::object()).empty());
}

TEST(SessionDialogs, ForwardEntries) {
  struct Case {
    const char* target;
    const char* local;
    std::optional<ForwardRequest> want;
  };
  // Blanks around both entries are dropped. The port follows the last colon, so a bracketed IPv6
  // address keeps its inner colons and its brackets. Ports go up to 65535, and a local port of 0
  // is accepted but an empty one is not.
  const Case cases[] = {
      {" 192.168.1.1:80 ", " 0 ", ForwardRequest{"192.168.1.1", 80, 0}},
      {"[fe80::1]:22", "8022", ForwardRequest{"[fe80::1]", 22, 8022}},
      {"printer.local:65535", "65535", ForwardRequest{"printer.local", 65535, 65535}},
      {"192.168.1.1", "0", std::nullopt},
      {"192.168.1.1:65536", "0", std::nullopt},
      {"192.168.1.1:80", "abc", std::nullopt},
      {"192.168.1.1:80", "", std::nullopt},
      {":80", "0", std::nullopt},
      {"host:-1", "0", std::nullopt},
      {"host:8a", "0", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parse_forward_request(c.target, c.local);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.target << " / " << c.local;
    // Refused rows have no request to compare.
    if (!got) continue;
    EXPECT_EQ(got->host, c.want->host);
    EXPECT_EQ(got->port, c.want->port);
    EXPECT_EQ(got->local_port, c.want->local_port);
  }
}

}  // namespace
}  // namespace vv::session
