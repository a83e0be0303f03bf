#pragma once
// "Tehnični list": a plain-text sheet of one device from its record, its
// newest settings snapshot and its latest notes. The values are read from the
// record by the device tools (field texts and composite rows) and handed in
// here as texts; this file only lays the sheet out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/settings_snapshot.h"

namespace vv::checks {

// The record's texts, each as the device tools' field or composite reading
// gives it; an empty text or "()" leaves its line out.
struct TechSheetValues {
  std::string display_name;
  std::string customer, state, last_seen;                               // Splošno
  std::string hardware, serial, cpu, ram, disks;                        // Strojna oprema
  std::string os, architecture, agent, update_channel, uptime, reboot;  // Sistem
  std::string local_ip, public_ip, mac;                                 // Omrežje
};

// One note of the device as the sheet needs it.
struct SheetNote {
  std::string text;
  std::int64_t time = 0;  // Unix seconds of "createdAt"; 0 when missing or unreadable
  std::string time_text;  // the same time as local date and time
  std::string author;
  std::optional<SnapshotSections> snapshot;  // when the text reads as a settings snapshot
};

// Appends "label: value\n" unless the value, trimmed, is empty or "()".
void format_value_unless_empty(std::string& sheet, std::string_view label, std::string_view value);

// The whole sheet; now_text is the local time it is made. Notes come in the
// server's order.
std::string build_tech_sheet(const TechSheetValues& values, const std::vector<SheetNote>& notes,
                             std::string_view now_text);

}  // namespace vv::checks
