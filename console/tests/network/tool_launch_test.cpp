// What a ready tunnel or web address starts, through recorders in place of
// the process seams: the program by full path, its arguments, its folder, and
// the texts the page shows; and where WinBox is looked for.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/files.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "lan/tool_texts.h"
#include "network/page_workers.h"
#include "network/tool_launch.h"

namespace vv::network {
namespace {

// One recorded launch. Both recorders append to the same vector, so its order is the order of the
// attempts. The folder stays empty for a launch through the plain launcher, which is given none.
struct Started {
  std::wstring program;
  std::vector<std::wstring> args;
  std::wstring folder;
};

// Puts recorders in place of both launchers and prepares a page state as if a tunnel to dev-7 on
// site-1 had been requested. The tests then feed outcomes in and compare what was started with the
// texts on the page. The recorders capture this fixture, so they must be taken out before it is
// destroyed.
class ToolLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The attempt is recorded before it is refused, so a refused start counts too. The number in
    // the error is the size of started_ after it: the second attempt reads "Dostop je zavrnjen 2",
    // which lets a test tell whose error was shown.
    old_folder_ = replace_folder_launcher(
        [this](const std::wstring& p, const std::vector<std::wstring>& a, const std::wstring& f) -> Status {
          started_.push_back({p, a, f});
          if (fail_next_ > 0) {
            --fail_next_;
            return make_error("Dostop je zavrnjen " + std::to_string(started_.size()));
          }
          return {};
        });
    // This launcher reports success each time; fail_next_ acts on the folder launcher alone.
    old_plain_ = replace_process_launcher([this](const std::wstring& p, const std::vector<std::wstring>& a) {
      started_.push_back({p, a, {}});
      return true;
    });
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("vv-net-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
    // The search for WinBox reads these variables. One is pointed into the temporary folder and
    // the others are deleted (a null value removes a variable), so a copy installed on the test
    // machine is not found through them.
    SetEnvironmentVariableW(L"LOCALAPPDATA", dir_.wstring().c_str());
    for (const wchar_t* v : {L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)", L"USERPROFILE", L"PATH"})
      SetEnvironmentVariableW(v, nullptr);
    s_.sites = nlohmann::json::array({{{"id", "site-1"}, {"name", "Pisarna"}}});
    s_.tunnel.requested_site_id = "site-1";
    s_.tunnel.requested_device_id = "dev-7";
    s_.tunnel.requested_device_name = "Usmerjevalnik";
  }
  void TearDown() override {
    replace_folder_launcher(std::move(old_folder_));
    replace_process_launcher(std::move(old_plain_));
    // With an error code remove_all reports a failure instead of throwing, so a leftover folder
    // does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // The folder the search derives from LOCALAPPDATA, made on demand so that a test can also run
  // with nothing installed.
  std::filesystem::path winbox_folder() {
    const auto f = dir_ / "Programs" / "WinBox";
    std::filesystem::create_directories(f);
    return f;
  }
  void touch(const std::filesystem::path& p) { std::ofstream(p) << "MZ"; }
  // Plays the arrival of a confirmed tunnel. The requested port decides which program is started,
  // while the address says where the tunnel is bound locally; the two ports may differ, as with
  // 3389 and 40001 below.
  void ready(std::int64_t port, std::string address) {
    s_.tunnel.requested_port = port;
    apply_tunnel_outcome(s_, settings_, lan::TunnelInfo{std::move(address), true, {}});
  }

  FolderLauncher old_folder_;
  ProcessLauncher old_plain_;
  std::vector<Started> started_;
  // How many of the next folder launches are refused; each refusal counts it down.
  int fail_next_ = 0;
  std::filesystem::path dir_;
  NetworkPageState s_;
  settings::Settings settings_;
};

std::wstring system_folder() {
  wchar_t dir[MAX_PATH];
  const UINT n = GetSystemDirectoryW(dir, MAX_PATH);
  // The length returned leaves out the terminating null, so the string can be extended with a file
  // name and compared directly.
  return std::wstring(dir, n);
}

TEST_F(ToolLaunch, SshAndRemoteDesktopStartSystemProgramsByFullPath) {
  ready(22, "127.84.8.38:22");
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, system_folder() + L"\\cmd.exe");
  ASSERT_GE(started_[0].args.size(), 4u);
  EXPECT_EQ(started_[0].args[0], L"/c");
  EXPECT_EQ(started_[0].args[1], L"start");
  // The start command takes its first quoted argument as the window title, so the title has to
  // come before the program.
  EXPECT_EQ(started_[0].args[2], L"SSH 127.84.8.38");
  EXPECT_EQ(started_[0].args.back(), L"admin@127.84.8.38");
  // Searched for rather than indexed: the options between the title and the final user@address may
  // change order without breaking the test.
  EXPECT_NE(std::find(started_[0].args.begin(), started_[0].args.end(),
                      L"UserKnownHostsFile=" + files::data_folder() + L"\\known_hosts"),
            started_[0].args.end());
  EXPECT_EQ(s_.tunnel.tunnel_note, "Usmerjevalnik · 127.84.8.38:22\nSSH: program je zagnan.");
  EXPECT_EQ(s_.status, "Tunel do Usmerjevalnik je pripravljen.");
  ASSERT_TRUE(s_.last_tunnel);
  EXPECT_EQ(s_.last_tunnel->address, "127.84.8.38:22");

  // The preferred port was taken: the bound one goes after "/v:".
  fail_next_ = 1;
  ready(3389, "127.1.2.3:40001");
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[1].program, system_folder() + L"\\mstsc.exe");
  EXPECT_EQ(started_[1].args, std::vector<std::wstring>{L"/v:127.1.2.3:40001"});
  // The leading "!" marks an error status. The 2 shows that the message of this second launch
  // reached the page.
  EXPECT_EQ(s_.status, "!Oddaljeno namizje: zagon programa ni uspel (Dostop je zavrnjen 2).");
  // The flag concerns WinBox only; a failed Remote Desktop start must not raise it.
  EXPECT_FALSE(s_.winbox_failed);
}

// The host key stays the requested device's, also when another site was
// picked while its tunnel was being opened.
TEST_F(ToolLaunch, SshKeepsTheHostKeyAliasOfTheRequestedSite) {
  s_.sites.push_back({{"id", "site-2"}, {"name", "Skladišče"}});
  // Index 1 is site-2, while requested_site_id is still site-1 from SetUp. An alias built from the
  // selection would name site-2 and the search below would miss.
  s_.selected_site = 1;
  ready(22, "127.84.8.38:22");
  ASSERT_EQ(started_.size(), 1u);
  const std::wstring alias = L"HostKeyAlias=" + widen(lan::ssh_host_key_alias("site-1", "dev-7"));
  EXPECT_NE(std::find(started_[0].args.begin(), started_[0].args.end(), alias), started_[0].args.end());
}

TEST_F(ToolLaunch, OtherPortsStartNothingAndFailuresKeepTheLastTunnel) {
  // No program belongs to port 445, so the note ends with the plain ready text and nothing is
  // recorded.
  ready(445, "127.9.9.9:445");
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(s_.tunnel.tunnel_note, "Usmerjevalnik · 127.9.9.9:445\nTunel je pripravljen.");
  EXPECT_EQ(s_.status, "Tunel do Usmerjevalnik je pripravljen.");

  s_.last_tunnel.reset();  // as a new request leaves it
  s_.tunnel.requested_port = 22;
  // An unconfirmed tunnel carries its reason in the third field. The note then names the requested
  // port instead of the address, and last_tunnel stays empty.
  apply_tunnel_outcome(s_, settings_, lan::TunnelInfo{"127.0.0.9:22", false, "Oddaljena naprava ni potrdila povezave v 13 sekundah."});
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(s_.last_tunnel);
  EXPECT_EQ(s_.tunnel.tunnel_note, "Usmerjevalnik · vrata 22\nOddaljena naprava ni potrdila povezave v 13 sekundah.");
  EXPECT_EQ(s_.status, "!Oddaljena naprava ni potrdila povezave v 13 sekundah.");
  // An error in place of the tunnel info goes to the status by its message alone.
  apply_tunnel_outcome(s_, settings_, make_error("Strežnik ni vrnil vstopnice."));
  EXPECT_EQ(s_.status, "!Strežnik ni vrnil vstopnice.");
}

TEST_F(ToolLaunch, WinboxStartsFromItsOwnFolderAndFallsBackToTheNextFind) {
  ready(8291, "127.115.177.223:8291");  // nothing installed yet
  EXPECT_TRUE(started_.empty());
  EXPECT_TRUE(s_.winbox_failed);
  EXPECT_EQ(s_.status, std::string("!") + winbox_missing_text);

  const auto folder = winbox_folder();
  touch(folder / "WinBox.exe");
  touch(folder / "WinBox64.exe");
  std::filesystem::create_directories(dir_ / "WinBox.exe");  // a folder of that name is no program
  // The chosen path does not exist, so it is passed over without a launch attempt. The first
  // recorded attempt is therefore WinBox.exe in the search folder; it is refused and WinBox64.exe
  // follows.
  settings_.winbox_path = narrow((dir_ / "gone" / "WinBox.exe").wstring());
  fail_next_ = 1;
  ready(8291, "127.115.177.223:8291");
  ASSERT_EQ(started_.size(), 2u);
  EXPECT_EQ(started_[0].program, (folder / "WinBox.exe").wstring());
  EXPECT_EQ(started_[1].program, (folder / "WinBox64.exe").wstring());
  EXPECT_EQ(started_[1].args, std::vector<std::wstring>{L"127.115.177.223:8291"});
  EXPECT_EQ(started_[1].folder, folder.wstring());
  // The earlier call raised the flag; a successful start clears it.
  EXPECT_FALSE(s_.winbox_failed);
  EXPECT_EQ(s_.tunnel.tunnel_note, "Usmerjevalnik · 127.115.177.223:8291\nWinBox je zagnan.");

  started_.clear();
  // Both finds are refused now. As started_ was cleared, the 2 in the text proves that the last
  // refusal is the one shown.
  fail_next_ = 2;
  ready(8291, "127.115.177.223:8291");
  EXPECT_TRUE(s_.winbox_failed);
  EXPECT_EQ(s_.status, "!WinBoxa ni bilo mogoče zagnati (Dostop je zavrnjen 2). Izberite delujočo različico programa.");
}

TEST_F(ToolLaunch, WinboxProgramCheckAndChosenPath) {
  const auto folder = winbox_folder();
  touch(folder / "WINBOX.EXE");
  touch(folder / ".exe");
  touch(folder / "winbox.txt");
  // Upper case is accepted; a bare extension, another file type, a folder and a name without its
  // folder are not.
  EXPECT_TRUE(is_winbox_program((folder / "WINBOX.EXE").wstring()));
  EXPECT_FALSE(is_winbox_program((folder / ".exe").wstring()));
  EXPECT_FALSE(is_winbox_program((folder / "winbox.txt").wstring()));
  EXPECT_FALSE(is_winbox_program(folder.wstring()));
  EXPECT_FALSE(is_winbox_program(L"WINBOX.EXE"));
  // WinBox64.exe was not created in this test, so the first entry is skipped and the second
  // returned.
  EXPECT_EQ(first_winbox_program({(folder / "WinBox64.exe").wstring(), (folder / "WINBOX.EXE").wstring()}),
            (folder / "WINBOX.EXE").wstring());
  // The recorder would accept this launch, so the error can come only from the check of the path.
  const Result<std::string> refused = launch_winbox((folder / "winbox.txt").wstring(), "127.0.0.1:8291");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, winbox_missing_text);
  const Result<std::string> ok = launch_winbox((folder / "WINBOX.EXE").wstring(), "127.0.0.1:8291");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, winbox_started_text);
}

// A WinBox in a drive's root starts in that root, not in the drive's current folder.
TEST_F(ToolLaunch, WinboxInADriveRootStartsThere) {
  const std::wstring path = L"C:\\vv-winbox-" + std::to_wstring(GetCurrentProcessId()) + L".exe";
  touch(path);
  const Result<std::string> ok = launch_winbox(path, "127.0.0.1:8291");
  std::error_code ec;
  // Removed before the assertions: a failing ASSERT leaves the test at once and would leave the
  // file in the drive's root.
  std::filesystem::remove(path, ec);
  ASSERT_TRUE(ok) << ok.error().message;
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, path);
  EXPECT_EQ(started_[0].folder, L"C:\\");
}

TEST(WinboxCandidates, OrderOfTheSearch) {
  const EnvReader env = [](const wchar_t* name) -> std::optional<std::wstring> {
    const std::wstring n = name;
    if (n == L"LOCALAPPDATA") return L"C:\\L";
    // Both variables give the same folder, and the expected list holds its two subfolders twice:
    // duplicates are kept.
    if (n == L"ProgramFiles" || n == L"ProgramW6432") return L"C:\\P";
    if (n == L"USERPROFILE") return L"C:\\U";
    // The relative entry is dropped, the quoted one stays whole despite its semicolon and loses
    // its quotes, and the network share is kept.
    if (n == L"PATH") return L"C:\\bin;relative\\bin;\"C:\\a;b\";\\\\srv\\share";
    return std::nullopt;
  };
  const std::vector<std::wstring> c = winbox_candidates(std::string("D:\\moj\\wb.exe"), env, L"C:\\K");
  const std::vector<std::wstring> folders{L"C:\\L\\Programs\\WinBox", L"C:\\K", L"C:\\P\\MikroTik\\WinBox", L"C:\\P\\WinBox",
                                          L"C:\\P\\MikroTik\\WinBox", L"C:\\P\\WinBox", L"C:\\U\\Desktop\\WinBox_Windows",
                                          L"C:\\U\\Desktop", L"C:\\U\\Downloads\\WinBox_Windows", L"C:\\U\\Downloads",
                                          L"C:\\bin", L"C:\\a;b", L"\\\\srv\\share", L"C:"};
  // The chosen path comes first, then two names for each of the 14 folders: 1 + 2 * 14 = 29
  // entries.
  ASSERT_EQ(c.size(), 1 + 2 * folders.size());
  EXPECT_EQ(c[0], L"D:\\moj\\wb.exe");
  // Folder i takes entries 1 + 2i and 2 + 2i, so folder 0 is at 1 and 2. The last folder is left
  // to the check after the loop.
  for (std::size_t i = 0; i + 1 < folders.size(); ++i) {
    EXPECT_EQ(c[1 + 2 * i], folders[i] + L"\\WinBox.exe");
    EXPECT_EQ(c[2 + 2 * i], folders[i] + L"\\WinBox64.exe");
  }
  EXPECT_EQ(c.back(), L"C:\\WinBox64.exe");
}

TEST_F(ToolLaunch, WebRepliesOpenOnlySafeAddresses) {
  auto client = api::connect("https://srv.example:8443");
  ASSERT_TRUE(client);
  // A path without a host is completed with the client's own address, including its port.
  apply_web_reply(s_, *client, nlohmann::json{{"url", "/lan-web/dev-9?t=1"}, {"port", 80}});
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, system_folder() + L"\\rundll32.exe");
  EXPECT_EQ(started_[0].args, (std::vector<std::wstring>{L"url.dll,FileProtocolHandler", L"https://srv.example:8443/lan-web/dev-9?t=1"}));
  EXPECT_EQ(s_.tunnel.tunnel_note, "Spletna stran je odprta v brskalniku (vrata 80).");
  apply_web_reply(s_, *client, nlohmann::json{{"url", "http://192.168.88.1/"}});
  EXPECT_EQ(started_.back().args.back(), L"http://192.168.88.1/");
  EXPECT_EQ(s_.tunnel.tunnel_note, "Spletna stran je odprta v brskalniku (vrata null).");
  // Only the count shows the refusal: it stays at 2, so the file address never reached a launcher.
  apply_web_reply(s_, *client, nlohmann::json{{"url", "file:///C:/Windows/system32/calc.exe"}});
  EXPECT_EQ(started_.size(), 2u);
  EXPECT_EQ(s_.tunnel.tunnel_note, "Strežnik je vrnil neveljaven naslov spletne strani.");
  apply_web_reply(s_, *client, nlohmann::json{{"port", 80}});
  EXPECT_EQ(s_.tunnel.tunnel_note, "Naprava nima spletne strani.");
}

TEST(PageState, FetchResultSelectsTheDetailsSiteAndClosesThePanel) {
  NetworkPageState s;
  s.sites = nlohmann::json::array({{{"id", "a"}}, {{"id", "b"}}});
  s.devices = nlohmann::json::array({{{"id", "x"}, {"name", "Ime"}, {"notes", "N"}}});
  select_site_device(s, 0);
  EXPECT_EQ(s.name_edit, "Ime");
  EXPECT_EQ(s.note_edit, "N");
  // Neither device names an uplink, yet one edge is expected between the router and the other
  // device. The new list also drops the selection, whose index referred to the old one.
  set_devices(s, nlohmann::json::array({{{"id", "r"}, {"kind", "router"}}, {{"id", "c"}}}));
  EXPECT_FALSE(s.selected_device);
  EXPECT_EQ(s.sketch.nodes.size(), 2u);
  EXPECT_EQ(s.sketch.edges.size(), 1u);
}

// Waits for the reply the page's step would take in a later frame.
template <class T>
void settle(Pending<T>& pending) {
  // Waits at most 500 * 10 ms, about 5 seconds, and leaves the reply in the channel. A timeout is
  // not reported here; the caller's checks then fail. Without a channel it returns at once.
  for (int i = 0; i < 500 && pending.channel && pending.channel->size() == 0; ++i) Sleep(10);
}

TEST(PageState, ActionRepliesShowTheirTextOnlyOnSuccessAndAskForMissingConsent) {
  auto client = api::connect("https://127.0.0.1:9");
  ASSERT_TRUE(client);
  settings::Settings settings;
  Error no_consent = make_error(lan::consent_missing_text);
  no_consent.code = lan::consent_missing_code;
  // A success shows the prepared text, or the number found if there is none, or nothing if the
  // reply has no number either. An error shows its own message even when a text was prepared, and
  // only the one with the consent code opens a request.
  const struct {
    std::string done_text;
    api::ApiResult reply;
    std::string status;
    bool asks_consent;
  } cases[] = {
      {"Pregledovanje je vklopljeno.", nlohmann::json{{"ok", true}}, "Pregledovanje je vklopljeno.", false},
      {"Pregledovanje je vklopljeno.", make_error("Strežnik ne odgovarja."), "!Strežnik ne odgovarja.", false},
      {"", nlohmann::json{{"found", 12}}, "Pregled končan: najdenih naprav 12.", false},
      {"", nlohmann::json::object(), "", false},
      {"", no_consent, std::string("!") + lan::consent_missing_text, true},
  };
  for (const auto& c : cases) {
    NetworkPageState s;
    s.sites = nlohmann::json::array({{{"id", "site-1"}, {"name", "Pisarna"}}});
    s.action_done_text = c.done_text;
    s.action_site_id = "site-1";
    ASSERT_TRUE(start_request(s.action_rx, nullptr, [r = c.reply] { return r; }));
    // The reply must be in the channel before the page's step runs, or the step would find nothing
    // to take.
    settle(s.action_rx);
    std::optional<NetPageRequest> request;
    run_device_tool(s, nullptr, *client, settings, request);
    EXPECT_EQ(s.status, c.status);
    EXPECT_EQ(s.sites_rx.busy(), static_cast<bool>(c.reply));  // every success reloads the sites
    ASSERT_EQ(request.has_value(), c.asks_consent);
    if (request) {
      EXPECT_EQ(request->kind, NetPageRequest::RecordConsent);
      EXPECT_EQ(request->site_id, "site-1");
      EXPECT_EQ(request->site_name, "Pisarna");
    }
  }
}

}  // namespace
}  // namespace vv::network
