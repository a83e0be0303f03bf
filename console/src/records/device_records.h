#pragma once
// Device records as the server's device list sends them: JSON objects read by
// key, where a missing key or a value of another type reads as absent. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::records {

using DeviceRecord = nlohmann::json;

// Absent texts are empty, absent booleans false, absent numbers nothing.
std::string device_text(const DeviceRecord& record, std::string_view key);
bool device_flag(const DeviceRecord& record, std::string_view key);
std::optional<double> device_number(const DeviceRecord& record, std::string_view key);

// "Online" or "Busy".
bool device_online(const DeviceRecord& record);

// One record per computer: a computer registered again (same customer, host and
// MAC) keeps its first place and the latest registration.
std::vector<DeviceRecord> drop_duplicate_devices(std::vector<DeviceRecord> records);

// A time text that sorts as bytes: UTC marks removed, the fraction padded to six digits.
std::string json_timestamp(const DeviceRecord& record, std::string_view key);

// "13 %" for a number, empty for anything else.
std::string lookup_device_field(const DeviceRecord& record, std::string_view key);

// The rows of a device list reply ("items"), duplicates removed; any other reply is empty.
std::vector<DeviceRecord> device_list_rows(const nlohmann::json& reply);

}  // namespace vv::records
