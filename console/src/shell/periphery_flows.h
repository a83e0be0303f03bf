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
#include "shell/dialog_state.h"

namespace vv::shell {

struct DialogContext;
struct DialogEffects;

// Starts POST "/api/auth/mfa/setup"; the reply opens the enrolment form.
void start_mfa_enrolment(kit::Ui& ui, DialogQueue& slot, const api::Client& client, HWND window);
// Starts GET "/api/sessions?pageSize=500"; the reply opens the recordings list.
void start_recordings_list(kit::Ui& ui, DialogQueue& slot, const api::Client& client, HWND window);

// The enrolment job: POST "/api/auth/mfa/enable" {"code"}, then the user record read again.
api::ApiResult enable_mfa_job(api::Client client, std::string code);

// Handlers of the dialog step; each returns the slot's next content.
DialogState step_loading_mfa(kit::Ui& ui, const DialogContext& ctx, dialog::LoadingMfaSetup d);
DialogState step_loading_sessions(kit::Ui& ui, const DialogContext& ctx, dialog::LoadingSessions d);
DialogState step_recording_choice(kit::Ui& ui, const DialogContext& ctx, dialog::RecordingChoice d);
DialogState step_recording_download(kit::Ui& ui, const DialogContext& ctx, dialog::RecordingDownload d);

// The panel's two buttons: the local change, then the request as `Sending`.
void mark_all_notifications_read(kit::Ui& ui, DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                                 std::size_t& unread, const api::Client& client, HWND window);
void delete_all_notifications(kit::Ui& ui, DialogQueue& slot, std::vector<nlohmann::json>& notifications,
                              std::size_t& unread, const api::Client& client, HWND window);

}  // namespace vv::shell
