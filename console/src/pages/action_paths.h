#pragma once
// The action paths that work on files of this computer or open something
// outside the console: "save:", "importmp:", "local:script-file", "import:",
// "web:" and "sheet:". The action core hands over the filled path; what comes
// back is what the dialog slot does next.
#include <windows.h>

#include <string>
#include <string_view>
#include <variant>

#include "api/api.h"
#include "kit/dialog.h"
#include "base/worker.h"
#include "pages/jobs.h"

namespace vv::pages {

namespace action_path {
struct NotSpecial {};  // the ordinary request machinery goes on
struct Done {};        // handled; nothing to wait for or show (also: no file chosen)
struct Running {
  Pending<api::ApiResult> reply;  // the outcome is shown like any action's
};
struct Message {
  kit::Dialog dialog;
};
// Nothing is sent before the technician confirms: the job runs then.
struct Confirm {
  kit::Dialog dialog;
  JobMaker maker;
  std::string kind;
};
}  // namespace action_path
using ActionPathStart = std::variant<action_path::NotSpecial, action_path::Done, action_path::Running,
                                     action_path::Message, action_path::Confirm>;

// `path` has its placeholders filled; `client` gives the server's address for "web:".
ActionPathStart start_special_action_path(std::string_view path, const api::Client& client, HWND window);

// "updpkg:" and the endpoint: a signed package chosen by the technician is
// uploaded with the form's answers; Done when no file was chosen, Message
// when it cannot be read.
ActionPathStart start_package_upload(std::string_view endpoint, nlohmann::json body, const api::Client& client,
                                     HWND window);

// The local file of a "save:" download: the safe name in the Downloads folder
// of USERPROFILE (made when missing; the name alone, in the current folder,
// without one), " (n)" added while a file of that name exists.
std::wstring download_target(std::string_view server_name);
// The sheet's file in "VelostranVuvi" of the temporary folder.
std::wstring sheet_target(std::string_view name);

// POST "/api/scripts" with the script, then its approval; the job of the
// confirmation a chosen script file gets (its kind is local_script_kind).
inline constexpr const char* local_script_kind = "script";
api::ApiResult upload_local_script(api::Client client, std::string name, std::string text);

}  // namespace vv::pages
