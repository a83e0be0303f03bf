// The status lines of the quality and printer tools, from the server's reports.
#include <gtest/gtest.h>

#include "checks/report_lines.h"

namespace vv::checks {
namespace {

using json = nlohmann::json;

// The time under a key as the tools would show it, fixed for the tables.
std::string fixed_time(const json& record, std::string_view key) {
  // A missing key and a value that is not a string both count as an unknown time.
  const auto it = record.find(std::string(key));
  return it != record.end() && it->is_string() ? "T(" + it->get<std::string>() + ")" : "Čas ni znan";
}

// Plain tuples let a failed comparison print the title and detail of each line.
std::vector<std::tuple<std::string, std::string, FindingLevel>> flat(const std::vector<ScriptFinding>& lines) {
  std::vector<std::tuple<std::string, std::string, FindingLevel>> out;
  for (const ScriptFinding& f : lines) out.emplace_back(f.title, f.detail, f.level);
  return out;
}

TEST(QualityLines, AdviceThenSessions) {
  const json report = json::parse(R"({
    "advice": [{"Raven": "V redu", "Ugotovitev": "Pot je neposredna", "Zakaj": "P2P deluje."},
               {"Raven": "Opozorilo", "Ugotovitev": "Visoka zakasnitev"},
               {"Raven": "opozorilo", "Ugotovitev": "Male črke", "Zakaj": 5},
               {"Ugotovitev": "Brez ravni", "Zakaj": "x"}],
    "items": [{"at": "2026-12-15T10:00:00Z", "by": "ana", "path": "relay", "rttAvg": 38},
              {"at": "2026-12-15T11:00:00Z", "by": "bor", "path": "p2p", "rttAvg": 41.26, "fpsAvg": 29.96,
               "mbpsAvg": 3, "reconnects": 0, "ice": {"state": "connected"}},
              {"by": "cene", "path": "satellite", "rttAvg": "38", "ice": {"state": 1}},
              {"path": "mixed"}]})");
  // Advice comes first, then one line per session. The level is matched exactly, so "opozorilo" in
  // small letters and a missing level both become Info, and a "Zakaj" that is not text leaves the
  // detail empty.
  const auto lines = flat(quality_lines(report, fixed_time));
  // Figures are rounded to one decimal: 41.26 gives 41.3 and 29.96 gives 30.0. A zero is still
  // written, as with the reconnects, while a figure sent as text ("38") or a state that is no
  // string is left out. An unknown path reads as not measured, and a session without "by" keeps
  // the separator at the end of its title.
  const decltype(lines) want = {
      {"Pot je neposredna", "P2P deluje.", FindingLevel::Ok},
      {"Visoka zakasnitev", "", FindingLevel::Opoz},
      {"Male črke", "", FindingLevel::Info},
      {"Brez ravni", "x", FindingLevel::Info},
      {"T(2026-12-15T10:00:00Z) · ana", "Slika prek strežnika · 38.0 ms do strežnika", FindingLevel::Info},
      {"T(2026-12-15T11:00:00Z) · bor",
       "Neposredna slika · 41.3 ms do strežnika · 30.0 sl./s · 3.0 Mbit/s · 0.0 ponovnih povezav · ICE connected",
       FindingLevel::Info},
      {"Čas ni znan · cene", "Pot slike ni izmerjena", FindingLevel::Info},
      {"Čas ni znan · ", "Neposredno in prek strežnika", FindingLevel::Info},
  };
  EXPECT_EQ(lines, want);
}

// Numbers this long would overrun or be cut by a short fixed buffer, so the test counts the
// characters written.
TEST(QualityLines, HugeFiguresAreWrittenWhole) {
  const json report = json::parse(R"({"items": [{"at": "a", "by": "b", "path": "relay", "rttAvg": 1e70,
                                                  "fpsAvg": -1.7976931348623157e308}]})");
  const auto lines = quality_lines(report, fixed_time);
  ASSERT_EQ(lines.size(), 1u);
  const std::string prefix = "Slika prek strežnika · ";
  const std::string middle = " ms do strežnika · ";
  const std::string& detail = lines[0].detail;
  ASSERT_TRUE(detail.starts_with(prefix)) << detail;
  ASSERT_TRUE(detail.ends_with(" sl./s")) << detail;
  const std::size_t at = detail.find(middle);
  ASSERT_NE(at, std::string::npos) << detail;
  const std::string rtt = detail.substr(prefix.size(), at - prefix.size());
  // The 6 is the length of " sl./s". All positions here are bytes, in which the middle dot counts
  // as two.
  const std::string fps = detail.substr(at + middle.size(), detail.size() - 6 - at - middle.size());
  // Every digit of the doubles nearest 1e70 and the lowest double, with one decimal.
  EXPECT_EQ(rtt.size(), 71u + 2u) << rtt;
  // Only the leading digits are compared: 1e70 has no exact double, so the later digits of the 71
  // are not all zeros.
  EXPECT_TRUE(rtt.starts_with("1000000000") && rtt.ends_with(".0")) << rtt;
  // A sign, 309 digits and ".0" make 312 characters.
  EXPECT_EQ(fps.size(), 1u + 309u + 2u) << fps;
  EXPECT_TRUE(fps.starts_with("-17976931348623157") && fps.ends_with(".0")) << fps;
}

TEST(QualityLines, OtherShapesGiveNoLines) {
  // A wrong type at the top or under either key counts as nothing to show and must not throw.
  for (const char* text : {"null", "[]", "\"x\"", "{}", R"({"advice": {}, "items": 3})"})
    EXPECT_TRUE(quality_lines(json::parse(text), fixed_time).empty()) << text;
}

TEST(PrinterLines, TheSnapshotAndItsPrinters) {
  const json report = json::parse(R"({"takenAt": "2026-12-16T08:00:00Z", "printers": [
      {"name": "HP", "driver": "HP PCL 6", "driverVersion": "61.1", "ip": "", "host": "h", "port": "p",
       "status": "Normal", "isDefault": true},
      {"name": "Canon", "driver": "Canon", "host": "canon.lan", "port": "IP_1", "isDefault": "true"},
      {"name": "Zebra", "driver": "ZDesigner", "port": "USB001", "status": ""},
      {"driverVersion": " 2.0 "},
      {}]})");
  // Driver and version are joined and trimmed, then one address and the status follow. The address
  // is the first of ip, host and port that is present, even if empty: HP has an empty ip, so
  // neither "h" nor "p" is shown.
  const auto lines = flat(printer_lines(report, fixed_time));
  // Only a true boolean marks the default printer, so the text "true" on Canon does not. An empty
  // status adds no separator, and a printer without any fields still gets its blank line.
  const decltype(lines) want = {
      {"Zadnji posnetek", "T(2026-12-16T08:00:00Z)", FindingLevel::Info},
      {"HP · privzeti", "HP PCL 6 61.1 · Normal", FindingLevel::Info},
      {"Canon", "Canon · canon.lan", FindingLevel::Info},
      {"Zebra", "ZDesigner · USB001", FindingLevel::Info},
      {"", "2.0", FindingLevel::Info},
      {"", "", FindingLevel::Info},
  };
  EXPECT_EQ(lines, want);
}

TEST(PrinterLines, NoSnapshotOrNoPrinters) {
  // Without a time there is no snapshot, so the printer in the list is not shown and only the hint
  // appears.
  const auto none = flat(printer_lines(json::parse(R"({"takenAt": null, "printers": [{"name": "x"}]})"), fixed_time));
  const decltype(none) want_none = {{"Še ni posnetka", "Za zajem izberite »Preberi na napravi«.", FindingLevel::Info}};
  EXPECT_EQ(none, want_none);
  EXPECT_EQ(flat(printer_lines(json::parse("[]"), fixed_time)), want_none);
  const auto empty = flat(printer_lines(json::parse(R"({"takenAt": "t", "printers": []})"), fixed_time));
  // An empty list in a snapshot that was taken is a different answer: the time is shown, followed
  // by a line saying that no printers are installed.
  const decltype(empty) want_empty = {{"Zadnji posnetek", "T(t)", FindingLevel::Info},
                                      {"Ni nameščenih tiskalnikov", "", FindingLevel::Info}};
  EXPECT_EQ(empty, want_empty);
}

}  // namespace
}  // namespace vv::checks
