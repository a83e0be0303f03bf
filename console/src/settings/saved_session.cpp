/*
 * Keeps one sign-in across restarts: server and refresh token become a small JSON text, DPAPI
 * encrypts it, and the result replaces session.bin by way of a neighbouring file. Reading takes
 * the same path backwards and hands back the JSON text unparsed. A failed save is only noted in
 * prijava.log, while a failed read is just an empty result. The listener keeps the server address,
 * so whoever delivers new tokens needs to pass nothing but the token.
 */
#include "settings/saved_session.h"

#include <windows.h>
#include <wincrypt.h>

#include <chrono>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/wipe.h"
#include "log/log.h"
#include "settings/settings.h"

namespace vv::settings {
namespace {

// Part of the file format: a session.bin written by any earlier console
// unprotects only with these exact bytes.
constexpr char kEntropy[] = "Quarvelt.Mibbox.Tarnwiqe.Zolp";

// Owns an output buffer that DPAPI allocated, which must go back through LocalFree. Wiping comes
// first because after unprotecting the buffer holds the token in the clear.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData) {
      wipe(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
};

DATA_BLOB entropy_blob() {
  // The minus one leaves out the literal's terminating zero; counting it would change the entropy,
  // and existing files would no longer unprotect.
  return DATA_BLOB{static_cast<DWORD>(sizeof(kEntropy) - 1),
                   reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
}

std::wstring data_file(const wchar_t* name) { return files::join(data_dir(), name); }

}  // namespace

std::string session_plaintext(std::string_view server, std::string_view refresh_token) {
  nlohmann::json j = nlohmann::json::object();
  j["refreshToken"] = std::string(refresh_token);
  j["server"] = std::string(server);
  // With the replace handler, bytes that are not UTF-8 become U+FFFD; the default handler would
  // throw instead.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<std::string> protect_for_user(std::string_view plain) {
  DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(const_cast<char*>(plain.data()))};
  DATA_BLOB entropy = entropy_blob();
  LocalBlob out;
  if (!CryptProtectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return files::last_error("DPAPI ni mogel zaščititi prijave.");
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

Result<std::string> unprotect_for_user(std::string_view blob) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()), reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB entropy = entropy_blob();
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return files::last_error("Zaščitene prijave ni bilo mogoče prebrati.");
  // The text is copied out before the destructor wipes DPAPI's buffer. This copy belongs to the
  // caller and is not wiped here.
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

void save_session(const std::string& server, const std::string& refresh_token) {
  std::string plain = session_plaintext(server, refresh_token);
  files::create_dirs(data_dir());
  auto blob = protect_for_user(plain);
  // Wiped before the result is looked at, so the failure path clears the token too.
  wipe(plain.data(), plain.size());
  if (!blob) {
    signin_log("DPAPI ni mogel zaščititi prijave.");
    return;
  }
  const std::wstring next = data_file(L"session.bin.next");
  if (!files::write_replace(data_file(L"session.bin"), next, *blob)) {
    (void)files::remove(next);
    signin_log("Zaščitene prijave ni bilo mogoče shraniti.");
  }
}

void delete_session() { (void)files::remove(data_file(L"session.bin")); }

std::optional<std::string> read_session_plaintext() {
  auto blob = files::read_all(data_file(L"session.bin"));
  if (!blob) return std::nullopt;
  auto plain = unprotect_for_user(*blob);
  if (!plain) return std::nullopt;
  return std::move(plain).value();
}

void SessionListener::session_listener(const std::shared_ptr<const std::string>& server, const std::string& token) {
  // A listener without an address, such as one already moved from, saves nothing.
  if (server) save_session(*server, token);
}

SessionListener make_session_listener(std::string server) {
  return SessionListener{std::make_shared<const std::string>(std::move(server))};
}

void session_listener_once(SessionListener&& listener, const std::string& refresh_token) {
  // Moving into a local empties the caller's listener and releases its hold on the address on
  // return, even if saving throws.
  SessionListener own = std::move(listener);
  own(refresh_token);
}

std::string signin_log_line(std::int64_t epoch_seconds, std::string_view message) {
  // Times before 1970 count as 0: -5 with the message "x" gives "0 x" and a line feed.
  std::string line = std::to_string(epoch_seconds < 0 ? 0 : epoch_seconds);
  line += ' ';
  line += message;
  line += '\n';
  return line;
}

void signin_log(std::string_view message) {
  log::write(log::Level::Info, "prijava", message);
  const std::wstring dir = data_dir();
  files::create_dirs(dir);
  // Append keeps earlier lines; binary mode keeps the line feed from becoming CR LF.
  FILE* f = _wfopen(files::join(dir, L"prijava.log").c_str(), L"ab");
  if (!f) return;
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string line = signin_log_line(secs, message);
  (void)std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

}  // namespace vv::settings
