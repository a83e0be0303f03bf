#pragma once
// The main window's single dialog slot: at most one modal dialog, or one
// awaited reply that leads to a dialog, at a time. Every variant owns what it
// carries and drops it when replaced. The page actions' flow is the slot's
// own; a family puts its own flow (bulk actions, join, recordings, ...) in as a
// record with a `step_flow` function beside it, which the slot calls.
#include <concepts>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/worker.h"
#include "kit/dialog.h"
#include "kit/ui.h"
#include "pages/action_form.h"
#include "pages/jobs.h"
#include "pages/page_table.h"

namespace vv::pages {

struct DialogContext;
struct DialogEffects;
class DialogFlow;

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
  const ActionDescriptor* descriptor = nullptr;  // the table's record: the form's fields and body rules
  bool form_without_row = false;  // a page action's form: a new record, not the selected one
};

using PickListsReply = Result<FormPickLists>;

// What a job's reply does: toasts and effects, and the message to show, if any.
using JobDone = std::function<std::optional<kit::Dialog>(kit::Ui&, DialogEffects&, const nlohmann::json& reply)>;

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
  nlohmann::json body;  // what was sent (null: none), so the same press again is known
};
struct Message {
  kit::Dialog dialog;
};
// A request whose reply is only a toast; `method` and `path` tell the same
// request pressed again (empty: not one a button repeats).
struct Sending {
  Pending<api::ApiResult> reply;
  std::string method;
  std::string path;
};
// A question whose job runs once confirmed; `done` reads its reply (empty:
// a toast-free success). With `action`, the job is that action's request and
// its reply is the action's outcome, as for any action (ActionRunning).
struct JobConfirm {
  kit::Dialog dialog;
  JobMaker maker;
  std::string kind;
  JobDone done;
  std::optional<ActionCall> action;
};
struct JobRunning {
  std::string kind;
  Pending<api::ApiResult> reply;
  JobDone done;
};
// Another technician asks to join this technician's session.
struct JoinAnswer {
  std::string request_id;
  kit::Dialog dialog;
};

// A family's flow in the slot: any record T with
// `DialogState step_flow(kit::Ui&, const DialogContext&, DialogEffects&, T)`
// found beside it, which returns the record itself to stay.
template <class T>
concept FamilyFlow = requires(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx, T&& state) {
  step_flow(ui, ctx, fx, std::move(state));
};
struct Flow {
  template <FamilyFlow T>
  Flow(T state);  // implicit: a family's record goes into the slot as it is
  std::unique_ptr<DialogFlow> flow;
};

}  // namespace dialog

using DialogState = std::variant<dialog::Idle, dialog::ActionChosen, dialog::ActionLoading, dialog::ActionForm,
                                 dialog::ActionConfirm, dialog::ActionRunning, dialog::Message, dialog::Sending,
                                 dialog::JobConfirm, dialog::JobRunning, dialog::JoinAnswer, dialog::Flow>;

// The slot's side of a family's flow.
class DialogFlow {
 public:
  virtual ~DialogFlow() = default;
  // One frame: the slot's next content.
  virtual DialogState step(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx) = 0;
};

template <class T>
class FlowOf final : public DialogFlow {
 public:
  explicit FlowOf(T state) : state_(std::move(state)) {}
  DialogState step(kit::Ui& ui, const DialogContext& ctx, DialogEffects& fx) override {
    return step_flow(ui, ctx, fx, std::move(state_));
  }
  T& state() { return state_; }
  const T& state() const { return state_; }

 private:
  T state_;
};

template <dialog::FamilyFlow T>
dialog::Flow::Flow(T state) : flow(std::make_unique<FlowOf<T>>(std::move(state))) {}

// The family record T in the slot's content; null when another is there.
template <class T>
T* flow_state(DialogState& d) {
  auto* f = std::get_if<dialog::Flow>(&d);
  auto* of = f ? dynamic_cast<FlowOf<T>*>(f->flow.get()) : nullptr;
  return of ? &of->state() : nullptr;
}
template <class T>
const T* flow_state(const DialogState& d) {
  const auto* f = std::get_if<dialog::Flow>(&d);
  const auto* of = f ? dynamic_cast<const FlowOf<T>*>(f->flow.get()) : nullptr;
  return of ? &of->state() : nullptr;
}
template <class T>
bool holds_flow(const DialogState& d) {
  return flow_state<T>(d) != nullptr;
}

inline bool is_idle(const DialogState& d) { return std::holds_alternative<dialog::Idle>(d); }

// The slot with the questions that came while it was busy. Nothing is ever
// overwritten: a question waits, in arrival order, until the slot is idle, so
// a running action's outcome is still reported.
struct DialogQueue {
  DialogState current;
  std::deque<DialogState> waiting;
};

// T is one of the slot's own variants rather than a family's record.
template <class T, class V>
struct is_slot_variant : std::false_type {};
template <class T, class... A>
struct is_slot_variant<T, std::variant<A...>> : std::bool_constant<(std::is_same_v<T, A> || ...)> {};

// True when the slot shows, or has waiting, a record T (a family's or the
// slot's own) that `same` accepts: a button pressed again while its flow is
// under way adds no second.
template <class T, class Same>
bool slot_holds(const DialogQueue& slot, Same same) {
  const auto held = [](const DialogState& d) -> const T* {
    if constexpr (is_slot_variant<T, DialogState>::value) return std::get_if<T>(&d);
    else return flow_state<T>(d);
  };
  if (const T* shown = held(slot.current); shown && same(*shown)) return true;
  for (const DialogState& d : slot.waiting)
    if (const T* waiting = held(d); waiting && same(*waiting)) return true;
  return false;
}

// One action's request: the same button on the same target (the body or row
// is compared by the caller).
bool same_action(const ActionCall& a, const ActionCall& b);

// Shows `next` at once when the slot is idle, else queues it.
void offer_dialog_state(DialogQueue& slot, DialogState next);
// A question raised by the server rather than the technician: it waits like
// any other, but at most `limit` of its kind wait at once; past that the
// oldest waiting one of its kind is dropped, so a flood of events cannot
// grow the queue without end.
void offer_outside_question(DialogQueue& slot, DialogState next, std::size_t limit);
// A pressed page action: it replaces an action still loading its lists or
// waiting for its reply (that reply is dropped); anything else on screen is
// modal, so the action waits its turn as any question. The very request that
// is running, pressed again without a question between, is not sent twice.
void offer_pressed_action(DialogQueue& slot, DialogState next);
// At the start of the dialog step: an idle slot takes the first waiting question.
void take_waiting(DialogQueue& slot);

}  // namespace vv::pages
