#pragma once
// The short flows of the main window that run through the dialog slot:
// two-step enrolment, the recordings list and
// the notification panel's changes. Each start puts its variant into the slot
// (waiting while the slot is busy); the dialog step calls the handlers.
#include <windows.h>

#include <optional>
#include <string>

#include "api/api.h"
#include "kit/ui.h"
#include "base/file.h"
#include "pages/dialog_state.h"

namespace vv::shell {

// Two-step enrolment: the setup reply that leads to the enrolment form.
struct LoadingMfaSetup {
  Pending<api::ApiResult> reply;
};
// The recordings list: the finished sessions, the choice, the download.
struct LoadingSessions {
  Pending<api::ApiResult> reply;
};
struct RecordingChoice {
  kit::Dialog dialog;
  std::vector<std::pair<std::string, std::string>> options;  // (session id, label)
};
struct RecordingDownload {
  std::string label;
  Pending<Result<files::File>> reply;
};

// Starts POST "/api/auth/mfa/setup"; the reply opens the enrolment form.
void start_mfa_enrolment(kit::Ui& ui, pages::DialogQueue& slot, const api::Client& client, HWND window);
// Starts GET "/api/sessions?pageSize=500"; the reply opens the recordings list.
// Nothing starts while a list is already loading.
void start_recordings_list(kit::Ui& ui, pages::DialogQueue& slot, const api::Client& client, HWND window);

// The enrolment job: POST "/api/auth/mfa/enable" {"code"}, then the user record read again.
api::ApiResult enable_mfa_job(api::Client client, std::string code);

// Their steps in the dialog slot; each returns the slot's next content.
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, LoadingMfaSetup d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, LoadingSessions d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, RecordingChoice d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx,
                             RecordingDownload d);

// The panel's two buttons: the local change, then the request as `Sending`.
void mark_all_notifications_read(kit::Ui& ui, pages::DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                                 std::size_t& unread, const api::Client& client, HWND window);
void delete_all_notifications(kit::Ui& ui, pages::DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                              std::size_t& unread, const api::Client& client, HWND window);

}  // namespace vv::shell
