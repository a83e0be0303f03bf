#pragma once
// The reports the server keeps per device for two tools of the checks tab:
// the connection quality of recent sessions and the printer inventory, which
// the technician can also take anew on the device.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "device_tools/printer_inventory.h"

namespace vv::device_tools {

enum class CustomerReport { Quality = 0, Printers = 1 };

// "quality" or "printers": the last segment of the report's path.
std::string_view report_section(CustomerReport kind);

// Read on the device: the printers as one line of JSON; changes nothing there.
extern const std::string_view printer_inventory_script;
inline constexpr int inventory_script_seconds = 60;
inline constexpr int inventory_command_seconds = 75;

// The worker body (start_request): without read_on_device one GET of the
// report; with it (printers) the inventory script on the device, the rebuilt
// inventory POSTed, then the GET. The first failing step is the reply.
api::ApiResult customer_printers_thread(api::Client client, std::string device_id, CustomerReport kind,
                                        bool read_on_device);

}  // namespace vv::device_tools
