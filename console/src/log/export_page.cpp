/*
 * Turns log text into table rows and puts the rows into the page template. append_lines is called
 * once per file and adds to the same vector; rows_from_lines then parses the whole collection, so
 * an entry's continuation lines must directly follow it. It undoes the column layout that
 * append_head and append_body write, and a change there has to be matched here. build_page passes
 * the rows to the page's script as JSON, not as HTML, so escaping for display is left to that
 * script.
 */
#include "log/export_page.h"

#include <nlohmann/json.hpp>

namespace vv::log {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result is a view into the caller's text, so whoever keeps it must copy it, as
// rows_from_lines does.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view trim_start(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}

// "<" inside JSON text only occurs in strings; the escape keeps </script> out of the page.
std::string json_for_script(const nlohmann::json& value) {
  // The replace handler turns invalid UTF-8 into the replacement character; the default handler
  // would throw. Indent -1 keeps the JSON on one line.
  const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '<') out += "\\u003c";
    else out.push_back(c);
  }
  return out;
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a value that contains the marker itself is not
  // expanded again and cannot loop forever.
  for (std::size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + with.size()))
    s.replace(pos, what.size(), with);
}

}  // namespace

void append_lines(std::string_view text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  // A closing line feed adds no empty line: "a\r\nb\n" gives "a" and "b", and empty text gives
  // nothing. Blank lines in the middle are kept as empty strings.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Without a line feed after it, a carriage return at the end of the text stays in the line.
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
}

std::vector<ExportRow> rows_from_lines(const std::vector<std::string>& lines) {
  static constexpr std::string_view sep = " | ";
  static constexpr std::string_view arrow = "\xE2\x86\xB3";  // ↳
  std::vector<ExportRow> rows;
  for (const std::string& line : lines) {
    std::array<std::string_view, 6> parts;
    std::size_t count = 0, pos = 0;
    std::string_view rest = line;
    // Only the first five separators split, so a message such as "a | b" stays whole in the sixth
    // part, and count never passes the array's end.
    while (count < 5) {
      const std::size_t at = rest.find(sep, pos);
      if (at == std::string_view::npos) break;
      parts[count++] = rest.substr(0, at);
      rest.remove_prefix(at + sep.size());
    }
    parts[count++] = rest;
    // 23 bytes is the width of the time column from append_head, as in "2024-05-06 07:08:09.123".
    // The check keeps a continuation line that happens to hold five separators from starting a new
    // row.
    if (count == 6 && parts[0].size() == 23) {
      // The padding has to go because the page compares these values exactly: "INFO " must become
      // "INFO" to match its level switch. The message is copied untouched.
      rows.push_back({std::string(parts[0]), std::string(trim(parts[1])), std::string(trim(parts[2])),
                      std::string(trim(parts[3])), std::string(trim(parts[4])), std::string(parts[5])});
    } else if (!rows.empty()) {
      // Removes the padding, the arrow and the blank after it, so the message gets its line break
      // back but not the line's own indentation. Lines before the first entry have no row to join
      // and are dropped.
      std::string_view cont = trim_start(line);
      while (cont.starts_with(arrow)) cont.remove_prefix(arrow.size());
      std::string& msg = rows.back()[5];
      msg.push_back('\n');
      msg.append(trim_start(cont));
    }
  }
  return rows;
}

std::string build_page(std::string_view info, const std::vector<ExportRow>& rows) {
  nlohmann::json data = nlohmann::json::array();
  // Each row becomes an array of six strings, which the script reads by position: r[2] is the
  // level, r[5] the message.
  for (const auto& r : rows) data.push_back(nlohmann::json(r));
  std::string page(html_template);
  // The JSON brings its own quotes, so the marker stands bare in the template.
  replace_all(page, "__INFO__", json_for_script(std::string(info)));
  // The marker includes the empty array, which leaves the unfilled template valid as a script.
  replace_all(page, "/*DATA*/[]", json_for_script(data));
  return page;
}

}  // namespace vv::log
