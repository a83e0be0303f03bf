/*
 * Starts the requests of a safe change for one device on worker threads. The four start methods
 * pack a client, the device id and their own arguments into a task, and start_into hands it to
 * start_request with the reply slot and the window. The path check builds its script from the
 * check catalogue first and then runs like a safe script.
 */
#include "safe_change/safe_workers.h"

#include "checks/check_catalogue.h"
#include "checks/script_findings.h"
#include "device/agent_command.h"
#include "device/page_workers.h"

namespace vv::safe_change {
namespace {

template <class F>
void start_into(DeviceWorkers& w, Pending<api::ApiResult>& slot, F work) {
  // A second start while a request runs in this slot does nothing and leaves start_failure as it
  // was.
  if (slot.busy()) return;
  if (const Status started = start_request(slot, w.window, std::move(work)); !started)
    w.start_failure = started.error().message;
}

}  // namespace

api::ApiResult path_check_thread(api::Client client, std::string device_id, std::string host, std::uint16_t port) {
  const std::optional<std::size_t> pot = checks::check_index("pot");
  // Without the catalogue entry the error itself is the reply, and no script is sent.
  if (!pot) return make_error("Pregled poti do strežnika ni na voljo.");
  std::string script = checks::build_check_script(checks::check_catalogue[*pot], host, port);
  return device::safe_change_script_thread(std::move(client), std::move(device_id), std::move(script));
}

void DeviceWorkers::start_safe_script(Pending<api::ApiResult>& slot, std::string script) {
  // Client and id are captured by value, so the task does not read this object from its thread;
  // mutable lets it move them on.
  start_into(*this, slot, [client = client, id = device_id, script = std::move(script)]() mutable {
    return device::safe_change_script_thread(std::move(client), std::move(id), std::move(script));
  });
}

void DeviceWorkers::start_script(Pending<api::ApiResult>& slot, std::string script) {
  start_into(*this, slot, [client = client, id = device_id, script = std::move(script)]() mutable {
    return device::run_script_thread(std::move(client), std::move(id), std::move(script));
  });
}

void DeviceWorkers::start_probe(Pending<api::ApiResult>& slot) {
  start_into(*this, slot, [client = client, id = device_id]() mutable {
    return device::agent_probe_thread(std::move(client), std::move(id));
  });
}

void DeviceWorkers::start_path_check(Pending<api::ApiResult>& slot, std::string host, std::uint16_t port) {
  start_into(*this, slot, [client = client, id = device_id, host = std::move(host), port]() mutable {
    return path_check_thread(std::move(client), std::move(id), std::move(host), port);
  });
}

}  // namespace vv::safe_change
