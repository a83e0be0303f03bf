#pragma once
// The texts of the installations page made from the server's request records:
// status and phase captions, the inventory summary, the disk table's rows and
// cells, and the target body of a disk choice. Pure: a key of the wrong kind
// reads as missing, never as a failure.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::windows_installations {

inline constexpr std::string_view base_path = "/api/windows-installations";

// The base, "/", the id as one percent-encoded segment, then "/" and the word
// (nothing when the word is empty).
std::string request_path(std::string_view id, std::string_view word);

// The text under `key` of an object, or none.
std::optional<std::string> text_at(const nlohmann::json& object, std::string_view key);

// RequestStatus: the list's caption of a "status" value.
std::string_view status_caption(const nlohmann::json& status);
// ProgressPhase: the caption of a "phase" text.
std::string_view phase_caption(std::string_view phase);

struct MediaChoice {
  std::string_view value;
  std::string_view label;
};
inline constexpr std::array<MediaChoice, 3> media_choices{{
    {"win11-x64", "Win11 x64"},
    {"win10-x64", "Win10 x64"},
    {"win10-x86", "Win10 x86"},
}};

// Cells of the requests table.
std::string site_cell(const nlohmann::json& request);
std::string computer_cell(const nlohmann::json& request);
std::string state_cell(const nlohmann::json& request);

// "Koda naprave …" or "Nalog ali soglasje …", then a line break and the inventory summary.
std::string header_paragraph(const nlohmann::json& request);
std::string inventory_summary(const nlohmann::json& hardware);

// "hardware"."disks" when it is an object, else null.
const nlohmann::json* disk_inventory(const nlohmann::json& request);

// Bytes in GiB with one decimal comma and " GiB".
std::string format_gib(double bytes);
// The style in capitals, " · " and the count.
std::string value_text(std::string_view style, std::int64_t count);

// One row of the disk table: a disk, or one partition of it.
struct DiskRow {
  const nlohmann::json* disk = nullptr;
  const nlohmann::json* partition = nullptr;  // null on the disk's own row
};
// Each disk of `items` followed by its partitions; none when items is not a list.
std::vector<DiskRow> partition_rows(const nlohmann::json& items);

// The heading of the disk area (the inventory object); empty when "items" is not a list.
std::string disk_heading(const nlohmann::json& disks);
// Columns 0 to 3 of a row ("Disk", size and bus, partitions, serial).
std::string disk_cell(const DiskRow& row, std::size_t column);
// "Disk " and the number, then " · " and the name when there is one.
std::string disk_name(const nlohmann::json& disk);

// The request's "targetDisk"."deviceFingerprint" when it is a text (empty included).
std::optional<std::string> target_fingerprint(const nlohmann::json& request);

enum class TargetCell { Empty, Chosen, Offered, NotOffered };
// What the "Cilj" cell of a disk shows.
TargetCell target_cell(const nlohmann::json& disk, const nlohmann::json& items,
                       const std::optional<std::string>& current, bool choosable, bool incomplete);
// {"number", "deviceFingerprint", "previousFingerprint"} of a choice.
nlohmann::json target_body(const nlohmann::json& disk, const std::optional<std::string>& current);
// The danger question before a disk is chosen or the plan signed: names the disk.
std::string disk_identity(const nlohmann::json& disk);
// The disk of `items` with that fingerprint, or null.
const nlohmann::json* disk_with_fingerprint(const nlohmann::json& request, std::string_view fingerprint);

}  // namespace vv::windows_installations
