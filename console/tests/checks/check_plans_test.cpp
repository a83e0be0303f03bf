/*
 * Pins down how a check plan, a name plus a list of checks, is accepted or rejected: as a JSON
 * object, through a cursor over a JSON array, as the text of a plans file and as a file on disk.
 * Results are flattened to one string, so a table row can hold either an accepted name or the
 * exact Slovenian rejection text. A wanted text thus also shows which rule speaks first when input
 * breaks several. The disk test writes real files in the temp folder and depends on the order of
 * its steps.
 */
#include "checks/check_plans.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "checks/plans_loader.h"

namespace vv::checks {
namespace {

// These texts are compared whole, so rewording a message in the parser means changing it here too.
constexpr const char* size_text = "Načrt potrebuje ime do 40 znakov in od 1 do 10 pregledov.";
constexpr const char* shape_text = "Načrt podpira polji name in checks.";
constexpr const char* checks_text = "Pregledi naj bodo seznam že obstoječih oznak.";
constexpr const char* unknown_text = "Načrt uporablja neznan pregled.";
constexpr const char* twice_text = "Isti pregled je v načrtu lahko naveden enkrat.";
constexpr const char* frame_text = "Pričakovana je različica 1 z največ petimi načrti.";

// The "ok:" prefix keeps an accepted name from being mistaken for a rejection text.
std::string outcome(const Result<CheckPlan>& r) { return r ? "ok:" + r->name : r.error().message; }

TEST(CheckPlans, OnePlanObject) {
  const std::string name40(40, 'n');
  std::string cz40;
  for (int i = 0; i < 40; ++i) cz40 += "\xC4\x8D";  // č counts as one character
  struct Case {
    const char* json;
    std::string want;
  };
  // The last two rows fix the order of the list checks: names are judged from left to right, so
  // "nic" before the repeated "pot" gives the unknown text and after it the repeated text. Control
  // characters inside a name, a tab or U+0085, fall under the size text, as does the list of 11
  // checks.
  const std::vector<Case> cases = {
      {R"({"name": "Tiskanje", "checks": ["tiskalniki", "mape"]})", "ok:Tiskanje"},
      {R"({"checks": ["tiskalniki"], "name": "  Obrnjeno  "})", "ok:Obrnjeno"},
      {R"({"name": "a", "checks": ["pot"], "x": null})", shape_text},
      {R"({"name": 5, "checks": ["pot"]})", shape_text},
      {R"(["name", "checks"])", shape_text},
      {R"({"name": "a", "pregledi": ["pot"]})", checks_text},
      {R"({"name": "a", "checks": ["pot", 3]})", checks_text},
      {R"({"name": "a", "checks": "pot"})", checks_text},
      {R"({"name": "a", "checks": []})", size_text},
      {R"({"name": "   ", "checks": ["pot"]})", size_text},
      {R"({"name": "a\tb", "checks": ["pot"]})", size_text},
      {R"({"name": "a\u0085b", "checks": ["pot"]})", size_text},
      {R"({"name": "a", "checks": ["pot","rdp","skrbniki","bitlocker","protokoli","mape","certifikati","diski",)"
       R"("tiskalniki","profili","vloge"]})",
       size_text},
      {R"({"name": "a", "checks": ["diski", "diski"]})", twice_text},
      {R"({"name": "a", "checks": ["Diski"]})", unknown_text},
      {R"({"name": "a", "checks": ["nic", "pot", "pot"]})", unknown_text},
      {R"({"name": "a", "checks": ["pot", "pot", "nic"]})", twice_text},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(parse_plan(nlohmann::json::parse(c.json))), c.want) << c.json;

  EXPECT_EQ(outcome(validate_plan(name40, {"pot"})), "ok:" + name40);
  // Blanks at the ends are dropped before counting: 42 characters come down to the permitted 40.
  EXPECT_EQ(outcome(validate_plan(" " + name40 + " ", {"pot"})), "ok:" + name40);
  EXPECT_EQ(outcome(validate_plan(name40 + "x", {"pot"})), size_text);
  EXPECT_EQ(outcome(validate_plan(cz40, {"pot"})), "ok:" + cz40);
  // One more two-byte letter makes 41 characters. The 40 before it already took 80 bytes and
  // passed, so bytes are not what is limited.
  EXPECT_EQ(outcome(validate_plan(cz40 + "\xC5\xBE", {"pot"})), size_text);

  const Result<CheckPlan> plan = parse_plan(nlohmann::json::parse(R"({"name": "P", "checks": ["wifi", "pot"]})"));
  ASSERT_TRUE(plan);
  // Names become catalogue indexes in the order written, not sorted: wifi is 19 and pot is 0.
  EXPECT_EQ(plan->checks, (std::vector<std::size_t>{19, 0}));
}

TEST(CheckPlans, CursorStopsAtTheFirstRejected) {
  const nlohmann::json plans = nlohmann::json::parse(
      R"([{"name": "A", "checks": ["pot"]}, {"name": "B", "checks": ["x"]}, {"name": 3}])");
  // The cursor is given only the address of the array, so plans has to outlive it.
  PlanCursor cursor{&plans};
  std::string error;
  const std::optional<CheckPlan> first = parse_plan(cursor, error);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "A");
  EXPECT_FALSE(parse_plan(cursor, error));
  EXPECT_EQ(error, unknown_text);  // the third element, a worse one, was never read
  // Asking again after a rejection must not step over the bad element; the call fails once more
  // with the same text.
  EXPECT_FALSE(parse_plan(cursor, error));
  EXPECT_EQ(error, unknown_text);
}

TEST(CheckPlans, BuiltInPresets) {
  const auto& p = builtin_presets();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0], (CheckPlan{"Osnovna varnost", {6, 7, 8}}));
  EXPECT_EQ(p[1], (CheckPlan{"Pred vzdrževanjem", {1, 11, 17}}));
}

// A plans file padded with blanks to exactly n bytes.
std::string padded_file(std::size_t n) {
  // This text is 81 bytes long, so n must be at least 81; below that the unsigned subtraction
  // wraps round to a huge count. Blanks after the closing brace are valid JSON and change only the
  // size.
  std::string text = R"({"version": 1, "plans": [{"name": "Tiskanje", "checks": ["tiskalniki", "mape"]}]})";
  text.append(n - text.size(), ' ');
  return text;
}

std::string file_outcome(const Result<std::vector<CheckPlan>>& r) {
  if (!r) return r.error().message;
  std::string out = "plans:";
  for (const CheckPlan& p : *r) out += p.name + ";";
  return out;
}

TEST(CheckPlans, FileTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;
  };
  // One plan object; the "six plans" row repeats it to pass the limit of five.
  const std::string two = R"({"name": "A", "checks": ["pot"]})";
  const std::vector<Case> cases = {
      {"16,384 bytes", padded_file(16384), "plans:Tiskanje;"},
      {"16,385 bytes", padded_file(16385), "Datoteka načrtov presega 16 KiB."},
      {"byte-order mark", "\xEF\xBB\xBF" + padded_file(100), "plans:Tiskanje;"},
      {"no plans", R"({"version": 1, "plans": []})", "plans:"},
      {"a third member", R"({"version": 1, "plans": [], "x": 0})", frame_text},
      {"version 2", R"({"version": 2, "plans": []})", frame_text},
      {"version 1.0", R"({"version": 1.0, "plans": []})", frame_text},
      {"version text", R"({"version": "1", "plans": []})", frame_text},
      {"plans not a list", R"({"version": 1, "plans": {}})", frame_text},
      {"an array", R"([1])", frame_text},
      {"six plans", R"({"version": 1, "plans": [)" + two + "," + two + "," + two + "," + two + "," + two + "," + two + "]}",
       frame_text},
      {"not JSON", R"({"version": 1,)", "Datoteka načrtov nima veljavnega JSON."},
      {"empty", "", "Datoteka načrtov nima veljavnega JSON."},
      {"second of three bad",
       R"({"version": 1, "plans": [{"name": "A", "checks": ["pot"]}, {"name": "B", "checks": ["Diski"]},)"
       R"( {"name": "C", "checks": ["pot"]}]})",
       unknown_text},
      {"unknown name", R"({"version": 1, "plans": [{"name": "A", "checks": ["ping"]}]})", unknown_text},
  };
  for (const Case& c : cases) EXPECT_EQ(file_outcome(read_plans_text(c.bytes)), c.want) << c.name;
}

TEST(CheckPlans, LoaderReadsTheFile) {
  const std::wstring dir = files::join(files::temp_dir(), L"vv-check-plans-test");
  (void)files::create_dirs(dir);
  // The path is the same on each run, so a file left by an earlier one is removed before the
  // missing-file case.
  const std::wstring path = files::join(dir, L"check-plans.json");
  (void)files::remove(path);
  EXPECT_EQ(file_outcome(load_plans_file(path)), "plans:") << "a missing file is no error";

  ASSERT_TRUE(files::write_all(path, padded_file(16385)));
  EXPECT_EQ(file_outcome(load_plans_file(path)), "Datoteka načrtov presega 16 KiB.");
  ASSERT_TRUE(files::write_all(path, "\xEF\xBB\xBF" + padded_file(16384)));
  EXPECT_EQ(file_outcome(load_plans_file(path)), "Datoteka načrtov presega 16 KiB.") << "the mark counts";
  // With the three bytes of the mark this is 16,384 bytes, exactly the limit; the write before it
  // came to 16,387.
  ASSERT_TRUE(files::write_all(path, "\xEF\xBB\xBF" + padded_file(16381)));
  EXPECT_EQ(file_outcome(load_plans_file(path)), "plans:Tiskanje;");
  (void)files::remove(path);

  // rfind from position 0 tests for a prefix, which leaves the reason after the colon open.
  EXPECT_EQ(file_outcome(load_plans_file(dir)).rfind("Datoteke načrtov ni mogoče prebrati: ", 0), 0u)
      << "a folder cannot be read as the file";
}

}  // namespace
}  // namespace vv::checks
