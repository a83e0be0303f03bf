// Saving device notes: the character cut and the one POST the worker sends,
// against the private test server.
#include "device_tools/note_save.h"
#include "device_tools/printer_repair.h"
#include "device_tools/safe_reboot_tool.h"
#include "device_tools/snapshot_tool.h"
#include "device_tools/tech_sheet_data.h"

#include <gtest/gtest.h>

#include "support/signed_in_server_test.h"

namespace vv::device_tools {
namespace {

// A tool's note being saved keeps the checks tab's frames coming, like its other workers.
TEST(NoteSaveBusy, ANoteBeingSavedKeepsTheToolBusy) {
  // Each state starts with an empty note slot; a channel in the slot is enough to mark it busy, so
  // no worker has to be started here.
  PrinterRepairState repair;
  SafeRebootState reboot;
  SnapshotState snapshot;
  EXPECT_FALSE(printer_repair_busy(repair));
  EXPECT_FALSE(safe_reboot_busy(reboot));
  EXPECT_FALSE(snapshot_busy(snapshot));
  repair.note_save.channel = make_channel<api::ApiResult>();
  reboot.note_save.channel = make_channel<api::ApiResult>();
  snapshot.note_save.channel = make_channel<api::ApiResult>();
  EXPECT_TRUE(printer_repair_busy(repair));
  EXPECT_TRUE(safe_reboot_busy(reboot));
  EXPECT_TRUE(snapshot_busy(snapshot));
}

TEST(NoteCut, Table) {
  // The limit of 7,900 counts characters, not bytes: 15,800 bytes of a two-byte letter pass whole.
  // The marker comes on top of the limit, so a cut text is longer than 7,900 characters.
  const std::string cz = "\xC4\x8D";
  std::string two_byte;
  for (int i = 0; i < 7900; ++i) two_byte += cz;  // 15,800 bytes, 7,900 characters
  const std::string marker = "\n\xE2\x80\xA6 (skrajšano)";
  struct Case {
    const char* name;
    std::string text;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"short", "kratko", "kratko"},
      {"7,900", std::string(7900, 'a'), std::string(7900, 'a')},
      {"7,901", std::string(7901, 'a'), std::string(7900, 'a') + marker},
      {"two-byte characters count once", two_byte, two_byte},
      {"one more two-byte character", two_byte + cz, two_byte + marker},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_note_text(c.text), c.want) << c.name;
  // Newline 1, ellipsis 3, the rest 13 with a two-byte š. Another total would mean the compiler
  // did not store the literal as UTF-8.
  EXPECT_EQ(marker.size(), 17u);
}

class NoteSaveTest : public testing_support::SignedInServerTest {};

TEST_F(NoteSaveTest, PostsTheTextUnderTheEncodedId) {
  const api::ApiResult r = save_note_thread(client, "dev/1", "Pregledi naprave PC: č");
  ASSERT_TRUE(r.ok()) << r.error().message;
  const nlohmann::json seen = requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["method"], "POST");
  // The slash in the id must be sent as %2F; left as it is, it would split the id into two path
  // segments.
  EXPECT_EQ(seen[0]["raw_path"], "/api/devices/dev%2F1/notes");
  // Compared as parsed JSON, so the way č is escaped in the body does not matter.
  EXPECT_EQ(nlohmann::json::parse(seen[0]["body"].get<std::string>()),
            nlohmann::json({{"text", "Pregledi naprave PC: č"}}));
}

TEST_F(NoteSaveTest, EmptyIdSendsNothingAndRefusalIsAnError) {
  EXPECT_FALSE(save_note_thread(client, "", "x").ok());
  // The empty list shows that the error arose before any request, not from the server's answer.
  EXPECT_TRUE(requests().empty());
  script_reply("POST", "/api/devices/d1/notes", 500, {{"error", "Zapis ni uspel."}});
  const api::ApiResult r = save_note_thread(client, "d1", "x");
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(r.error().message.empty());
}

TEST_F(NoteSaveTest, TechSheetFetchesRecordThenNotes) {
  const api::ApiResult r = tech_sheet_thread(client, "dev-a1");
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_TRUE(r.value()["d"].is_object());
  EXPECT_FALSE(r.value()["n"].is_null());
  const nlohmann::json seen = requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0]["raw_path"], "/api/devices/dev-a1");
  EXPECT_EQ(seen[1]["raw_path"], "/api/devices/dev-a1/notes");

  reset_server();
  script_reply("GET", "/api/devices/dev-b2/notes", 500, nlohmann::json::object());
  // The two requests do not weigh the same: failed notes leave n null and the record still counts,
  // while an unknown device fails the whole call below.
  const api::ApiResult without_notes = tech_sheet_thread(client, "dev-b2");
  ASSERT_TRUE(without_notes.ok()) << without_notes.error().message;
  EXPECT_TRUE(without_notes.value()["n"].is_null());

  EXPECT_FALSE(tech_sheet_thread(client, "ni-take-naprave").ok());
}

}  // namespace
}  // namespace vv::device_tools
