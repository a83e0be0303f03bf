#pragma once
// The contract between the device scripts and the console: the fixed
// PowerShell prelude, the wrapping of a check's body, and the reading of the
// "KX|level|title|detail" lines the scripts print into findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checks/finding_level.h"

namespace vv::checks {

struct CheckDefinition;

struct ScriptFinding {
  std::string title;
  std::string detail;
  FindingLevel level = FindingLevel::Info;
  bool operator==(const ScriptFinding&) const = default;
};

// "V redu", "Podatek", "Opozorilo", "Napaka".
std::string_view level_caption(FindingLevel level);

// The level words of the scripts' lines: "OK", "INFO", "OPOZ", "NAPAKA".
std::string_view level_word(FindingLevel level);
// Exactly one of the four words; any other text reads as INFO.
FindingLevel level_from_word(std::string_view word);

// Put before every device script; ends with a line feed.
extern const std::string_view script_prelude;

// The text as a single-quoted PowerShell string body: every quote character
// PowerShell accepts (' and U+2018 to U+201B) doubled, so no text can end
// the string early.
std::string quote_powershell(std::string_view text);

// The prelude, then head as it stands, then the body inside try and the catch
// that reports an escaped exception as the finding NAPAKA failed_title.
std::string wrap_script(std::string_view head, std::string_view body, std::string_view failed_title);

inline constexpr std::string_view check_failed_title = "Pregled ni uspel";

// Prelude, $Server and $Port, the body inside try, the catch that reports an
// escaped exception as "Pregled ni uspel".
std::string build_check_script(const CheckDefinition& check, std::string_view host, std::uint16_t port);

// Bounds of one output: a flooding script cannot exhaust memory. Lines past
// the count are not read (a last finding says so); a longer line is cut.
inline constexpr std::size_t max_output_lines = 20000;
inline constexpr std::size_t max_line_bytes = 4096;

// The findings in output order, then "Drugi izpis" with the other lines.
std::vector<ScriptFinding> parse_script_output(std::string_view output);

}  // namespace vv::checks
