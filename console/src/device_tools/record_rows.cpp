/*
 * Turns device records into display text, one comparison row at a time. compare_row picks a rule
 * by key: composed rows join several fields, each looked up first in the record and then in its
 * summary, while memory, disks and uptime are read from the record alone. Unlisted keys go through
 * the same lookup as a single field.
 */
#include "device_tools/record_rows.h"

#include "base/json_fields.h"
#include "device_tools/number_text.h"
#include "device_tools/time_helpers.h"

namespace vv::device_tools {
namespace {

// 1024 to the third power; sizes are divided by it although the label says GB, so 17179869184
// bytes give 16 GB.
constexpr double gib = 1073741824.0;

// A null counts as missing here, so a null in the record does not hide a value in the fallback.
const nlohmann::json* present_field(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v && !v->is_null() ? v : nullptr;
}

std::string value_text(const nlohmann::json& v) {
  if (v.is_null()) return {};
  if (v.is_boolean()) return v.get<bool>() ? "da" : "ne";
  if (v.is_string()) return v.get_ref<const std::string&>();
  // Numbers, arrays and objects as compact JSON; broken UTF-8 in a nested text is replaced.
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The name comes before the model and sizeBytes before totalBytes. A disk named C: with
// 274877906944 bytes in total and half of them free gives "C: 256 GB, prosto 128 GB".
std::string disk_piece(const nlohmann::json& disk) {
  std::string name = "disk";
  if (const std::string* n = json_field_string(disk, "name")) {
    name = *n;
  } else if (const std::string* m = json_field_string(disk, "model")) {
    name = *m;
  }
  double size = 0;
  if (auto s = json_field_number(disk, "sizeBytes")) {
    size = *s;
  } else if (auto t = json_field_number(disk, "totalBytes")) {
    size = *t;
  }
  std::string piece = name + " " + fixed(size / gib, 0) + " GB";
  if (auto free = json_field_number(disk, "freeBytes")) piece += ", prosto " + fixed(*free / gib, 0) + " GB";
  return piece;
}

}  // namespace

std::string json_field_text(const nlohmann::json& record, const nlohmann::json& fallback, std::string_view key) {
  if (const nlohmann::json* v = present_field(record, key)) return value_text(*v);
  if (const nlohmann::json* v = json_field(fallback, key)) return value_text(*v);
  return {};
}

std::string compare_row(const nlohmann::json& record, std::string_view key) {
  // Static, so the reference below stays valid when the record has no summary.
  static const nlohmann::json no_summary;
  const nlohmann::json* found = json_field(record, "summary");
  const nlohmann::json& summary = found ? *found : no_summary;
  auto field = [&](std::string_view k) { return json_field_text(record, summary, k); };
  if (key == "os") return field("osName") + " " + field("osVersion") + " (" + field("osBuild") + ")";
  if (key == "hw") return field("manufacturer") + " " + field("model");
  if (key == "cpu") return field("cpuModel") + " (" + field("cpuCores") + " jeder)";
  if (key == "ram") {
    const auto bytes = json_field_number(record, "ramBytes");
    return bytes ? fixed(*bytes / gib, 0) + " GB" : std::string();
  }
  if (key == "disks") {
    const nlohmann::json* disks = json_field_array(record, "disks");
    std::string text;
    if (!disks) return text;
    for (const nlohmann::json& disk : *disks) {
      if (!text.empty()) text += "; ";
      text += disk_piece(disk);
    }
    return text;
  }
  if (key == "uptime") {
    const nlohmann::json* v = json_field(record, "uptimeSeconds");
    // Fractions and texts give no uptime; only whole numbers pass.
    if (!v || !v->is_number_integer()) return {};
    const auto whole = json_whole(*v);
    // An unsigned count beyond the signed range is still a very long uptime.
    return format_duration(whole ? *whole : std::numeric_limits<std::int64_t>::max());
  }
  return field(key);
}

}  // namespace vv::device_tools
