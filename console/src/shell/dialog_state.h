#pragma once
// The main window's single dialog slot: at most one modal dialog, or one
// awaited reply that leads to a dialog, at a time. Every variant owns what it
// carries and drops it when replaced.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/file.h"
#include "kit/dialog.h"
#include "pages/action_form.h"
#include "fleet/bulk_actions.h"
#include "pages/jobs.h"
#include "fleet/join_request.h"
#include "pages/page_table.h"
#include "base/worker.h"

namespace vv::shell {

// What the slot needs of a page action: the request it sends (placeholders
// already filled) and how its outcome is shown.
struct ActionCall {
  std::string label;
  std::string method;
  std::string path;
  std::string confirm_text;   // empty: no confirmation
  std::string success_text;   // empty: "Narejeno."
  bool destructive = false;
  bool show_result = false;   // the reply in a result dialog instead of a toast
  bool list_changes = false;  // an edit form: "Ste prepričani?" with its changes (lists_changes)
  const pages::ActionDescriptor* descriptor = nullptr;  // the table's record: the form's fields and body rules
};

using PickListsReply = Result<pages::FormPickLists>;

using pages::JobMaker;

namespace dialog {

struct Idle {};
// An action chosen while the slot was busy; it starts when its turn comes.
struct ActionChosen {
  ActionCall action;
  nlohmann::json body;
  nlohmann::json row;
};
// The pick lists of an action's form are being fetched.
struct ActionLoading {
  ActionCall action;
  nlohmann::json row;  // null without a selected row
  Pending<PickListsReply> lists;
};
struct ActionForm {
  ActionCall action;
  nlohmann::json row;  // null without a selected row
  kit::Dialog form;
};
struct ActionConfirm {
  ActionCall action;
  nlohmann::json body;  // null: sent without a body
  nlohmann::json row;
  kit::Dialog confirm;
};
struct ActionRunning {
  ActionCall action;
  Pending<api::ApiResult> reply;
};
struct Message {
  kit::Dialog dialog;
};
struct Sending {
  Pending<api::ApiResult> reply;
  // A notification change the server refused: the list is fetched again rather than kept only here.
  bool refetch_notifications_on_failure = false;
};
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
struct JobConfirm {
  kit::Dialog dialog;
  JobMaker maker;
  std::string kind;
};
// The bulk-action chain on the devices selected in the device list.
struct BulkDialog {
  fleet::BulkFlow flow;
  Pending<api::ApiResult> customers;  // the customer list of "Dodeli stranki"
};
// The customers of the add-computer form are being fetched.
struct AddComputerLoading {
  Pending<api::ApiResult> customers;
};
struct BulkRunning {
  Pending<api::ApiResult> reply;
};
// The fleet is being fetched for the quick network scan's computer choice.
struct LoadingDevices {
  Pending<api::ApiResult> reply;
};
struct JobRunning {
  std::string kind;
  Pending<api::ApiResult> reply;
};
// "{} je zaseden": ask the technician who holds the device for permission?
struct JoinQuestion {
  std::string device_id;
  std::string label;
  kit::Dialog dialog;
};
// The join request is filed and polled; nothing is drawn meanwhile.
struct JoinWaiting {
  std::string device_id;
  std::string label;
  Pending<fleet::JoinReply> reply;
};
// Another technician asks to join this technician's session.
struct JoinAnswer {
  std::string request_id;
  kit::Dialog dialog;
};

}  // namespace dialog

using DialogState = std::variant<dialog::Idle, dialog::ActionChosen, dialog::ActionLoading, dialog::ActionForm,
                                 dialog::ActionConfirm, dialog::ActionRunning, dialog::Message, dialog::Sending,
                                 dialog::JobConfirm, dialog::JobRunning, dialog::JoinQuestion, dialog::JoinWaiting,
                                 dialog::JoinAnswer, dialog::BulkDialog, dialog::BulkRunning, dialog::AddComputerLoading,
                                 dialog::LoadingMfaSetup, dialog::LoadingSessions, dialog::RecordingChoice,
                                 dialog::RecordingDownload, dialog::LoadingDevices>;

inline bool is_idle(const DialogState& d) { return std::holds_alternative<dialog::Idle>(d); }

// The slot with the questions that came while it was busy. Nothing is ever
// overwritten: a question waits, in arrival order, until the slot is idle, so
// a running action's outcome is still reported.
struct DialogQueue {
  DialogState current;
  std::deque<DialogState> waiting;
};

// Shows `next` at once when the slot is idle, else queues it.
void offer_dialog_state(DialogQueue& slot, DialogState next);
// At the start of the dialog step: an idle slot takes the first waiting question.
void take_waiting(DialogQueue& slot);

}  // namespace vv::shell
