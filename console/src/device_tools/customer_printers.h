#pragma once
// The reports the server keeps per device for two tools of the checks tab:
// the connection quality of recent sessions and the printer inventory, which
// the technician can also take anew on the device.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"

namespace vv::device_tools {

enum class CustomerReport { Quality = 0, Printers = 1 };

// "quality" or "printers": the last segment of the report's path.
std::string_view report_section(CustomerReport kind);

// Read on the device: the printers as one line of JSON; changes nothing there.
extern const std::string_view printer_inventory_script;
inline constexpr int inventory_script_seconds = 60;
inline constexpr int inventory_command_seconds = 75;

// What the server gets of the device's inventory: only the listed keys of at
// most 64 printers, each text cut to 256 bytes (whole characters).
inline constexpr std::size_t max_inventory_printers = 64;
inline constexpr std::size_t max_inventory_text_bytes = 256;
inline constexpr const char* invalid_inventory_text = "Izpis inventarja ni veljaven. Stari posnetek je ohranjen.";

// The script's output read as {"printers": [...]} and rebuilt from those keys
// alone; anything else is invalid_inventory_text.
Result<nlohmann::json> read_printer_inventory(std::string_view output);

// The worker body (start_request): without read_on_device one GET of the
// report; with it (printers) the inventory script on the device, the rebuilt
// inventory POSTed, then the GET. The first failing step is the reply.
api::ApiResult customer_printers_thread(api::Client client, std::string device_id, CustomerReport kind,
                                        bool read_on_device);

}  // namespace vv::device_tools
