// The file and link actions against the test server: "save:" into a
// USERPROFILE's Downloads under a safe name that never overwrites and leaves
// nothing behind after a 500; uploads through the chooser seam arrive intact;
// a local script is added and approved after its confirmation; imports keep their type; "web:" and
// "sheet:" reach the launcher with a quoted command line, and only http(s); a
// signed package goes up after its form with the form's texts before the file.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <thread>

#include "base/files.h"
#include "base/utf.h"
#include "kit/widget_window.h"
#include "pages/action_run.h"
#include "pages/dialog_flow.h"
#include "pages/action_paths.h"
#include "pages/action_rules.h"
#include "pages/file_chooser.h"
#include "base/process_launch.h"
#include "pages/process_launcher.h"
#include "pages/request_workers.h"
#include "sha256/sha256.h"
#include "support/update_offers.h"
#include "support/test_hooks.h"

namespace vv::pages {
namespace {

using testing_support::test_server;

// Lets a test compare content with the hash that the test server reports for what it received.
std::string sha256_hex(std::string_view bytes) { return sha256::to_hex(sha256::digest(bytes)); }

// Fixture for actions that touch files, the chooser or other programs. A test starts an action,
// waits for the worker's reply if there is one, and then looks at the disk, the recorded command
// lines or the server's own record. The chooser and the launcher are replaced by functions, so no
// dialog opens and no program starts.
class ActionPaths : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    profile_ = files::join(root_, L"profil");
    ASSERT_TRUE(files::create_dirs(profile_));
    // The profile is a folder under the test's root, so saved files do not land in the real user's
    // Downloads. The variable belongs to the whole process; setting it here again undoes what an
    // earlier test of this fixture did to it.
    SetEnvironmentVariableW(L"USERPROFILE", profile_.c_str());
    // Empties the server's record, because the tests check exact counts of uploads, scripts and
    // imports.
    test_server().control("POST", "/__test/periphery", {{"reset", true}});
    // Records the finished command line instead of the separate arguments, so that the quoting can
    // be tested too. The previous launcher is kept to be put back in TearDown.
    old_launcher_ = replace_process_launcher([this](const std::wstring& program, const std::vector<std::wstring>& args) {
      launched_.push_back(command_line(program, args));
      return true;
    });
  }
  void TearDown() override {
    // Both replacements go before the fixture does: the launcher holds a pointer to this object
    // and a chooser may hold references to a test's locals.
    set_file_chooser_for_tests(nullptr);
    replace_process_launcher(std::move(old_launcher_));
    UpdateServerTest::TearDown();
  }
  void choose(std::vector<std::wstring> paths) {
    // The paths are copied into the function, since it is called after choose() has returned.
    set_file_chooser_for_tests([paths](std::wstring_view title, const FileFilter&) {
      titles().push_back(narrow(title));
      return paths;
    });
  }
  // One list for the whole run, never cleared. Tests may therefore look only at its last entry,
  // not at its size.
  static std::vector<std::string>& titles() {
    static std::vector<std::string> t;
    return t;
  }
  // The worker's reply (at most 30 s).
  api::ApiResult wait(ActionPathStart& start) {
    // An action that ended with a message, a confirmation or at once has no worker. That becomes
    // an ordinary error, so the caller's check fails with a readable text.
    auto* running = std::get_if<action_path::Running>(&start);
    if (!running) return api::plain_error("no worker");
    for (int i = 0; i < 600; ++i) {
      if (std::optional<api::ApiResult> r = running->reply.take()) return std::move(*r);
      Sleep(50);
    }
    return api::plain_error("timeout");
  }
  std::wstring write_file(const wchar_t* name, std::string_view bytes) {
    const std::wstring path = files::join(root_, name);
    // ASSERT_TRUE cannot be used here, because it returns without a value and this function must
    // return the path.
    EXPECT_TRUE(files::write_all(path, bytes));
    return path;
  }
  // SetUp creates only the profile folder, so a save has to make Downloads itself.
  std::wstring downloads() const { return files::join(profile_, L"Downloads"); }

  std::wstring profile_;
  std::vector<std::wstring> launched_;
  ProcessLauncher old_launcher_;
};

TEST_F(ActionPaths, SaveWritesASafeNameInDownloadsAndNeverOverwrites) {
  // The same save runs twice. The first round takes the name as it is, the second finds it in use
  // and must choose "kopija (2).cadbak". The leading "..\..\" is dropped both times, so the file
  // cannot leave Downloads.
  for (int round = 0; round < 2; ++round) {
    ActionPathStart start =
        start_special_action_path("save:/api/backups/bk-1/download|..\\..\\kopija.cadbak", client_, nullptr);
    const api::ApiResult reply = wait(start);
    ASSERT_TRUE(reply.ok()) << reply.error().message;
    const std::wstring expected =
        files::join(downloads(), round == 0 ? L"kopija.cadbak" : L"kopija (2).cadbak");
    EXPECT_EQ(reply.value(), nlohmann::json({{"shranjeno", narrow(expected)}}));
    EXPECT_EQ(files::read_all(expected).value_or(""), "VVBACKUP");
  }
  // Without a "|" there is no wished name, and the default one is used.
  ActionPathStart plain = start_special_action_path("save:/api/backups/bk-1/download", client_, nullptr);
  ASSERT_TRUE(wait(plain).ok());
  EXPECT_TRUE(files::exists(files::join(downloads(), L"prenos.bin")));
}

TEST_F(ActionPaths, SaveWithoutAProfileFolderLandsInTheCurrentFolder) {
  // A null value removes the variable, which is different from setting it to an empty text.
  SetEnvironmentVariableW(L"USERPROFILE", nullptr);
  wchar_t before[MAX_PATH]{};
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, before), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(root_.c_str()));
  ActionPathStart start = start_special_action_path("save:/api/backups/bk-1/download|kopija.cadbak", client_, nullptr);
  const api::ApiResult reply = wait(start);
  // The folder is switched back only after the reply has come, because the worker writes to a
  // relative name. It happens before the assertions, so a failed one does not leave the process in
  // the test's folder.
  SetCurrentDirectoryW(before);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ(reply.value(), nlohmann::json({{"shranjeno", "kopija.cadbak"}}));
  EXPECT_EQ(files::read_all(files::join(root_, L"kopija.cadbak")).value_or(""), "VVBACKUP");
}

// A Downloads folder that cannot be made fails like any download: the
// system's text as the action's error, no server code, status 0.
TEST_F(ActionPaths, SaveIntoAFolderThatCannotBeMadeIsTheDownloadsError) {
  // A plain file stands where the profile folder should be, so no Downloads folder can be made
  // beneath it.
  const std::wstring not_a_folder = write_file(L"profil.txt", "x");
  SetEnvironmentVariableW(L"USERPROFILE", not_a_folder.c_str());
  ActionPathStart start = start_special_action_path("save:/api/backups/bk-1/download|kopija.cadbak", client_, nullptr);
  // The failure comes with the worker's reply; the start itself succeeds.
  ASSERT_TRUE(std::holds_alternative<action_path::Running>(start));
  const api::ApiResult reply = wait(start);
  ASSERT_FALSE(reply.ok());
  EXPECT_FALSE(reply.error().message.empty());
  EXPECT_FALSE(reply.error().code);
  EXPECT_EQ(reply.error().status, 0);
}

TEST_F(ActionPaths, FailedSaveLeavesNoFile) {
  // Makes the server answer this one download with a 500, so there is an error body that must not
  // end up in a file.
  test_server().control("POST", "/__test/script", {{"method", "GET"}, {"path", "/api/backups/bk-9/download"},
                                                   {"status", 500}, {"body", {{"title", "Napaka strežnika."}}}});
  ActionPathStart start = start_special_action_path("save:/api/backups/bk-9/download|pokvarjena.cadbak", client_, nullptr);
  const api::ApiResult reply = wait(start);
  ASSERT_FALSE(reply.ok());
  EXPECT_EQ(reply.error().status, 500);
  EXPECT_FALSE(files::exists(files::join(downloads(), L"pokvarjena.cadbak")));
  // A download is first written under a temporary name, so both that name and the final one must
  // be gone.
  EXPECT_FALSE(files::exists(download_temp_path(files::join(downloads(), L"pokvarjena.cadbak"))));
}

TEST_F(ActionPaths, BackupUploadArrivesIntactUnderTheFilesOwnName) {
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
  // The second file holds the fixed boundary's delimiter: it must go with another boundary.
  const std::string holds_delimiter = bytes + "\r\n------tnax6h4z2u--\r\n";
  const struct {
    const wchar_t* name;
    std::string bytes;
    bool fixed_boundary;
  } cases[] = {{L"naša kopija.cadbak", bytes, true}, {L"druga.cadbak", holds_delimiter, false}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    // The first name holds a letter outside ASCII, which has to survive the trip through the
    // multipart header.
    choose({write_file(cases[i].name, cases[i].bytes), write_file(L"tretja.cadbak", "x")});
    ActionPathStart start = start_special_action_path("importmp:/api/backups/import", client_, nullptr);
    ASSERT_TRUE(wait(start).ok());
    const nlohmann::json fleet = test_server().control("GET", "/__test/periphery");
    ASSERT_EQ(fleet["uploads"].size(), i + 1);  // only the first chosen file
    const nlohmann::json& up = fleet["uploads"][i];
    EXPECT_EQ(up["field"], "file");
    EXPECT_EQ(up["parts"], 1);
    EXPECT_EQ(up["fileName"], narrow(cases[i].name));
    EXPECT_EQ(up["size"], cases[i].bytes.size());
    EXPECT_EQ(up["sha256"], sha256_hex(cases[i].bytes));
    // A delimiter is the boundary with two more dashes in front, so "------tnax6h4z2u" inside the
    // second file is exactly the fixed boundary's delimiter. Kept unchanged, it would cut the file
    // short at the receiver.
    EXPECT_EQ(up["boundary"] == "----tnax6h4z2u", cases[i].fixed_boundary) << up["boundary"];
    EXPECT_EQ(titles().back(), "Uvozi varnostno kopijo");
  }
}

TEST_F(ActionPaths, LocalScriptIsAddedAndApprovedAndLimitedTo60KiB) {
  // 61440 is 60 * 1024, the largest size allowed. The limit applies to the file as read: its first
  // byte grows to three when replaced, so the text sent is 61442 bytes long and still accepted.
  std::string ok(61440, 'a');
  ok[0] = '\xC3';  // invalid UTF-8: sent as the replacement character
  choose({write_file(L"skripta.ps1", ok)});
  ActionPathStart start = start_special_action_path("local:script-file", client_, nullptr);
  // Nothing reaches the server before the technician confirms the approval.
  auto* confirm = std::get_if<action_path::Confirm>(&start);
  // Stops the test here if the action took another course, since the pointer is used right below.
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(confirm->dialog.title, "Dodaj skripto");
  EXPECT_NE(confirm->dialog.text.find("»skripta.ps1«"), std::string::npos);
  EXPECT_EQ(confirm->kind, local_script_kind);
  EXPECT_TRUE(test_server().control("GET", "/__test/periphery")["scripts"].empty());
  // The maker turns the confirmed dialog into a job. The test calls run() itself, so both the
  // adding and the approving are finished when it returns.
  JobBox job = confirm->maker(confirm->dialog);
  ASSERT_NE(job, nullptr);
  ASSERT_TRUE(job->run().ok());
  const nlohmann::json fleet = test_server().control("GET", "/__test/periphery");
  ASSERT_EQ(fleet["scripts"].size(), 1u);
  EXPECT_EQ(fleet["scripts"][0]["name"], "skripta.ps1");
  EXPECT_EQ(fleet["scripts"][0]["description"], "Naloženo iz računalnika: skripta.ps1");
  EXPECT_EQ(fleet["scripts"][0]["timeoutSeconds"], 1800);
  // The three bytes are U+FFFD in UTF-8. The lone 0xC3 is followed by an 'a', which cannot
  // continue it.
  EXPECT_EQ(fleet["scripts"][0]["content"].get<std::string>().substr(0, 3), "\xEF\xBF\xBD");
  // The approval names the id of the script just added, and nothing else is approved.
  EXPECT_EQ(fleet["approved"], nlohmann::json({"scr-1"}));

  // One byte over the limit leads to a message instead of a confirmation, so there is no job that
  // could send anything.
  choose({write_file(L"velika.cmd", std::string(61441, 'b'))});
  ActionPathStart big = start_special_action_path("local:script-file", client_, nullptr);
  auto* message = std::get_if<action_path::Message>(&big);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->dialog.title, "Dodaj skripto");
  EXPECT_EQ(message->dialog.text,
            "Skripta je večja od 60 kB. Večje skripte in programe pošljite z »Nov program ali .cmd s povezave«.");
  // Far above any upload: still the script limit's text, told before the file is read.
  const std::wstring huge = files::join(root_, L"ogromna.cmd");
  {
    HANDLE h = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(max_upload_bytes) + 1;
    // Moving the pointer and setting the end there gives the file its length without writing its
    // content. The pointer must be moved first, because SetEndOfFile cuts or extends at the
    // current position.
    EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
    CloseHandle(h);
  }
  choose({huge});
  ActionPathStart huge_start = start_special_action_path("local:script-file", client_, nullptr);
  auto* huge_message = std::get_if<action_path::Message>(&huge_start);
  ASSERT_NE(huge_message, nullptr);
  EXPECT_EQ(huge_message->dialog.title, "Dodaj skripto");
  EXPECT_EQ(huge_message->dialog.text, message->dialog.text);
  DeleteFileW(huge.c_str());
  // This file is never created, so reading fails. Only the start of the text is compared, as the
  // system's reason follows it.
  choose({files::join(root_, L"ni.ps1")});
  ActionPathStart missing = start_special_action_path("local:script-file", client_, nullptr);
  ASSERT_TRUE(std::holds_alternative<action_path::Message>(missing));
  EXPECT_TRUE(std::get<action_path::Message>(missing).dialog.text.starts_with("Datoteke ni mogoče prebrati: "));
  // Still the one script from the beginning: none of the three refused files reached the server.
  EXPECT_EQ(test_server().control("GET", "/__test/periphery")["scripts"].size(), 1u);
}

TEST_F(ActionPaths, ImportPostsTheFirstFileWithItsTypeAndNothingWithoutAChoice) {
  // Two files are chosen but only the first is posted; its hash below is that of "{}". For this
  // name in capitals the test expects the type text/csv.
  choose({write_file(L"stranke.JSON", "{}"), write_file(L"b.json", "[]")});
  ActionPathStart start = start_special_action_path("import:/api/import/customers", client_, nullptr);
  ASSERT_TRUE(wait(start).ok());
  const nlohmann::json fleet = test_server().control("GET", "/__test/periphery");
  ASSERT_EQ(fleet["imports"].size(), 1u);
  EXPECT_EQ(fleet["imports"][0]["contentType"], "text/csv");
  EXPECT_EQ(fleet["imports"][0]["sha256"], sha256_hex("{}"));
  // An empty choice means the technician cancelled. The action is then done at once, without a
  // worker or a message.
  choose({});
  EXPECT_TRUE(std::holds_alternative<action_path::Done>(
      start_special_action_path("import:/api/import/customers", client_, nullptr)));
  set_file_chooser_for_tests(nullptr);
  // With the replacement chooser removed, a real dialog would wait for a person. This variable
  // suppresses it and must be cleared again below, since it outlives the test.
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");  // no dialog is shown, nothing happens
  EXPECT_TRUE(std::holds_alternative<action_path::Done>(
      start_special_action_path("importmp:/api/backups/import", client_, nullptr)));
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
}

TEST_F(ActionPaths, WebAndSheetReachTheLauncherQuoted) {
  EXPECT_TRUE(std::holds_alternative<action_path::Done>(
      start_special_action_path("web:/admin/#stran=insights", client_, nullptr)));
  EXPECT_TRUE(std::holds_alternative<action_path::Done>(
      start_special_action_path("web:/admin/\" \"--x", client_, nullptr)));
  // Both web actions have reached the launcher by the time they return, so there is no waiting
  // here, unlike for the sheet below.
  ASSERT_EQ(launched_.size(), 2u);
  int argc = 0;
  // Splits the line the way Windows programs do, so the check covers what the started program
  // would receive, not how it was quoted. The three parts are the program, the handler name and
  // the address. The array is one block that LocalFree releases.
  LPWSTR* argv = CommandLineToArgvW(launched_[0].c_str(), &argc);
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(std::wstring(argv[1]), L"url.dll,FileProtocolHandler");
  EXPECT_EQ(narrow(argv[2]), client_->base + "/admin/#stran=insights");
  LocalFree(argv);
  argv = CommandLineToArgvW(launched_[1].c_str(), &argc);
  ASSERT_EQ(argc, 3);  // the quotes went into the address as %22, never into the command line
  EXPECT_EQ(narrow(argv[2]), client_->base + "/admin/%22%20%22--x");
  LocalFree(argv);

  EXPECT_TRUE(std::holds_alternative<action_path::Done>(
      start_special_action_path("sheet:/api/service-orders/so-1/label.html|S-1 nalepka", client_, nullptr)));
  // The path is worked out from the same name as in the action, so the test knows where the sheet
  // must appear.
  const std::wstring sheet = sheet_target("S-1 nalepka");
  EXPECT_EQ(files::parent(sheet), files::join(files::temp_dir(), L"VelostranVuvi"));
  // The sheet has to be fetched before it can be opened, while the action already counts as done.
  // The loop gives it up to 200 * 50 ms, or 10 seconds.
  for (int i = 0; i < 200 && launched_.size() < 3; ++i) Sleep(50);
  ASSERT_EQ(launched_.size(), 3u);
  argv = CommandLineToArgvW(launched_[2].c_str(), &argc);
  ASSERT_EQ(argc, 3);
  EXPECT_EQ(std::wstring(argv[2]), sheet);
  LocalFree(argv);
  // The launcher may only be called once the page is fully on disk, so its content is checked
  // without further waiting.
  EXPECT_EQ(files::read_all(sheet).value_or(""), "<!doctype html><title>Nalepka</title>");
  (void)files::remove(sheet);
  // A path without a special prefix is handed back for the caller to send as a normal request.
  EXPECT_TRUE(std::holds_alternative<action_path::NotSpecial>(
      start_special_action_path("/api/devices/d/commands/console.install", client_, nullptr)));
}

TEST_F(ActionPaths, ASignedPackageGoesUpAfterItsFormWithTheTextsBeforeTheFile) {
  {
    // The user data is changed under the client's lock. The extra braces release it before the
    // frames below run the action.
    std::lock_guard lock(client_->token_lock);
    client_->user = nlohmann::json{{"permissions", permission_names}};
  }
  kit::testing::WidgetWindow w;
  ASSERT_TRUE(w.ok()) << w.error;
  const ActionDescriptor& upload = find_page("updates")->actions[0];
  // The action is picked by position, so the label is checked to notice when the page's list has
  // been reordered.
  ASSERT_EQ(upload.label, "Naloži podpisan paket …");
  std::vector<std::string> shown;
  // Stands in for the person at the dialogs: it notes each one, fills in two fields and confirms.
  // Product, channel and release notes are left alone, so their values in the request below are
  // the form's own. Error messages are confirmed the same way, which lets the queue empty itself.
  const DialogContext ctx{client_, w.hwnd(), [&](kit::Ui&, kit::Dialog& d) {
                            shown.push_back(d.title + "|" + d.text);
                            for (kit::DialogField& f : d.fields) {
                              if (f.key == "version") f.value = "2.5.0";
                              if (f.key == "signature") f.value = "c2lnbmF0dXJl";
                            }
                            return kit::dialog_confirmed;
                          }};
  std::vector<std::string> filters;
  std::vector<std::wstring> answer;
  // The answer is captured by reference, so each step below only changes the variable before
  // pressing again. Since these are locals, the chooser must be removed before the test ends.
  set_file_chooser_for_tests([&](std::wstring_view title, const FileFilter& filter) {
    filters.push_back(narrow(title) + "|" + narrow(filter.name) + "|" + narrow(filter.pattern));
    return answer;
  });
  DialogQueue slot;
  const auto press = [&] {
    shown.clear();
    // One frame asks for the action; the following ones move the dialogs and the upload along. It
    // is over only when no dialog or job is current and none is waiting. The 600 rounds of 10 ms
    // bound this to a little over 6 seconds.
    w.frame([&](kit::Ui& ui) { run_requested_action(ui, slot, ctx, pages::RequestedAction{&upload, std::nullopt}, {}); });
    for (int i = 0; i < 600 && !(is_idle(slot.current) && slot.waiting.empty()); ++i) {
      w.frame([&](kit::Ui& ui) { dialog_step(ui, slot, ctx); });
      Sleep(10);
    }
  };
  const auto sent = [] {
    std::vector<nlohmann::json> out;
    // The server's list keeps growing during the test, so an unchanged count after a later press
    // proves that nothing new was sent.
    for (const nlohmann::json& r : test_server().control("GET", "/__test/requests"))
      if (r["method"] == "POST" && r["path"] == "/api/updates") out.push_back(r);
    return out;
  };

  // The length 10 is given because the content has a zero byte after "PK\x03\x04"; without it the
  // string would end there at 4 bytes.
  answer = {write_file(L"agent 2.5.0.zip", std::string("PK\x03\x04\0paket", 10)), write_file(L"drugi.zip", "x")};
  press();
  ASSERT_EQ(filters.size(), 1u);
  EXPECT_EQ(filters[0], "Izberite paket|Paket (*.zip;*.exe)|*.zip;*.exe");
  std::vector<nlohmann::json> posts = sent();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0]["headers"]["Content-Type"], "multipart/form-data; boundary=----kxqz9c4b2");
  const std::string part = "------kxqz9c4b2\r\nContent-Disposition: form-data; name=";
  // The whole body is compared, which fixes the order of the parts: the five texts come first and
  // the file last. The empty release notes are still sent as a part of their own. Each delimiter
  // has two dashes more than the boundary in the header, and the closing one ends with two further
  // dashes.
  EXPECT_EQ(posts[0]["body"], part + "\"product\"\r\n\r\nAgent\r\n" + part + "\"version\"\r\n\r\n2.5.0\r\n" + part +
                                  "\"channel\"\r\n\r\nStable\r\n" + part + "\"signature\"\r\n\r\nc2lnbmF0dXJl\r\n" +
                                  part + "\"releaseNotes\"\r\n\r\n\r\n" + part +
                                  "\"file\"; filename=\"agent 2.5.0.zip\"\r\nContent-Type: application/octet-stream\r\n\r\n" +
                                  std::string("PK\x03\x04\0paket", 10) + "\r\n------kxqz9c4b2--\r\n");
  bool done = false;
  // Looks through all toasts, since others may be on show beside the one expected.
  for (const kit::Toast& t : w.ui().toasts) done |= t.text == "Paket je naložen.";
  EXPECT_TRUE(done);

  // No file chosen: nothing is sent and nothing is shown after the form.
  answer.clear();
  press();
  EXPECT_EQ(sent().size(), 1u);
  // The only dialog was the form itself; press() clears the list each time.
  EXPECT_EQ(shown.size(), 1u);
  // A file that cannot be read says so.
  answer = {files::join(root_, L"ni.zip")};
  press();
  EXPECT_EQ(sent().size(), 1u);
  ASSERT_EQ(shown.size(), 2u);
  // Finding the text at position 0 means that the message starts with it. The system's reason
  // comes after it and is not compared.
  EXPECT_EQ(shown[1].rfind("Naloži paket|Datoteke ni mogoče prebrati: ", 0), 0u) << shown[1];
  set_file_chooser_for_tests(nullptr);
}

}  // namespace
}  // namespace vv::pages
