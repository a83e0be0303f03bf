// The files tab's reading and the texts of the command, diagnostics, metrics and preview.
#include <gtest/gtest.h>

#include <set>

#include "device/file_listing.h"
#include "device/tab_texts.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// Reduces entries to their names so that an order can be compared at a glance. A missing name
// shows as "?", which keeps the nameless entry visible in the result. The entries must be objects
// and a name must be text, since value() throws otherwise.
std::vector<std::string> names(const std::vector<json>& entries) {
  std::vector<std::string> out;
  for (const json& e : entries) out.push_back(e.value("name", std::string("?")));
  return out;
}

// Folders come before files, and case is ignored within each group. By plain bytes "C.txt" (0x43)
// would come before "b.txt" (0x62); here it follows. The sort has to be stable: "README" and
// "Readme" compare equal, and both input orders are tested so that a hidden tie-break would fail
// one of them.
TEST(FileListing, FoldersFirstThenNamesWithoutCase) {
  const struct {
    json entries;
    std::vector<std::string> order;
  } cases[] = {
      {json::parse(R"([{"name":"b.txt"},{"name":"A","isDirectory":true},{"name":"a.txt"},{"name":"c","isDirectory":true}])"),
       {"A", "c", "a.txt", "b.txt"}},
      {json::parse(R"([{"name":"b.txt"},{"name":"A","isDirectory":true},{"name":"a","isDirectory":true},{"name":"C.txt"}])"),
       {"A", "a", "b.txt", "C.txt"}},
      // Equal without case: the agent's order stays.
      {json::parse(R"([{"name":"README"},{"name":"Readme"}])"), {"README", "Readme"}},
      {json::parse(R"([{"name":"Readme"},{"name":"README"}])"), {"Readme", "README"}},
      // A text "true" is no folder; a missing name is empty and comes first.
      {json::parse(R"([{"name":"x","isDirectory":"true"},{"isDirectory":false},{"name":"Ž","isDirectory":true},{"name":"žz","isDirectory":true}])"),
       {"Ž", "žz", "?", "x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries.dump());
    const FolderListing l = read_folder_listing(json{{"path", "C:\\"}, {"entries", c.entries}});
    EXPECT_EQ(names(l.entries), c.order);
  }
}

// Wrong types are read as absent, not as errors: entries of 5 give an empty list, a numeric path
// gives an empty text, a null parent gives no parent, and a reply that is a bare text gives an
// empty listing.
TEST(FileListing, PathParentAndOddShapes) {
  FolderListing l = read_folder_listing(json{{"path", "C:\\Windows"}, {"parent", "C:\\"}, {"entries", 5}});
  EXPECT_EQ(l.path, "C:\\Windows");
  EXPECT_EQ(l.parent, std::optional<std::string>("C:\\"));
  EXPECT_TRUE(l.entries.empty());
  l = read_folder_listing(json{{"path", 3}, {"parent", nullptr}});
  EXPECT_EQ(l.path, "");
  EXPECT_EQ(l.parent, std::nullopt);
  EXPECT_TRUE(read_folder_listing(json("x")).entries.empty());
}

// Places keep their own path, while a drive uses its name as both label and path. The place whose
// name is 5 is not dropped but becomes an entry with empty texts, so the drive lands at index 2.
// An input that is no array adds nothing.
TEST(FileListing, PlacesThenDrives) {
  const std::vector<FilePlace> p =
      read_file_places(json::parse(R"([{"name":"Namizje","path":"C:\\D"},{"name":5}])"), json::parse(R"([{"name":"C:\\"}])"));
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].label, "Namizje");
  EXPECT_EQ(p[1].label, "");
  EXPECT_EQ(p[1].path, "");
  EXPECT_EQ(p[2].label, "C:\\");
  EXPECT_EQ(p[2].path, "C:\\");
  EXPECT_EQ(read_file_places(json::array(), json::parse(R"([{"name":"C:\\"},{"name":"D:\\"}])")).size(), 2u);
  EXPECT_TRUE(read_file_places(json::object(), json(nullptr)).empty());
}

// A folder shows no size even when the agent sends one, and a file without a size counts as 0
// bytes. 1.5 * 1024 * 1024 bytes give "1.5 MB". The time is cut from the text, not converted: each
// T becomes a blank and the seconds fall away, so "2026-03-05T09:07:31Z" ends at 09:07 and "T1T"
// becomes " 1 ".
TEST(FileListing, CellTexts) {
  const struct {
    json entry;
    const char* size;
    const char* modified;
  } cases[] = {
      {{{"sizeBytes", 2048}, {"modified", "2026-03-05T09:07:31Z"}}, "2 KB", "2026-03-05 09:07"},
      {{{"isDirectory", true}, {"sizeBytes", 2048}, {"modified", "2024-05-01T13:45:10Z"}}, "", "2024-05-01 13:45"},
      {{{"modified", "T1T"}}, "0 B", " 1 "},
      {{{"sizeBytes", 1.5 * 1024 * 1024}, {"modified", 5}}, "1.5 MB", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry.dump());
    EXPECT_EQ(entry_size_text(c.entry), c.size);
    EXPECT_EQ(entry_modified_text(c.entry), c.modified);
  }
}

TEST(FileListing, DownloadNamesAreSafeAndNeverOverwrite) {
  std::set<std::string> existing;
  // Holds existing by reference, so filling the set further down changes the answers without a new
  // lambda.
  const auto taken = [&](const std::string& n) { return existing.count(n) > 0; };
  const struct {
    const char* agent;
    const char* saved;
  } cases[] = {
      {"report.pdf", "report.pdf"},       {"..\\..\\evil.exe", "evil.exe"}, {"a/b/c.txt", "c.txt"},
      {"poro:čilo?.txt", "poro_čilo_.txt"}, {"CON", "prenos"},              {"", "prenos"},
      {"C:\\", "prenos"},
  };
  // With nothing taken, only the clean-up shows. The part after the last slash or backslash stays,
  // characters such as ":" and "?" become "_", and "prenos" stands in when nothing is left ("C:\")
  // or the name is a reserved Windows device name ("CON").
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.agent, taken), c.saved) << c.agent;
  existing = {"report.pdf", "report (2).pdf"};
  // Numbering starts at 2 and goes on until a name is free: "report.pdf" and "report (2).pdf" are
  // taken, so 3 is used. The number goes before the extension.
  EXPECT_EQ(safe_download_name("report.pdf", taken), "report (3).pdf");
}

// The output is followed by an empty line and the bracket line. A missing number is written as
// null and one of the wrong type as its JSON text, hence the quotes around "x"; an output that is
// no text becomes empty. The time limit is mentioned only when timedOut is true. A failed reply
// shows its message alone, without a bracket line.
TEST(CommandOutput, ReplyBecomesOutputAndBracketLine) {
  const struct {
    api::ApiResult reply;
    const char* shown;
  } cases[] = {
      {json{{"output", "OK"}, {"exitCode", 0}, {"durationMs", 812}, {"timedOut", false}}, "OK\n\n[izhodna koda 0, 812 ms]"},
      {json{{"output", "OK"}, {"exitCode", 0}, {"durationMs", 812}, {"timedOut", true}},
       "OK\n\n[izhodna koda 0, 812 ms, časovna omejitev]"},
      {json{{"output", 5}, {"durationMs", "x"}}, "\n\n[izhodna koda null, \"x\" ms]"},
      {json(nullptr), "\n\n[izhodna koda null, null ms]"},
      {api::ApiResult(make_error("Ukaz ni uspel.")), "Ukaz ni uspel."},
  };
  for (const auto& c : cases) EXPECT_EQ(script_output_text(c.reply), c.shown);
}

TEST(Diagnostics, WithOrWithoutTheDataWrapper) {
  const json inner{{"pendingReboot", true},
                   {"windowsUpdateService", "Running"},
                   {"checks", {{{"name", "Disk"}, {"passed", true}, {"detail", "OK"}}, 7}}};
  // Both shapes have to give the same view, so the expectations run once for the bare result and
  // once for the one under "data".
  for (const json& result : {inner, json{{"data", inner}}}) {
    const DiagnosticsView v = read_diagnostics(result);
    EXPECT_FALSE(v.error);
    EXPECT_EQ(v.summary, "Čaka ponovni zagon.   ·   Storitev posodobitev: Running");
    ASSERT_EQ(v.rows.size(), 2u);
    EXPECT_TRUE(v.rows[0].passed);
    EXPECT_EQ(v.rows[0].name, "Disk");
    EXPECT_FALSE(v.rows[1].passed);  // not an object: a failed row with empty texts
    EXPECT_EQ(v.rows[1].name, "");
  }
  // A missing pendingReboot reads as no restart needed, whereas a missing service state is shown
  // as a dash.
  EXPECT_EQ(read_diagnostics(json::object()).summary, "Ponovni zagon ni potreben.   ·   Storitev posodobitev: —");
  // A failed request takes the same road as a good one: diagnostics_result_of packs the error into
  // JSON, and read_diagnostics takes it out again as v.error.
  const DiagnosticsView failed = read_diagnostics(diagnostics_result_of(api::ApiResult(make_error("Ni odziva."))));
  EXPECT_EQ(failed.error, std::optional<std::string>("Ni odziva."));
}

// Readings are rounded, not cut: 37.6 gives 38 and 41.2 gives 41. A missing percentage shows a
// dash, while missing network traffic counts as 0 B/s.
TEST(LiveMetrics, ValueTexts) {
  const json latest{{"cpu", 37.6}, {"ram", 50}, {"netRx", 2048}, {"tempC", 41.2}};
  EXPECT_EQ(percent_value_text(latest, "cpu"), "38 %");
  EXPECT_EQ(percent_value_text(latest, "ram"), "50 %");
  EXPECT_EQ(percent_value_text(latest, "gpu"), "—");
  EXPECT_EQ(network_value_text(latest), "2 KB/s");
  EXPECT_EQ(network_value_text(json::object()), "0 B/s");
  EXPECT_EQ(temperature_text(latest), "temperatura 41 °C");
  EXPECT_EQ(temperature_text(json("x")), "temperatura ni podprta");
  // A nonsense reading is still written as the number it is.
  EXPECT_EQ(percent_value_text(json{{"cpu", 1e20}}, "cpu"), "100000000000000000000 %");
  // Halves are rounded away from zero. Cutting off the fraction, or adding 0.5 and rounding down,
  // would both give -2.
  EXPECT_EQ(temperature_text(json{{"tempC", -2.5}}), "temperatura -3 °C");
}

// The age counts in whole seconds, so 100.999 seconds is still 100 and not yet due. Metrics that
// were never requested are due at once, and a request time ahead of the clock is not due.
TEST(LiveMetrics, RenewedOnlyAfter101Seconds) {
  using namespace std::chrono_literals;
  const auto t0 = std::chrono::steady_clock::time_point{} + 1000s;
  EXPECT_TRUE(metrics_due(std::nullopt, t0));
  EXPECT_FALSE(metrics_due(t0, t0 + 100s));
  EXPECT_FALSE(metrics_due(t0, t0 + 100s + 999ms));
  EXPECT_TRUE(metrics_due(t0, t0 + 101s));
  EXPECT_FALSE(metrics_due(t0, t0 - 5s));
}

TEST(Preview, CaptureTime) {
  EXPECT_EQ(preview_time_text(json{{"takenAt", "2024-05-01T13:45:10Z"}}), "13:45:10");
  EXPECT_EQ(preview_time_text(json{{"takenAt", "2024-05-01T13:45"}}), "");
  EXPECT_EQ(preview_time_text(json{{"takenAt", 5}}), "");
  // The separator here is a two-byte letter instead of T. The date takes 10 bytes, so cutting at
  // byte 11 would start in the middle of that letter and give broken UTF-8; the expected result is
  // an empty text.
  EXPECT_EQ(preview_time_text(json{{"takenAt", "2024-05-01\xC4\x8D" "13:45:10Z"}}), "");
}

}  // namespace
}  // namespace vv::device
