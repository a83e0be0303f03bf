/*
 * Checks the Slovene texts that the installation page builds from the server's JSON, and the
 * bodies and paths of the requests it sends back. The functions are called directly with JSON
 * literals, so no window or server is involved. Many cases leave a field out, set it to null or
 * give it the wrong type, and expect a fallback text in its place. Disk cells take two steps:
 * partition_rows flattens disks and their partitions into rows, then disk_cell formats one column
 * of one row.
 */
#include "windows_installations/installation_texts.h"

#include <gtest/gtest.h>

namespace vv::windows_installations {
namespace {

using nlohmann::json;

TEST(InstallationTexts, RequestCellsAndCaptions) {
  EXPECT_EQ(status_caption(json("pending")), "Čaka na pregled");
  EXPECT_EQ(status_caption(json("reviewed")), "Popis pregledan");
  EXPECT_EQ(status_caption(json("later")), "Neznano");
  EXPECT_EQ(status_caption(json(3)), "Neznano");
  // Progress with a phase decides the cell, and its percent is rounded, so 42.6 shows as 43 %.
  // Progress without a phase is passed over and the status is used, as in the "prepared" case.
  struct Case {
    json request;
    std::string state;
  } cases[] = {
      {{{"progress", {{"phase", "apply"}, {"percent", 42.6}}}}, "Zapisujem Windows · 43 %"},
      {{{"progress", {{"phase", "done"}, {"percent", 100}}}}, "Nameščeno · 100 %"},
      {{{"progress", {{"phase", "cloud"}}}}, "Napaka"},
      {{{"progress", {{"percent", 5}}}, {"status", "prepared"}}, "Čaka na računalnik"},
      {{{"status", "expired"}}, "Koda je potekla"},
  };
  for (const Case& c : cases) EXPECT_EQ(state_cell(c.request), c.state) << c.request.dump();
  // Null and missing hardware both mean no inventory yet and give a dash. An empty object counts
  // as an inventory whose model is unknown.
  EXPECT_EQ(computer_cell(json{{"hardware", nullptr}}), "—");
  EXPECT_EQ(computer_cell(json::object()), "—");
  EXPECT_EQ(computer_cell(json{{"hardware", json::object()}}), "Neznan model");
  EXPECT_EQ(computer_cell(json{{"hardware", {{"manufacturer", "Dell"}, {"model", "7090"}}}}), "Dell 7090");
  // The empty customer is skipped together with its separator, so no doubled dot appears between
  // company and site.
  EXPECT_EQ(site_cell(json{{"company", "Kovina"}, {"customer", ""}, {"site", "Celje"}}), "Kovina · Celje");
}

TEST(InstallationTexts, HeaderAndInventorySummary) {
  const json hw = {{"processor", "i5"}, {"cpuArch", "x64"}, {"firmware", "uefi"}, {"ramBytes", 17179869184LL},
                   {"tpm", "2.0"}, {"secureBoot", false}};
  EXPECT_EQ(header_paragraph(json{{"deviceCode", "PX-1"}, {"hardware", hw}}),
            "Koda naprave PX-1\ni5 · x64 · UEFI · 16.0 GiB RAM · TPM 2.0 · Varni zagon izključen");
  // Without a deviceCode the first line falls back to the authorization reference. The line break
  // stays even when no hardware summary follows it.
  EXPECT_EQ(header_paragraph(json{{"authorizationReference", "SN-9"}}), "Nalog ali soglasje SN-9\n");
  EXPECT_EQ(header_paragraph(json::object()), "Nalog ali soglasje \n");
  // Firmware "unknown", a RAM size of 0 and absent fields are all left out, and no separator is
  // left behind for them.
  EXPECT_EQ(inventory_summary(json{{"firmware", "unknown"}, {"ramBytes", 0}, {"secureBoot", true}}),
            "Varni zagon vključen");
  // RAM is shown only for a whole number of bytes, so 1.5 gives no text at all.
  EXPECT_EQ(inventory_summary(json{{"ramBytes", 1.5}}), "");
  // The largest unsigned 64-bit value is 2^64 - 1; divided by 2^30 it rounds to 2^34 =
  // 17179869184.0. Read as a signed number it would turn into -1. The header writes a decimal
  // point, while the disk cells below write a comma.
  EXPECT_EQ(inventory_summary(json{{"ramBytes", 18446744073709551615ULL}}), "17179869184.0 GiB RAM");
  // Only the exact word means the boot environment could not tell; any other text is shown in capitals.
  EXPECT_EQ(inventory_summary(json{{"firmware", "Unknown"}}), "UNKNOWN");
}

TEST(InstallationTexts, DiskCells) {
  // Manufacturer and model are equal on purpose here, and the two partitions differ in the type of
  // sizeBytes: text in the first, a number in the second.
  const json disk = {{"number", 0}, {"manufacturer", "WD"}, {"model", "WD"}, {"sizeBytes", 512110190592LL},
                     {"bus", "nvme"}, {"style", "gpt"}, {"partitionCount", 4}, {"serial", "S-1"},
                     {"partitions", {{{"sizeBytes", "1024"}}, {{"number", 2}, {"sizeBytes", 7}}}}};
  const json items = json::array({disk, {{"number", "x"}, {"bus", "virtual"}, {"style", "raw"}},
                                   {{"bus", "other"}, {"style", "mbr"}, {"partitionCount", "4"}, {"sizeBytes", "1"}}});
  const std::vector<DiskRow> rows = partition_rows(items);
  // The first disk gives one row plus two for its partitions, and the other two disks one row
  // each: 1 + 2 + 1 + 1 = 5. The rows keep that order, which the indices below rely on.
  ASSERT_EQ(rows.size(), 5u);
  // A manufacturer that equals the model is written once, not as "WD WD".
  EXPECT_EQ(disk_cell(rows[0], 0), "Disk 0 · WD");
  // 512110190592 / 2^30 is about 476.94, cut to one decimal with a comma.
  EXPECT_EQ(disk_cell(rows[0], 1), "476,9 GiB · NVME");
  EXPECT_EQ(disk_cell(rows[0], 2), "GPT · 4");
  EXPECT_EQ(disk_cell(rows[0], 3), "S-1");
  EXPECT_EQ(disk_cell(rows[1], 0), "    Particija null");
  // Partition sizes are taken from text and disk sizes from numbers. "1024" therefore shows as it
  // stands, while the number 7 on the next partition gives a dash.
  EXPECT_EQ(disk_cell(rows[1], 1), "1024 B");
  EXPECT_EQ(disk_cell(rows[2], 0), "    Particija 2");
  EXPECT_EQ(disk_cell(rows[2], 1), "— B");
  EXPECT_EQ(disk_cell(rows[2], 3), "");
  // A number that is not numeric ("x") falls back to 0, unlike a partition's missing number, which
  // prints as null.
  EXPECT_EQ(disk_cell(rows[3], 0), "Disk 0");
  EXPECT_EQ(disk_cell(rows[3], 1), "Zmogljivost neznana · navidezni");
  EXPECT_EQ(disk_cell(rows[3], 2), "Brez tabele particij");
  EXPECT_EQ(disk_cell(rows[3], 3), "—");
  // The size "1" is text, so the capacity counts as unknown, and the bus "other" adds nothing. The
  // count "4" is dropped in the same way in the next column.
  EXPECT_EQ(disk_cell(rows[4], 1), "Zmogljivost neznana");
  EXPECT_EQ(disk_cell(rows[4], 2), "MBR");
  EXPECT_TRUE(partition_rows(json::object()).empty());
  // Whole numbers past the signed 64-bit range are still whole numbers.
  const json huge = json::array({{{"number", 18446744073709551615ULL}, {"sizeBytes", 18446744073709551615ULL}}});
  const std::vector<DiskRow> huge_rows = partition_rows(huge);
  ASSERT_EQ(huge_rows.size(), 1u);
  EXPECT_EQ(disk_cell(huge_rows[0], 0), "Disk 18446744073709551615");
  EXPECT_EQ(disk_cell(huge_rows[0], 1), "17179869184,0 GiB");

  EXPECT_EQ(disk_heading(json{{"status", "complete"}, {"items", items}}), "Diski v računalniku");
  EXPECT_EQ(disk_heading(json{{"status", "complete"}, {"items", json::array()}}), "Računalnik ni zaznal diska.");
  // A missing status is treated like any status other than "complete": the disks are listed, but
  // the heading says that the inventory is partial.
  EXPECT_EQ(disk_heading(json{{"items", items}}), "Diski v računalniku · nepopoln popis");
  EXPECT_EQ(disk_heading(json{{"status", "partial"}, {"items", json::array()}}), "Popis diskov ni na voljo.");
  // A complete status without an items array gives no heading, which differs from an empty array,
  // where the computer reported no disk.
  EXPECT_EQ(disk_heading(json{{"status", "complete"}}), "");
}

TEST(InstallationTexts, TargetOfferedOnlyForAUniqueFingerprintOfACompleteInventory) {
  const json a = {{"number", 0}, {"deviceFingerprint", "fp-a"}};
  const json b = {{"number", 1}, {"deviceFingerprint", "fp-b"}};
  const json b2 = {{"number", 2}, {"deviceFingerprint", "fp-b"}};
  // Two disks share "fp-b" and the last has no fingerprint, so only "fp-a" can point to a single
  // disk.
  const json items = json::array({a, b, b2, {{"number", 3}}});
  const std::optional<std::string> none;
  EXPECT_EQ(target_cell(a, items, none, true, false), TargetCell::Offered);
  EXPECT_EQ(target_cell(b, items, none, true, false), TargetCell::NotOffered);
  EXPECT_EQ(target_cell(items[3], items, none, true, false), TargetCell::Empty);
  EXPECT_EQ(target_cell(a, items, none, true, true), TargetCell::NotOffered);
  EXPECT_EQ(target_cell(a, items, none, false, false), TargetCell::NotOffered);
  // A disk whose fingerprint equals the chosen one is shown as chosen whatever the two flags say;
  // they only decide whether a disk may be offered.
  EXPECT_EQ(target_cell(a, items, std::string("fp-a"), false, true), TargetCell::Chosen);

  // The exact text can be compared because nlohmann::json keeps object keys sorted. A first choice
  // sends null as the previous fingerprint, not a missing key.
  EXPECT_EQ(target_body(a, none).dump(), R"({"deviceFingerprint":"fp-a","number":0,"previousFingerprint":null})");
  EXPECT_EQ(target_body(b, std::string("fp-a")).dump(),
            R"({"deviceFingerprint":"fp-b","number":1,"previousFingerprint":"fp-a"})");
  // An empty fingerprint is still a value and differs from none; a targetDisk that is not an
  // object gives none.
  EXPECT_EQ(target_fingerprint(json{{"targetDisk", {{"deviceFingerprint", ""}}}}), std::optional<std::string>(""));
  EXPECT_EQ(target_fingerprint(json{{"targetDisk", "fp"}}), std::nullopt);
}

TEST(InstallationTexts, PathsCarryTheIdAsOneEncodedSegment) {
  EXPECT_EQ(request_path("r1/a b", "review"), "/api/windows-installations/r1%2Fa%20b/review");
  // The dots stay as they are, but the slash after them becomes %2F, so the id remains one segment
  // and cannot climb the path.
  EXPECT_EQ(request_path("../x?y", "plan"), "/api/windows-installations/..%2Fx%3Fy/plan");
  EXPECT_EQ(format_gib(1073741824.0 * 2.26), "2,3 GiB");
  EXPECT_EQ(value_text("gpt", 4), "GPT · 4");
}

TEST(InstallationTexts, DiskIdentityNamesNumberModelSerialAndSize) {
  // The LL suffix makes the product 64-bit; 500 GiB does not fit in 32 bits.
  const json disk = {{"number", 1}, {"manufacturer", "Samsung"}, {"model", "980"}, {"serial", "S5G"},
                     {"sizeBytes", 1073741824LL * 500}};
  EXPECT_EQ(disk_identity(disk), "Disk 1 · Samsung 980 · serijska številka S5G · 500,0 GiB");
}

}  // namespace
}  // namespace vv::windows_installations
