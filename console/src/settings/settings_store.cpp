/*
 * Connects the settings to the disk and settles which server address applies. The files live in
 * one data folder, and each save creates that folder and then replaces its file through a .tmp
 * neighbour. Server choice goes from the test server to the stored address to the built-in one,
 * while loading fills a missing address with the built-in one only.
 */
#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "hooks/test_hooks.h"
#include "net/url.h"
#include "product_config.h"
#include "settings/settings.h"

namespace vv::settings {

std::wstring data_dir() { return files::data_folder(); }

std::string builtin_server_url() { return std::string("https://") + VV_DEFAULT_SERVER_HOST + ":8443"; }

std::string default_server_url() {
  if (const auto test = hooks::test_hooks(); test->test_server) {
    const std::string text = narrow(*test->test_server);
    if (text.find("\xEF\xBF\xBD") == std::string::npos && text.size() > 8) return text;
  }
  return builtin_server_url();
}

std::string server_in_effect(const Settings& settings) {
  if (hooks::test_hooks()->test_server) return default_server_url();
  // A stored address that does not validate is skipped for this round but stays in the settings.
  if (auto url = net::validate_server_url(settings.server)) return *url;
  return default_server_url();
}

Settings load() {
  auto text = files::read_all(files::join(data_dir(), L"settings.json"));
  // A test server given by KX_TEST_SERVER is used by the sign-in, never stored as the default.
  return from_json_text(text ? std::string_view(*text) : std::string_view(), builtin_server_url());
}

Status save(const Settings& s) {
  const std::wstring dir = data_dir();
  files::create_dirs(dir);
  return files::write_replace(files::join(dir, L"settings.json"), files::join(dir, L"settings.json.tmp"),
                              to_json_text(s));
}

void save_ignoring_error(const Settings& s) { (void)save(s); }

std::optional<std::string> load_device_tab() {
  auto text = files::read_all(files::join(data_dir(), L"device_tab.txt"));
  if (!text || !is_valid_utf8(*text)) return std::nullopt;
  const std::string& t = *text;
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = t.size();
  while (b < e && is_space(t[b])) ++b;
  while (e > b && is_space(t[e - 1])) --e;
  // Only the ends are trimmed, so " Moje naprave " and a line end give "Moje naprave"; a file of
  // nothing but blanks counts as no choice.
  if (b == e) return std::nullopt;
  return t.substr(b, e - b);
}

Status save_device_tab(std::string_view caption) {
  const std::wstring dir = data_dir();
  files::create_dirs(dir);
  return files::write_replace(files::join(dir, L"device_tab.txt"), files::join(dir, L"device_tab.txt.tmp"), caption);
}

}  // namespace vv::settings
