/*
 * Carries out action paths that need more than a plain request: downloads, file imports, adding a
 * script, opening web addresses and sheets. start_special_action_path recognises the path by its
 * prefix and tells the caller what happened: a request is running, a message or confirmation is to
 * be shown, the work is done, or the path is not special. Paths that send a file first go through
 * read_chosen, which asks for the file and reads it whole, and then hand the bytes to a request
 * started by run. The script path puts a confirmation in between.
 */
#include "pages/action_paths.h"

#include <memory>
#include <utility>

#include "base/files.h"
#include "base/utf.h"
#include "base/worker.h"
#include "pages/action_rules.h"
#include "pages/file_chooser.h"
#include "pages/process_launcher.h"
#include "pages/request_workers.h"

namespace vv::pages {
namespace {

using namespace action_path;

constexpr FileFilter backup_filter{L"Velostran Vuvi varnostna kopija", L"*.cadbak"};
constexpr FileFilter script_filter{L"Skripte (*.cmd;*.bat;*.ps1)", L"*.cmd;*.bat;*.ps1"};
constexpr FileFilter import_filter{L"CSV ali JSON", L"*.csv;*.json"};
constexpr FileFilter package_filter{L"Paket (*.zip;*.exe)", L"*.zip;*.exe"};

// A limit of the path's own below the upload limit, with its text.
struct OwnLimit {
  // The largest size still accepted; one byte more is refused.
  std::uint64_t bytes;
  std::string_view text;
};
constexpr OwnLimit script_limit{
    max_script_bytes,
    "Skripta je večja od 60 kB. Večje skripte in programe pošljite z »Nov program ali .cmd s povezave«."};

// The first chosen file read whole, or the message of the dialog titled `title`.
// A file above its own limit is told so before it is read, also one past the
// upload limit (a huge script is told the script limit).
struct ReadFile {
  // Kept beside the bytes because callers derive the name sent to the server, or the content type,
  // from it.
  std::wstring path;
  std::string bytes;
};
// Three outcomes: monostate when no file was chosen, the file, or a message to show. Callers test
// for the message first, then for the file, and take what is left as a cancelled choice. Choosing
// and reading both finish before this returns.
std::variant<std::monostate, ReadFile, kit::Dialog> read_chosen(HWND window, std::wstring_view dialog_title,
                                                                const FileFilter& filter, const char* message_title,
                                                                const OwnLimit* own = nullptr) {
  const std::vector<std::wstring> chosen = open_files_dialog(window, dialog_title, filter);
  if (chosen.empty()) return std::monostate{};
  const std::wstring& path = chosen.front();
  // Without a limit of its own a path is held to the upload limit alone.
  const auto over_own = [&](std::uint64_t n) { return own && n > own->bytes; };
  // An unknown size is no refusal; the read below then decides.
  if (const std::optional<std::uint64_t> size = files::size_of(path)) {
    if (over_own(*size)) return kit::dialog_message(message_title, std::string(own->text));
    if (const std::optional<std::string> refusal = upload_size_refusal(*size))
      return kit::dialog_message(message_title, *refusal);
  }
  Result<std::string> bytes = files::read_all(path);
  if (!bytes) return kit::dialog_message(message_title, "Datoteke ni mogoče prebrati: " + bytes.error().message);
  // The size read before may be missing or stale.
  if (over_own(bytes->size())) return kit::dialog_message(message_title, std::string(own->text));
  return ReadFile{path, std::move(bytes).value()};
}

// run moves the members into the upload, so a job is good for one run.
struct LocalScriptJob final : Job {
  LocalScriptJob(api::Client c, std::string n, std::string t)
      : client(std::move(c)), name(std::move(n)), text(std::move(t)) {}
  api::ApiResult run() override { return upload_local_script(std::move(client), std::move(name), std::move(text)); }
  api::Client client;
  std::string name, text;
};

// Starts the work and returns the Running whose reply it was given, or a message when it cannot
// start. The callers' lambdas own copies of the client, path and bytes, so the work does not lean
// on a string_view of the caller.
template <class F>
ActionPathStart run(HWND window, F work) {
  Running running;
  if (const Status started = start_request(running.reply, window, std::move(work)); !started)
    return Message{kit::dialog_message("Napaka", started.error().message)};
  return running;
}

}  // namespace

std::wstring download_target(std::string_view server_name) {
  bool present = false;
  const std::wstring profile = files::env(L"USERPROFILE", &present);
  // Without a profile folder the name alone: the file lands in the current folder.
  const std::wstring folder = present && !profile.empty() ? files::join(profile, L"Downloads") : std::wstring();
  // A folder that cannot be made fails the download at its file, with the system's text.
  if (!folder.empty()) (void)files::create_dirs(folder);
  // Without a folder this is a relative name.
  const auto in_folder = [&](const std::string& name) {
    return folder.empty() ? widen(name) : files::join(folder, widen(name));
  };
  // The server's name is reduced to a base name before it is joined to the folder, with
  // default_download_name as the fallback.
  const std::string name = files::safe_base_name(server_name, default_download_name);
  std::wstring target = in_folder(name);
  // An existing file is never replaced: "name (2).ext", "name (3).ext", ... as Explorer names copies.
  for (unsigned n = 2; files::exists(target) || files::exists(download_temp_path(target)); ++n)
    target = in_folder(files::numbered_name(name, n));
  return target;
}

// No number is added here, unlike download_target: the same sheet name always leads to the same
// file in the temporary folder.
std::wstring sheet_target(std::string_view name) {
  return files::join(files::join(files::temp_dir(), L"VelostranVuvi"), widen(sheet_file_name(name)));
}

// Two requests in a fixed order: the script is created, then approved under the id the server
// returned. An error in the first ends the upload. When the second fails its error is returned,
// and the script created before it is not removed.
api::ApiResult upload_local_script(api::Client client, std::string name, std::string text) {
  const nlohmann::json body{{"name", name},
                            {"description", "Naloženo iz računalnika: " + name},
                            {"content", std::move(text)},
                            {"timeoutSeconds", 1800}};
  api::ApiResult added = api::request(client, "POST", "/api/scripts", body);
  if (!added) return added;
  const nlohmann::json& reply = added.value();
  // A reply without a text id gives an empty id here; if id_path refuses it, that error is
  // returned and no approval is sent.
  const std::string id = reply.is_object() && reply.contains("id") && reply["id"].is_string()
                             ? reply["id"].get<std::string>()
                             : std::string();
  const Result<std::string> path = id_path("/api/scripts/{id}/approve", id);
  if (!path) return path.error();
  return api::request(client, "POST", path.value());
}

// The counterpart of the import paths for update packages: the file travels together with the
// caller's JSON body. A cancelled choice is Done, so nothing is sent or shown.
ActionPathStart start_package_upload(std::string_view endpoint, nlohmann::json body, const api::Client& client,
                                     HWND window) {
  auto chosen = read_chosen(window, L"Izberite paket", package_filter, "Naloži paket");
  if (auto* d = std::get_if<kit::Dialog>(&chosen)) return Message{std::move(*d)};
  auto* file = std::get_if<ReadFile>(&chosen);
  if (!file) return Done{};
  return run(window, [client, server = std::string(endpoint), name = local_file_name(narrow(file->path)),
                      bytes = std::move(file->bytes), body = std::move(body)]() mutable {
    return upload_update_package(std::move(client), std::move(server), std::move(name), std::move(bytes),
                                 std::move(body));
  });
}

// Each substr length below is that of its prefix, such as 9 for "importmp:" and 7 for "import:";
// the two cannot be confused, as the colon is part of the comparison.
ActionPathStart start_special_action_path(std::string_view path, const api::Client& client, HWND window) {
  if (path.starts_with("save:")) {
    const PathAndName parts = split_save_rest(path.substr(5));
    // The local name is settled while the lambda is built, before the request starts.
    return run(window, [client, server = parts.server_path, local = download_target(parts.name)]() mutable {
      return download_to_file_thread(std::move(client), std::move(server), std::move(local));
    });
  }
  if (path.starts_with("importmp:")) {
    auto chosen = read_chosen(window, L"Uvozi varnostno kopijo", backup_filter, "Uvoz");
    if (auto* d = std::get_if<kit::Dialog>(&chosen)) return Message{std::move(*d)};
    auto* file = std::get_if<ReadFile>(&chosen);
    if (!file) return Done{};
    return run(window, [client, server = std::string(path.substr(9)), name = local_file_name(narrow(file->path)),
                        bytes = std::move(file->bytes)]() mutable {
      return upload_file_multipart_thread(std::move(client), std::move(server), std::move(name), std::move(bytes));
    });
  }
  if (path == "local:script-file") {
    auto chosen = read_chosen(window, L"Izberite skripto", script_filter, "Dodaj skripto", &script_limit);
    if (auto* d = std::get_if<kit::Dialog>(&chosen)) return Message{std::move(*d)};
    auto* file = std::get_if<ReadFile>(&chosen);
    if (!file) return Done{};
    // An approved script can run on the customers' computers: nothing is sent before the technician agrees.
    std::string name = local_file_name(narrow(file->path));
    kit::Dialog confirm = kit::dialog_confirm(
        "Dodaj skripto",
        "Dodam skripto »" + name + "« v knjižnico in jo odobrim? Odobrena skripta se lahko zažene na računalnikih strank.",
        "Dodaj in odobri", false);
    // The job is built only when the caller invokes this function. It copies the name and text
    // into each job and ignores the dialog passed in. The text is made valid UTF-8 first because
    // nlohmann::json by default throws when it writes out invalid UTF-8.
    return Confirm{std::move(confirm),
                   [client, name, text = to_valid_utf8(file->bytes)](const kit::Dialog&) -> JobBox {
                     return std::make_unique<LocalScriptJob>(client, name, text);
                   },
                   local_script_kind};
  }
  if (path.starts_with("import:")) {
    auto chosen = read_chosen(window, L"Uvozi CSV ali JSON", import_filter, "Uvoz");
    if (auto* d = std::get_if<kit::Dialog>(&chosen)) return Message{std::move(*d)};
    auto* file = std::get_if<ReadFile>(&chosen);
    if (!file) return Done{};
    // Sent as the plain request body, not as multipart, so the content type has to be given; it is
    // worked out from the file's name.
    return run(window, [client, server = std::string(path.substr(7)),
                        type = std::string(import_content_type(narrow(file->path))),
                        bytes = std::move(file->bytes)]() mutable {
      return post_body_thread(std::move(client), std::move(server), std::move(type), std::move(bytes));
    });
  }
  if (path.starts_with("web:")) {
    // Only an http or https address, as the parser writes it, reaches the command line.
    if (const std::optional<std::string> url = openable_web_url(web_address(client ? client->base : std::string(), path.substr(4))))
      (void)open_with_default_program(widen(*url));
    // Also the answer when the address was refused or did not open; no message is shown.
    return Done{};
  }
  if (path.starts_with("sheet:")) {
    const PathAndName parts = split_sheet_rest(path.substr(6));
    // Failures stay silent; the worker reports to nobody.
    (void)start_detached("", [client, server = parts.server_path, local = sheet_target(parts.name)]() mutable {
      download_and_open_thread(std::move(client), std::move(server), std::move(local));
    });
    // Returned at once, while the download may still be running.
    return Done{};
  }
  // No prefix matched and nothing was started, so the path is left to the caller.
  return NotSpecial{};
}

}  // namespace vv::pages
