#pragma once
// The safe change's requests as agent commands on worker threads, each waking
// the window with its reply.
#include <windows.h>

#include <string>

#include "api/api.h"
#include "safe_change/safe_machine.h"

namespace vv::safe_change {

// The check "pot" of the catalogue for host:port, run with the limits 90/105.
api::ApiResult path_check_thread(api::Client client, std::string device_id, std::string host, std::uint16_t port);

// The workers of one device for one window. A request that cannot start
// leaves its slot empty and keeps the reason in `start_failure`.
struct DeviceWorkers final : Workers {
  api::Client client;
  std::string device_id;
  HWND window = nullptr;
  std::string start_failure;

  DeviceWorkers(api::Client c, std::string id, HWND w) : client(std::move(c)), device_id(std::move(id)), window(w) {}
  void start_safe_script(Pending<api::ApiResult>& slot, std::string script) override;
  void start_script(Pending<api::ApiResult>& slot, std::string script) override;
  void start_probe(Pending<api::ApiResult>& slot) override;
  void start_path_check(Pending<api::ApiResult>& slot, std::string host, std::uint16_t port) override;
};

}  // namespace vv::safe_change
