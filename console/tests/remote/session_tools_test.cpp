// The session tools' files menu and its printer commands.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "kit/clipboard.h"
#include "remote/file_workers.h"
#include "remote/session_bars.h"
#include "session/session_menus.h"
#include "support/signed_in_client.h"

namespace vv::remote {
namespace {

// The files menu's commands, run as a click runs them, with the dialog and the
// agent command in place of the real ones.
class FileCommands : public ::testing::Test {
 protected:
  struct Asked {
    std::mutex lock;
    std::vector<std::wstring> dialogs;  // title|filter name|pattern
    std::vector<std::string> agent;     // command args timeout
  };
  void SetUp() override {
    session = new_session_state(OwnedHandle{}, false);
    start.device_id = "d-files";
    // Trailing separators are cut off so that folder + L"\\" + name holds exactly one. The empty
    // check keeps back() off an empty string.
    folder = files::temp_dir();
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  }
  // Input for one command around the fixture's session. Both hooks write to the shared record,
  // then answer with the canned value given here: chosen for the dialog, agent_reply for the
  // agent.
  BarsInput input(std::vector<std::wstring> chosen, api::ApiResult agent_reply = api::ApiResult(nlohmann::json()) ) {
    BarsInput in{start, session, session_id, statistics, nullptr, microphone};
    // The hook owns a share of the record and its own copy of the answer, so it needs nothing of
    // the fixture that could be gone when it is called late.
    in.choose_files = [a = asked, chosen](HWND, std::wstring_view title, std::wstring_view name,
                                          std::wstring_view pattern) {
      std::lock_guard lock(a->lock);
      a->dialogs.push_back(std::wstring(title) + L"|" + std::wstring(name) + L"|" + std::wstring(pattern));
      return chosen;
    };
    in.run_agent = [a = asked, agent_reply](std::string_view command, nlohmann::json args, std::int64_t timeout) {
      std::lock_guard lock(a->lock);
      a->agent.push_back(std::string(command) + " " + args.dump() + " " + std::to_string(timeout));
      return agent_reply;
    };
    return in;
  }
  // The last notice, once it reads as expected or after two seconds.
  std::string notice_when(const std::string& expected) {
    std::string text;
    // 200 rounds of 10 ms make the two seconds. On a timeout the last text seen is returned, not
    // an error, so the caller's EXPECT_EQ prints what stood there instead.
    for (int i = 0; i < 200; ++i) {
      {
        // Held for the copy only and released before the sleep; otherwise whoever sets the notice
        // would be kept waiting for most of the polling.
        std::lock_guard lock(session->notice.lock);
        text = session->notice.value.text.value_or("");
      }
      if (text == expected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return text;
  }
  std::vector<std::wstring> dialogs() {
    std::lock_guard lock(asked->lock);
    return asked->dialogs;
  }
  // The ASSERT ends only this helper, not the test that called it. Opening fails while another
  // window holds the clipboard open.
  static void clear_clipboard() {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
  }
  // A DROPFILES block of wide paths.
  static kit::Bytes drop_list(const std::wstring& path) {
    // The header is 20 bytes long: byte 0 holds the offset at which the paths begin, byte 16 the
    // flag that they are wide characters.
    kit::Bytes b(20, 0);
    b[0] = 20;
    b[16] = 1;
    // Low byte first, the order in which Windows keeps UTF-16 in memory.
    for (const wchar_t c : path) {
      b.push_back(static_cast<std::uint8_t>(c));
      b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // Two wide zeros: the first ends the path, the second ends the list.
    b.insert(b.end(), 4, 0);
    return b;
  }

  SessionStart start;
  Session session;
  std::string session_id = "s-files", statistics;
  std::optional<voice::Capture> microphone;
  std::shared_ptr<Asked> asked = std::make_shared<Asked>();
  std::wstring folder;
  BarsState bars;
  kit::Ui ui;
};

TEST_F(FileCommands, SendFilesAsksForFilesWithoutAFilterAndSkipsAFolder) {
  ASSERT_TRUE(run_bars_command(bars, ui, session::command::send_files, input({folder})));
  EXPECT_EQ(notice_when("Mape se ne pošiljajo, samo datoteke."), "Mape se ne pošiljajo, samo datoteke.");
  // No filter means an empty name and an empty pattern, which leaves the two bars at the end.
  EXPECT_EQ(dialogs(), std::vector<std::wstring>{L"Pošlji datoteke na namizje stranke||"});
}

TEST_F(FileCommands, AFolderAmongTheFilesIsToldBeforeTheFilesGo) {
  // A name of this run: the test server keeps the desktop of an earlier run.
  const std::string name = "porocilo-namizje-" + std::to_string(GetCurrentProcessId()) + ".txt";
  const std::wstring file = folder + L"\\" + widen(name);
  ASSERT_TRUE(files::write_all(file, std::string("vsebina")));
  SendFilesRequest r;
  // The folder stands after the file, yet the file's notice must be the last one. If folders were
  // reported in list order, the folder's notice would replace it and the check below would fail.
  r.files = std::vector<std::wstring>{file, folder};
  r.device_id = "d-files";
  r.session = session;
  r.client = testing_support::signed_in_client();
  // Called directly on the test's thread, so the notice is read once afterwards, with no polling.
  send_to_desktop_thread(std::move(r));
  (void)files::remove(file);
  std::lock_guard lock(session->notice.lock);
  EXPECT_EQ(session->notice.value.text.value_or(""), name + " je na namizju stranke.");
}

TEST_F(FileCommands, SendCopiedFilesTakesTheClipboardsFilesNotTheDialog) {
  clear_clipboard();
  // The dialog would hand over a folder. Had the command asked it, the notice would be the one
  // about folders, not the one about an empty clipboard.
  ASSERT_TRUE(run_bars_command(bars, ui, session::command::send_copied_files, input({folder})));
  EXPECT_EQ(notice_when("V odložišču ni datotek."), "V odložišču ni datotek.");

  ASSERT_TRUE(kit::clipboard_write(nullptr, CF_HDROP, drop_list(folder), false));
  // Now the dialog has nothing to offer, so the folder can only have come from the clipboard. The
  // earlier notice may still stand at first, which is why the next line waits for the new text.
  ASSERT_TRUE(run_bars_command(bars, ui, session::command::send_copied_files, input({})));
  EXPECT_EQ(notice_when("Mape se ne pošiljajo, samo datoteke."), "Mape se ne pošiljajo, samo datoteke.");
  EXPECT_TRUE(dialogs().empty());
  clear_clipboard();
}

TEST_F(FileCommands, PrintAsksForPdfDocumentsAndRefusesOtherFiles) {
  // The test creates no such file. The refusal expected is about the kind of document, not about a
  // missing file, and it names the file without its folder.
  ASSERT_TRUE(run_bars_command(bars, ui, session::command::print, input({folder + L"\\zapisnik.txt"})));
  const std::string refused = "Tiskanje »zapisnik.txt« ni uspelo: Za tiskanje izberite dokument PDF.";
  EXPECT_EQ(notice_when(refused), refused);
  EXPECT_EQ(dialogs(), std::vector<std::wstring>{L"Natisni dokument pri stranki|Dokumenti PDF|*.pdf"});
}

TEST_F(FileCommands, PrinterStatusRunsTheAgentCommandAndShowsItsAnswer) {
  const nlohmann::json status = {{"data", {{"installed", true}, {"driverName", "VV PDF"}, {"pendingJobs", 2}}}};
  ASSERT_TRUE(run_bars_command(bars, ui, session::command::printer_status, input({}, api::ApiResult(status))));
  const std::string works = "»Velostran Printer« deluje (gonilnik VV PDF, čaka izpisov: 2).";
  EXPECT_EQ(notice_when(works), works);
  // The record is read directly from here on: dialogs() takes the same lock, and a std::mutex must
  // not be locked twice by one thread.
  std::lock_guard lock(asked->lock);
  // A command without arguments sends an empty JSON object, not null, and 60 is the timeout passed
  // along with it.
  EXPECT_EQ(asked->agent, std::vector<std::string>{"printer.status {} 60"});
  EXPECT_TRUE(asked->dialogs.empty());
}

}  // namespace
}  // namespace vv::remote
