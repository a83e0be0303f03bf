/*
 * Compares the plain-text technical sheet of a device with its full expected wording.
 * build_tech_sheet combines three inputs: the device's values, its notes, and the time of
 * preparation, which is passed in so that the result is repeatable. The newest snapshot among the
 * notes supplies the settings part, and the ordinary notes supply the closing list.
 */
#include "checks/tech_sheet.h"

#include <gtest/gtest.h>

namespace vv::checks {
namespace {

SheetNote note(std::string text, std::int64_t time, std::string author = "Ana") {
  // The display time is made from the sort key, so time 300 prints as "t300" and the expected text
  // shows which note was chosen.
  return {std::move(text), time, "t" + std::to_string(time), std::move(author), std::nullopt};
}

SheetNote snapshot_note(std::int64_t time, SnapshotSections sections) {
  // The text holds no items, so the settings on the sheet can only come from the sections set
  // below.
  SheetNote n = note("[KX-POSNETEK v1]\n…", time);
  n.snapshot = std::move(sections);
  return n;
}

TEST(TechSheet, GoldenText) {
  TechSheetValues v;
  v.display_name = "PC-ANA";
  v.customer = "Mizarstvo Novak";
  v.state = "Povezan";
  v.last_seen = "";
  v.hardware = "Dell, OptiPlex 7090";
  // Blank values and the empty brackets of ram get no line on the sheet, just like the empty
  // last_seen.
  v.serial = "  ";
  v.cpu = "Intel Core i5-10500 (6 jeder)";
  v.ram = "()";
  v.disks = "C: 120/476 GB";
  v.os = "Windows 11 Pro 23H2";
  v.architecture = "x64";
  v.agent = "3.4.1";
  v.uptime = "2 d 4 h";
  v.reboot = "da";
  v.local_ip = "192.168.1.20";
  v.mac = "00-11-22-33-44-55";

  SnapshotItems forty;
  for (int i = 1; i <= 40; ++i) forty.insert("Program " + std::to_string(i));
  // Items stand in byte order: skrbnik10 before skrbnik2.
  SnapshotItems admins;
  for (int i = 1; i <= 40; ++i) admins.insert("PC\\skrbnik" + std::to_string(i));

  // The automatic notes at 900 and 950 are left out despite being newest. Of the others the five
  // latest remain, equal times in list order, so 20 and 10 drop out. Each shows its first line
  // only, at most 200 characters. Two snapshots share time 300 and the first listed wins.
  const std::vector<SheetNote> notes = {
      snapshot_note(100, {{"Omrežje", {"Ethernet 192.168.1.20"}}}),
      note("Pregledi naprave PC-ANA (1. 7. 2026 08:00): 1 napak", 900),
      note("Zamenjan toner\r\nveč besedila", 200, "Bojan"),
      snapshot_note(300, {{"Programi", forty}, {"Skrbniki", admins}, {"Omrežje", {"Wi-Fi 10.0.0.5"}}}),
      note("Varen ponovni zagon: uspel", 950),
      note("Prva", 10),
      note("Druga", 20),
      note("Tretja", 30),
      note("Enaka A", 500),
      note("Enaka B", 500),
      note(std::string(250, 'x'), 400),
      snapshot_note(300, {{"Omrežje", {"enako star, drugi: ne velja"}}}),
  };
  std::string want =
      "TEHNIČNI LIST: PC-ANA\nPripravljeno 3. 7. 2026 09:05 (Velostran Vuvi)\n"
      "\n== Splošno ==\nStranka: Mizarstvo Novak\nStanje: Povezan\n"
      "\n== Strojna oprema ==\nProizvajalec, model: Dell, OptiPlex 7090\nProcesor: Intel Core i5-10500 (6 jeder)\n"
      "Diski: C: 120/476 GB\n"
      "\n== Sistem ==\nWindows: Windows 11 Pro 23H2\nArhitektura: x64\nAgent: 3.4.1\nČas delovanja: 2 d 4 h\n"
      "Čaka na ponovni zagon: da\n"
      "\n== Omrežje ==\nLokalni IP: 192.168.1.20\nMAC: 00-11-22-33-44-55\n"
      "\n== Nastavitve (posnetek t300) ==\nOmrežje:\n  - Wi-Fi 10.0.0.5\nSkrbniki:\n";
  int shown = 0;
  // Only 25 of the 40 administrators are listed, and nothing marks the rest. In byte order the
  // last one shown is skrbnik31. Programs appear only as a count.
  for (const std::string& admin : admins)
    if (shown++ < 25) want += "  - " + admin + "\n";
  want += "Nameščenih programov: 40\n"
          "\n== Zadnje opombe ==\n"
          "t500 Ana: Enaka A\nt500 Ana: Enaka B\nt400 Ana: " + std::string(200, 'x') + "\n"
          "t200 Bojan: Zamenjan toner\nt30 Ana: Tretja\n";
  EXPECT_EQ(build_tech_sheet(v, notes, "3. 7. 2026 09:05"), want);
}

TEST(TechSheet, WithoutSnapshotOrNotes) {
  TechSheetValues v;
  v.display_name = "X";
  // The four device headings stay even with nothing under them, while a hint replaces the settings
  // and the notes heading is dropped.
  EXPECT_EQ(build_tech_sheet(v, {}, "n"),
            "TEHNIČNI LIST: X\nPripravljeno n (Velostran Vuvi)\n"
            "\n== Splošno ==\n\n== Strojna oprema ==\n\n== Sistem ==\n\n== Omrežje ==\n"
            "\n(Posnetka nastavitev še ni: Pregledi → Posnetek nastavitev → Shrani kot izhodišče.)\n");
}

}  // namespace
}  // namespace vv::checks
