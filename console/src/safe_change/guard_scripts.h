#pragma once
// The guard a safe change leaves on the customer's computer: its label, the
// PowerShell quoting of texts, and the four scripts "script.run" carries
// (arm, keep, roll back now, list). The console only builds these texts; the
// scripts do all the work on the device.
#include <cstdint>
#include <string>
#include <string_view>

namespace vv::safe_change {

// Where every guard lives on the device, as a PowerShell expression.
inline constexpr std::string_view guard_folder = "Join-Path $env:ProgramData 'VelostranVuvi\\safe'";
// Printed by a successful set-up; arming without it failed.
inline constexpr std::string_view armed_marker = "VAROVALKA PRIPRAVLJENA";

// 8 lower-case hex digits from the system's random generator, so two consoles
// arming in the same instant never share (and replace) one guard.
std::string guard_id();
// A label made of the 32-bit word.
std::string guard_id_text(std::uint32_t word);

// A PowerShell single-quoted string. PowerShell also ends a single-quoted
// string at U+2018-U+201B, so those are doubled as well as the apostrophe.
std::string ps_quote(std::string_view text);
// The rollback text as a PowerShell array of quoted lines: "@(" … ")".
std::string rollback_array(std::string_view rollback);

std::string guard_setup_script(std::string_view label, std::uint32_t minutes, std::string_view change,
                               std::string_view rollback);
std::string guard_confirm_script(std::string_view label);
std::string guard_trigger_script(std::string_view label);
std::string guard_list_script();

}  // namespace vv::safe_change
