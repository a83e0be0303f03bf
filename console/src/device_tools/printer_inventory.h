#pragma once
// The printer inventory a device's script prints, read and rebuilt before the
// server stores it. Pure logic.
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv::device_tools {

// What the server gets of the device's inventory: only the listed keys of at
// most 64 printers, each text cut to 256 bytes (whole characters).
inline constexpr std::size_t max_inventory_printers = 64;
inline constexpr std::size_t max_inventory_text_bytes = 256;
inline constexpr const char* invalid_inventory_text = "Izpis inventarja ni veljaven. Stari posnetek je ohranjen.";

// The script's output read as {"printers": [...]} and rebuilt from those keys
// alone; anything else is invalid_inventory_text.
Result<nlohmann::json> read_printer_inventory(std::string_view output);

}  // namespace vv::device_tools
