// The texts the network page's tools are built from: what reaches a command
// line or the browser, and the editors' rules.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "base/process_launch.h"
#include "base/utf.h"
#include "lan/tool_texts.h"

namespace vv::lan {
namespace {

using json = nlohmann::json;

// The tokens are quoted into one command line and split again by Windows' own parser, which shows
// that the space in the known_hosts path does not break an argument apart.
TEST(ToolTexts, SshTokensReadBackThroughTheCommandLine) {
  const std::vector<std::string> tokens =
      ssh_command_tokens("127.84.8.38:22", "C:\\Users\\Ana Novak\\AppData\\known_hosts", "vv-0123456789abcdef");
  std::vector<std::wstring> args{L"/c"};
  for (const std::string& t : tokens) {
    // A quote inside a token would change how cmd.exe splits the line, so none may contain one.
    EXPECT_EQ(t.find('"'), std::string::npos) << t;
    args.push_back(widen(t));
  }
  const std::wstring line = command_line(L"C:\\Windows\\system32\\cmd.exe", args);
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &n);
  // The extra argument is the program itself; the check also keeps args[i - 1] in range below.
  ASSERT_EQ(static_cast<std::size_t>(n), args.size() + 1);
  for (int i = 1; i < n; ++i) EXPECT_EQ(argv[i], args[i - 1]);
  // CommandLineToArgvW returns one block, released by a single LocalFree.
  LocalFree(argv);
  EXPECT_EQ(tokens[0], "start");
  // start takes its first quoted argument as the window title, so a title with a space stands
  // before the command.
  EXPECT_EQ(tokens[1], "SSH 127.84.8.38");
  EXPECT_EQ((std::vector<std::string>(tokens.begin() + 2, tokens.begin() + 5)), (std::vector<std::string>{"ssh", "-p", "22"}));
  EXPECT_EQ(tokens.back(), "admin@127.84.8.38");
  // Joined with spaces, options that span several tokens can be found as one piece of text.
  std::string joined;
  for (const std::string& t : tokens) joined += t + " ";
  EXPECT_NE(joined.find("StrictHostKeyChecking=accept-new"), std::string::npos);
  EXPECT_NE(joined.find(std::string(ssh_legacy_options)), std::string::npos);
  EXPECT_EQ(ssh_legacy_options.size(), 182u);
}

TEST(ToolTexts, HostKeyAliasIsHexPerDevice) {
  const std::string a = ssh_host_key_alias("site-1", "dev-7");
  // Three characters of "vv-" and sixteen hex digits.
  EXPECT_EQ(a.size(), 19u);
  EXPECT_EQ(a.find_first_not_of("vv-0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, ssh_host_key_alias("site-1", "dev-8"));
  // Both pairs read "abc" when simply run together, so the boundary between site and device must
  // count.
  EXPECT_NE(ssh_host_key_alias("a", "bc"), ssh_host_key_alias("ab", "c"));
  // An address without a port gets port "0".
  EXPECT_EQ((split_tunnel_address("127.0.0.5")), (HostPort{"127.0.0.5", "0"}));
}

// Full http and https addresses pass unchanged, whatever the case of the scheme. A path with a
// single leading slash is appended to the whole server address, including its port and "/konzola";
// a double slash would name another host and is refused.
TEST(ToolTexts, WebAddressesTakenOnlyInTheirSafeForms) {
  const std::string server = "https://srv.example:8443/konzola";
  const struct {
    std::string url;
    std::optional<std::string> opened;
  } cases[] = {
      {"http://192.168.88.1/", "http://192.168.88.1/"},
      {"HTTPS://srv.example/lan-web/x?t=1", "HTTPS://srv.example/lan-web/x?t=1"},
      {"/lan-web/dev-9?t=abc", "https://srv.example:8443/konzola/lan-web/dev-9?t=abc"},
      {"//evil.example/x", std::nullopt},
      {"http:///nohost", std::nullopt},
      {"file:///C:/Windows/system32/calc.exe", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"lan-web/x", std::nullopt},
      {"/a b", std::nullopt},
      {"/a\\b", std::nullopt},
      {"/a\"b", std::nullopt},
      {"/a\nb", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(web_address(c.url, server), c.opened) << c.url;
  // Everything after the question mark is masked, parameter names included.
  EXPECT_EQ(masked_web_address("https://s/x?ticket=secret"), "https://s/x?***");
  EXPECT_EQ(masked_web_address("https://s/x"), "https://s/x");
}

// Blanks around the number, one plus sign and leading zeros are accepted. The value decides, not
// the length: 443 behind a long run of zeros is a port, while twenty nines overflow and give
// nothing.
TEST(ToolTexts, TypedPorts) {
  const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
      {"8291", 8291}, {" 8291 ", 8291}, {"+8291", 8291}, {"1", 1}, {"65535", 65535}, {"0", std::nullopt},
      {"65536", std::nullopt}, {"8x", std::nullopt}, {"-5", std::nullopt}, {"", std::nullopt},
      {"+", std::nullopt}, {"99999999999999999999", std::nullopt}, {"0008291", 8291}, {"-0008291", std::nullopt},
      {"000000000000000000000443", 443}, {"00000", std::nullopt}};
  for (const auto& [text, port] : cases) EXPECT_EQ(typed_port(text), port) << text;
}

TEST(ToolTexts, DeviceSaveBodyAndChanges) {
  const json scanned = {{"id", "d"}, {"name", "Usmerjevalnik"}, {"kind", "router"}, {"kindByHand", false},
                        {"isKey", true}, {"uplinkId", "u"}};
  // The kind came from the scan, not by hand, so it is saved as null. A blank name also becomes
  // null, and notes are trimmed.
  EXPECT_EQ(device_save_body(scanned, "  ", " opomba "),
            (json{{"isKey", true}, {"kind", nullptr}, {"name", nullptr}, {"notes", "opomba"}, {"uplinkId", "u"}}));
  json by_hand = {{"kind", "nas"}, {"kindByHand", true}};
  // Fields the device lacks are still sent, as null.
  EXPECT_EQ(device_save_body(by_hand, "NAS", ""),
            (json{{"isKey", nullptr}, {"kind", "nas"}, {"name", "NAS"}, {"notes", nullptr}, {"uplinkId", nullptr}}));
  // Texts are compared after trimming, and a missing field equals a blank one.
  EXPECT_FALSE(device_edits_changed(scanned, "Usmerjevalnik ", ""));
  EXPECT_TRUE(device_edits_changed(scanned, "Usmerjevalnik", "x"));
  EXPECT_FALSE(device_edits_changed(json::object(), "", " "));
}

TEST(ToolTexts, SearchMatchesNameAddressOrKind) {
  const json nas = {{"name", "Shramba ŠOLA"}, {"ip", "10.0.0.7"}, {"kind", "NAS"}};
  EXPECT_TRUE(device_matches_query(nas, sketch_query("")));
  EXPECT_TRUE(device_matches_query(nas, sketch_query(" nas ")));
  // Case is ignored for Slovenian letters too: "šola" finds "ŠOLA".
  EXPECT_TRUE(device_matches_query(nas, sketch_query("šola")));
  EXPECT_TRUE(device_matches_query(nas, sketch_query("0.0.7")));
  EXPECT_FALSE(device_matches_query(nas, sketch_query("tiskalnik")));
}

}  // namespace
}  // namespace vv::lan
