/*
 * Builds ZIP archives in memory, runs them through the manifest check or the program extraction,
 * and compares the outcome as text. The two helpers turn success into "ok" and failure into its
 * message, so one comparison covers both. Faults in the manifest's content share a single message,
 * while errors of the ZIP and JSON readers come through in their own words. Extraction passes the
 * program to a sink, whose collected bytes can be compared as well.
 */
#include <gtest/gtest.h>

#include "support/package_signing.h"
#include "support/zip_builder.h"
#include "update/memory_source.h"
#include "update/package_archive.h"

namespace vv::update {
namespace {

using testing_support::build_zip;
using testing_support::manifest_json;
using testing_support::ZipItem;

const std::string k_program = "MZ\x90\x00 this stands in for the console program";

// The version is the one the caller expects, and the manifest has to name the same.
std::string check(const std::vector<ZipItem>& items, const std::string& version = "1.4.80") {
  auto st = check_manifest_in(memory_source(build_zip(items)), version);
  return st ? "ok" : st.error().message;
}

TEST(Manifest, Checks) {
  const ZipItem program{"VelostranVuvi.Admin.exe", k_program};
  const std::string good = manifest_json("1.4.80");
  // Changes one field of a good manifest and leaves the rest, so a refusal can come from that
  // field alone.
  auto with = [](std::string key, std::string value) {
    auto j = nlohmann::json::parse(manifest_json("1.4.80"));
    j[key] = value;
    return j.dump();
  };
  EXPECT_EQ(check({program, {"ruvediradoruz-package.json", good}}), "ok");
  // There is no program in this archive: the manifest check does not ask for one.
  EXPECT_EQ(check({{"ruvediradoruz-package.json", good, true}}), "ok");  // deflated
  auto extra = nlohmann::json::parse(good);
  // A field the check does not know is accepted.
  extra["notes"] = "dodatno";
  EXPECT_EQ(check({{"ruvediradoruz-package.json", extra.dump()}}), "ok");

  const std::string bad = "Manifest paketa ni veljaven.";
  EXPECT_EQ(check({{"ruvediradoruz-package.json", with("architecture", "X64")}}), bad);
  EXPECT_EQ(check({{"ruvediradoruz-package.json", good}}, "1.4.80.0"), bad);
  EXPECT_EQ(check({{"ruvediradoruz-package.json", with("format", "other")}}), bad);
  EXPECT_EQ(check({{"ruvediradoruz-package.json", with("executable", "x.exe")}}), bad);
  EXPECT_EQ(check({{"ruvediradoruz-package.json", ""}}), bad);
  // The padding brings the manifest to 8,210 bytes: 8 before the letters, 8,200 letters and 2
  // after.
  EXPECT_EQ(check({{"ruvediradoruz-package.json", "{\"pad\":\"" + std::string(8200, 'a') + "\"}"}}), bad);
  // Host 3 is Unix, and its file mode sits in the upper 16 bits of the attributes. Mode 0120777
  // marks a symbolic link, which is refused although its content is a good manifest.
  EXPECT_EQ(check({{"ruvediradoruz-package.json", good, false, 3, 0120777u << 16}}), bad);
  // Declared short, stored longer: more than 8,192 bytes arrive.
  EXPECT_EQ(check({{"ruvediradoruz-package.json", std::string(9000, ' ') + good, false, 0, 0, 0, std::nullopt, 100u}}),
            bad);
  auto wrong_type = nlohmann::json::parse(good);
  // A number in place of the version string gets the manifest message, not an error of the JSON
  // library.
  wrong_type["version"] = 1.4;
  EXPECT_EQ(check({{"ruvediradoruz-package.json", wrong_type.dump()}}), bad);

  // Not at the root: not found, with the reader's text.
  const std::string in_folder = check({{"pkg/ruvediradoruz-package.json", good}});
  // Both comparisons are needed: the check must fail, and with a text other than the manifest's
  // own.
  EXPECT_NE(in_folder, "ok");
  EXPECT_NE(in_folder, bad);
  // Not JSON: the JSON reader's text.
  const std::string not_json = check({{"ruvediradoruz-package.json", "{nope"}});
  EXPECT_NE(not_json, "ok");
  EXPECT_NE(not_json, bad);
}

// The output string receives what reached the sink even when extraction fails, so look at the
// returned text first.
std::string extract(const std::vector<ZipItem>& items, std::string* out = nullptr) {
  std::string sink;
  // The sink appends, as the program may arrive in more than one piece. A default Status tells the
  // extractor to go on.
  auto st = extract_program_from(memory_source(build_zip(items)), [&sink](const std::uint8_t* d, std::size_t n) {
    sink.append(reinterpret_cast<const char*>(d), n);
    return Status{};
  });
  if (out) *out = sink;
  return st ? "ok" : st.error().message;
}

TEST(ExtractProgram, FindsTheOneProgram) {
  std::string got;
  // The program is found by its file name, whatever its folder or letter case.
  EXPECT_EQ(extract({{"ruvediradoruz-package.json", "{}"}, {"bin/velostranvuvi.ADMIN.exe", k_program, true}}, &got), "ok");
  EXPECT_EQ(got, k_program);
  // Two bytes are enough for a program, while the one-byte case among the refusals is turned away
  // for its size.
  EXPECT_EQ(extract({{"VelostranVuvi.Admin.exe", "MZ"}}, &got), "ok");
  EXPECT_EQ(got, "MZ");
}

TEST(ExtractProgram, Refusals) {
  const std::string ambiguous = "Podpisani paket vsebuje dvoumen zapis programa.";
  struct Case { const char* what; std::vector<ZipItem> items; std::string text; };
  // Names are matched without regard to folder or case, so the first archive holds two programs. A
  // matching name with an unsuitable path or a link mode is refused as ambiguous, not passed over
  // as if absent. A folder entry does not count as a program. Recorded sizes that differ from the
  // real length by one byte are caught in both directions.
  const Case cases[] = {
      {"two programs", {{"bin/velostranvuvi.admin.exe", k_program}, {"VelostranVuvi.Admin.exe", k_program}}, ambiguous},
      {"leading ..", {{"../VelostranVuvi.Admin.exe", k_program}}, ambiguous},
      {"absolute", {{"/VelostranVuvi.Admin.exe", k_program}}, ambiguous},
      {"drive letter", {{"C:\\VelostranVuvi.Admin.exe", k_program}}, ambiguous},
      {"symlink", {{"VelostranVuvi.Admin.exe", k_program, false, 3, 0120777u << 16}}, ambiguous},
      {"no program", {{"readme.txt", "x"}}, "Paket ne vsebuje programa."},
      {"folder entry only", {{"VelostranVuvi.Admin.exe/", ""}}, "Paket ne vsebuje programa."},
      {"no entries", {}, "Paket ne vsebuje programa."},
      {"one byte", {{"VelostranVuvi.Admin.exe", "M"}}, "Velikost programa v podpisanem paketu ni veljavna."},
      {"not MZ", {{"VelostranVuvi.Admin.exe", "#!/bin/sh"}}, "Paket ne vsebuje izvršljive datoteke Windows."},
      {"recorded one byte short",
       {{"VelostranVuvi.Admin.exe", k_program, true, 0, 0, 0, std::nullopt, static_cast<std::uint32_t>(k_program.size() - 1)}},
       "Velikost razširjenega programa se ne ujema s paketom."},
      {"recorded one byte long",
       {{"VelostranVuvi.Admin.exe", k_program, false, 0, 0, 0, std::nullopt, static_cast<std::uint32_t>(k_program.size() + 1)}},
       "Velikost razširjenega programa se ne ujema s paketom."},
  };
  for (const auto& c : cases) EXPECT_EQ(extract(c.items), c.text) << c.what;
  // A CRC mismatch reaches the caller with the reader's text.
  const std::string crc = extract({{"VelostranVuvi.Admin.exe", k_program, true, 0, 0, 0, 0xDEADBEEFu}});
  EXPECT_NE(crc.find("CRC-32"), std::string::npos) << crc;
}

TEST(ExtractProgram, EntryCountLimit) {
  // 4,095 fillers and the program make 4,096 entries, and one more makes 4,097. The limit counts
  // entries of every name, not just programs.
  std::vector<ZipItem> items(4095, ZipItem{"f", ""});
  for (std::size_t i = 0; i < items.size(); ++i) items[i].name = "f" + std::to_string(i);
  items.push_back({"VelostranVuvi.Admin.exe", k_program});
  EXPECT_EQ(extract(items), "ok");  // exactly 4,096
  items.push_back({"one-more", ""});
  EXPECT_EQ(extract(items), "Preveč datotek v podpisanem paketu.");
}

}  // namespace
}  // namespace vv::update
