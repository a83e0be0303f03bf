#pragma once
// Pure parts of the HTML log export: log lines to rows, rows into the page.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vv::log {

using ExportRow = std::array<std::string, 6>;  // time, elapsed, level, module, thread, message

inline constexpr std::size_t export_line_limit = 60000;
inline constexpr std::size_t export_row_limit = 40000;

extern const std::string_view html_template;

// Splits one file's text into lines (line feeds; a carriage return before one is dropped).
void append_lines(std::string_view text, std::vector<std::string>& lines);
// Rows of the kept lines; continuation lines join their entry's message.
std::vector<ExportRow> rows_from_lines(const std::vector<std::string>& lines);
// The page: the template with the information line and the rows as JSON, "<" escaped.
std::string build_page(std::string_view info, const std::vector<ExportRow>& rows);

}  // namespace vv::log
