// The bulk-action chain in the dialog slot, frame by frame.
#include "fleet/bulk_flow.h"

#include "kit/toasts.h"
#include "pages/action_form.h"
#include "pages/request_workers.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

// A runner set in the context replaces the modal dialog. The steps below show their dialogs
// through this function, so a new step should do the same.
kit::DialogOutcome run(kit::Ui& ui, const pages::DialogContext& ctx, kit::Dialog& d) {
  return ctx.run ? ctx.run(ui, d) : kit::run_modal_dialog(ui, d);
}

// The result views either the constant table or the argument itself, so the caller must keep word
// alive while using it.
std::string_view caption_of(std::string_view word) {
  for (const BulkAction& a : bulk_action_labels)
    if (a.word == word) return a.caption;
  return word;
}

pages::DialogState post(kit::Ui& ui, const pages::DialogContext& ctx, json body) {
  BulkRunning running;
  // The closure owns its client and body, since the worker may still run after this call has
  // returned. It is mutable because it moves both on, which makes it good for a single run.
  const Status started = start_request(running.reply, ctx.window, [c = ctx.client, body = std::move(body)]() mutable {
    return post_bulk_action(std::move(c), std::move(body));
  });
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return pages::dialog::Idle{};
  }
  // The pending reply moves into the slot with this state, where finish_bulk_request polls it.
  return running;
}

}  // namespace

api::ApiResult post_bulk_action(api::Client client, json body) {
  return api::request(client, "POST", "/api/devices/bulk", body);
}

void start_bulk_flow(kit::Ui& ui, DeviceListState& list, pages::DialogQueue& slot, const json& user) {
  if (!list.bulk_requested) return;
  // Cleared before the idle check, so a request that meets an occupied slot is dropped and does
  // not open a dialog later.
  list.bulk_requested = false;
  if (!pages::is_idle(slot.current)) return;  // a chain or its request is already in the slot
  auto [ids, names] = selected_devices(list.rows, list.selected_ids);
  // Never a request for no device: the selection left the list.
  if (ids.empty()) {
    kit::toast(ui, kit::ToastKind::Info, bulk_gone_text);
    return;
  }
  std::optional<BulkFlow> flow = choose_bulk_flow(std::move(ids), std::move(names), user);
  if (!flow) {
    kit::toast(ui, kit::ToastKind::Error, "Za skupinska dejanja nimate pravice.");
    return;
  }
  // The customer reply starts out empty; only the "assignCustomer" path fills it.
  slot.current = BulkDialog{std::move(*flow), {}};
}

// Takes the chain by value and returns what the slot holds next: the same chain to go on, a new
// state, or Idle to end it. Tags go from Choose through Values to Confirm, a customer assignment
// passes LoadCustomers before Values, and the other actions go straight from Choose to Confirm.
pages::DialogState advance_bulk_flow(kit::Ui& ui, const pages::DialogContext& ctx, BulkDialog bulk) {
  BulkFlow& flow = bulk.flow;
  switch (flow.step) {
    case BulkStep::Choose: {
      const kit::DialogOutcome outcome = run(ui, ctx, flow.dialog);
      if (outcome == kit::dialog_open) return bulk;
      // An outcome that is neither open nor confirmed ends the chain. The check for empty fields
      // guards the access to fields[0] below.
      if (outcome != kit::dialog_confirmed || flow.dialog.fields.empty()) return pages::dialog::Idle{};
      const std::string chosen = flow.dialog.fields[0].value;
      for (const BulkAction& a : bulk_action_labels) {
        if (a.caption != chosen) continue;
        flow.word = std::string(a.word);
        if (a.word == "addTags" || a.word == "removeTags") {
          // Step and dialog change together, because the next call picks the code by step and runs
          // whatever dialog is stored.
          flow.step = BulkStep::Values;
          flow.dialog = bulk_values_dialog(a.word, {});
          return bulk;
        }
        if (a.word == "assignCustomer") {
          const Status started = start_request(bulk.customers, ctx.window, [c = ctx.client]() mutable {
            return pages::fetch_customers_thread(std::move(c));
          });
          if (!started) {
            kit::toast(ui, kit::ToastKind::Error, started.error().message);
            return pages::dialog::Idle{};
          }
          // Set only after the worker has started, so LoadCustomers has a reply to wait for.
          flow.step = BulkStep::LoadCustomers;
          return bulk;
        }
        // The body copies the ids, so it must be built before the next statement moves them away.
        json body = build_bulk_body(a.word, flow.ids, "");
        return BulkDialog{confirm_bulk_action(a.caption, a.word, "", std::move(flow.ids), std::move(flow.names),
                                                std::move(body)),
                            {}};
      }
      return pages::dialog::Idle{};
    }
    case BulkStep::LoadCustomers: {
      // No dialog runs while the list loads; the chain is handed back unchanged until take yields
      // the reply.
      std::optional<api::ApiResult> reply = bulk.customers.take();
      if (!reply) return bulk;
      // Two layers are unwrapped: the optional says whether the reply has arrived, the result
      // inside it whether the request succeeded.
      if (!*reply) {
        kit::toast(ui, kit::ToastKind::Error, reply->error().message);
        return pages::dialog::Idle{};
      }
      std::vector<json> customers;
      // A reply that is no array leaves the list empty and so ends in the message below.
      if (reply->value().is_array()) customers.assign(reply->value().begin(), reply->value().end());
      const kit::ChoiceOptions options = pages::parse_pick_options(customers, "name");
      if (options.empty())
        return pages::dialog::Message{kit::dialog_message("Dodeli stranki",
                                                   "Za dodelitev stranke potrebujete pravico za ogled strank.")};
      flow.step = BulkStep::Values;
      flow.dialog = bulk_values_dialog("assignCustomer", options);
      return bulk;
    }
    case BulkStep::Values: {
      const kit::DialogOutcome outcome = run(ui, ctx, flow.dialog);
      if (outcome == kit::dialog_open) return bulk;
      if (outcome != kit::dialog_confirmed || flow.dialog.fields.empty()) return pages::dialog::Idle{};
      const kit::DialogField& field = flow.dialog.fields[0];
      const std::string value = field.value;
      // Blank input keeps the dialog open with a status text, so no body without tags is built.
      if (bulk_tags(value).empty()) {
        flow.dialog.status = bulk_empty_text;
        return bulk;
      }
      std::string detail;
      // The body carries the option's value, while the confirmation shows its label to the user.
      if (flow.word == "assignCustomer") {
        for (const auto& [v, label] : field.options)
          if (v == value) {
            detail = label;
            break;
          }
      } else {
        // Rebuilt from the split words, so "a   b" is confirmed as "a, b", matching the tags in
        // the body.
        for (const std::string& t : bulk_tags(value)) detail += (detail.empty() ? "" : ", ") + t;
      }
      json body = build_bulk_body(flow.word, flow.ids, value);
      const std::string word = flow.word;
      return BulkDialog{confirm_bulk_action(caption_of(word), word, detail, std::move(flow.ids),
                                              std::move(flow.names), std::move(body)),
                          {}};
    }
    case BulkStep::Confirm: {
      const kit::DialogOutcome outcome = run(ui, ctx, flow.dialog);
      if (outcome == kit::dialog_open) return bulk;
      if (outcome != kit::dialog_confirmed) return pages::dialog::Idle{};
      return post(ui, ctx, std::move(flow.body));
    }
  }
  return pages::dialog::Idle{};
}

pages::DialogState finish_bulk_request(kit::Ui& ui, pages::DialogEffects& fx, BulkRunning running) {
  std::optional<api::ApiResult> reply = running.reply.take();
  if (!reply) {
    // The pending reply has to be returned with the state, or the next call would have nothing to
    // poll.
    fx.keep_waiting = true;
    return running;
  }
  if (*reply) {
    // A request that succeeded as a whole can still report devices that failed; that gives an
    // error toast too.
    const auto [all_done, text] = bulk_result_text(reply->value());
    kit::toast(ui, all_done ? kit::ToastKind::Success : kit::ToastKind::Error, text);
  } else {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
  }
  // Reached after success and failure alike, so the selection is emptied even when the request
  // failed.
  fx.reload_device_list = true;
  fx.clear_device_selection = true;
  return pages::dialog::Idle{};
}

}  // namespace vv::fleet
