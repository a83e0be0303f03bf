// Script findings: the prelude, a check's script, and the reading of its
// output. Sections: quoting; building; reading (bounded: a line count and a
// line length, so a flooding script cannot exhaust memory).
#include "checks/script_findings.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "base/utf.h"
#include "checks/check_catalogue.h"
#include "checks/script_texts.h"
#include "present/white_space.h"

namespace vv::checks {

const std::string_view script_prelude{scripts::prelude, sizeof scripts::prelude};

std::string_view level_caption(FindingLevel level) {
  switch (level) {
    case FindingLevel::Ok: return "V redu";
    case FindingLevel::Opoz: return "Opozorilo";
    case FindingLevel::Napaka: return "Napaka";
    case FindingLevel::Info: break;
  }
  return "Podatek";
}

std::string_view level_word(FindingLevel level) {
  switch (level) {
    case FindingLevel::Ok: return "OK";
    case FindingLevel::Opoz: return "OPOZ";
    case FindingLevel::Napaka: return "NAPAKA";
    case FindingLevel::Info: break;
  }
  return "INFO";
}

FindingLevel level_from_word(std::string_view word) {
  if (word == "OK") return FindingLevel::Ok;
  if (word == "OPOZ") return FindingLevel::Opoz;
  if (word == "NAPAKA") return FindingLevel::Napaka;
  return FindingLevel::Info;
}

// ---- quoting ----

std::string quote_powershell(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, i, len);
    const std::string_view piece = text.substr(i, len);
    out.append(piece);
    // PowerShell ends a single-quoted string at any of these, not only at '.
    if (c == U'\'' || (c >= 0x2018 && c <= 0x201B)) out.append(piece);
    i += len;
  }
  return out;
}

// ---- building ----

std::string wrap_script(std::string_view head, std::string_view body, std::string_view failed_title) {
  std::string s;
  s.reserve(script_prelude.size() + head.size() + body.size() + failed_title.size() + 64);
  s.append(script_prelude);
  s.append(head);
  s.append("try {\n");
  s.append(body);
  s.append("\n} catch { Kx 'NAPAKA' '").append(quote_powershell(failed_title)).append("' $_.Exception.Message }\n");
  return s;
}

std::string build_check_script(const CheckDefinition& check, std::string_view host, std::uint16_t port) {
  const std::string head = "$Server = '" + quote_powershell(host) + "'\n$Port = " + std::to_string(port) + "\n";
  return wrap_script(head, check.body, check_failed_title);
}

// ---- findings of one output ----

// Collects findings into one text and views into it. The text is reserved for
// all of them up front; one that would not fit moves the text to a larger
// one and points the views already made at their new place.
class FindingsBuilder {
 public:
  explicit FindingsBuilder(std::size_t text_bytes) : text_(std::make_shared<std::string>()) {
    text_->reserve(text_bytes);
  }

  void add(std::string_view title, std::string_view detail, FindingLevel level) {
    if (text_->capacity() - text_->size() < title.size() + detail.size()) grow(title.size() + detail.size());
    std::string& t = *text_;
    const std::size_t at = t.size();
    t.append(title).append(detail);
    const std::string_view all = t;
    items_.push_back({all.substr(at, title.size()), all.substr(at + title.size(), detail.size()), level});
  }

  // Findings whose views point into source: its bytes are copied in one piece
  // when they are mostly the findings' own (at most half as many others, and
  // 4 KB), else only the findings' bytes. extra_bytes is room for findings
  // added after.
  FindingsBuilder(std::string_view source, std::vector<FindingView> views, std::size_t extra_bytes)
      : text_(std::make_shared<std::string>()) {
    std::size_t own = 0;
    for (const FindingView& f : views) own += f.title.size() + f.detail.size();
    if (source.size() - own > own / 2 + 4096) {
      text_->reserve(own + extra_bytes);
      items_.reserve(views.size() + 2);
      for (const FindingView& f : views) add(f.title, f.detail, f.level);
      return;
    }
    text_->reserve(source.size() + extra_bytes);
    text_->append(source);
    const char* to = text_->data();
    auto moved = [&](std::string_view v) {
      return v.empty() ? std::string_view{} : std::string_view(to + (v.data() - source.data()), v.size());
    };
    for (FindingView& f : views) {
      f.title = moved(f.title);
      f.detail = moved(f.detail);
    }
    items_ = std::move(views);
  }

  OutputFindings finish() && {
    OutputFindings out;
    out.text_ = std::move(text_);
    out.items_ = std::move(items_);
    return out;
  }

 private:
  void grow(std::size_t more) {
    auto bigger = std::make_shared<std::string>();
    bigger->reserve(2 * (text_->size() + more));
    bigger->append(*text_);
    const char* from = text_->data();
    const char* to = bigger->data();
    for (FindingView& f : items_) {
      f.title = {to + (f.title.data() - from), f.title.size()};
      f.detail = {to + (f.detail.data() - from), f.detail.size()};
    }
    text_ = std::move(bigger);
  }

  std::shared_ptr<std::string> text_;
  std::vector<FindingView> items_;
};

OutputFindings::OutputFindings(std::initializer_list<ScriptFinding> findings)
    : OutputFindings(std::span<const ScriptFinding>(findings.begin(), findings.size())) {}

// Short lists (tests, tools): the text grows as they come.
OutputFindings::OutputFindings(std::span<const ScriptFinding> findings) {
  FindingsBuilder b(0);
  for (const ScriptFinding& f : findings) b.add(f.title, f.detail, f.level);
  *this = std::move(b).finish();
}

std::vector<ScriptFinding> OutputFindings::owned() const {
  std::vector<ScriptFinding> out;
  out.reserve(items_.size());
  for (const FindingView& f : items_) out.push_back({std::string(f.title), std::string(f.detail), f.level});
  return out;
}

// ---- reading ----

namespace {

// A character of no level word, title or detail: found without a library
// call, the pieces of a line are short.
std::size_t find_bar(std::string_view text) {
  const auto it = std::find(text.begin(), text.end(), '|');
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

FindingView finding_of(std::string_view rest) {
  FindingView f;
  const std::size_t bar = find_bar(rest);
  f.level = level_from_word(rest.substr(0, bar));
  if (bar == std::string_view::npos) return f;
  rest.remove_prefix(bar + 1);
  const std::size_t second = find_bar(rest);
  f.title = present::trim_white_view(rest.substr(0, second));
  if (second != std::string_view::npos) f.detail = present::trim_white_view(rest.substr(second + 1));
  return f;
}

constexpr std::size_t other_output_chars = 600;

std::size_t count_chars(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); i += utf8_char_len(text, i)) ++n;
  return n;
}

// Where the line at pos ends (its line feed or the text's end), checking its
// UTF-8 on the way: valid turns false at the first invalid byte (and the end
// returned is then no line's end). ASCII without a line feed, most of an
// output, is passed eight bytes at a time.
std::size_t line_end(std::string_view text, std::size_t pos, bool& valid) {
  constexpr std::uint64_t ones = 0x0101010101010101u, tops = 0x8080808080808080u;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = pos;
  for (;;) {
    while (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t x = word ^ (ones * '\n');
      if ((((x - ones) & ~x) | word) & tops) break;  // a line feed or a byte above ASCII
      i += 8;
    }
    for (const std::size_t stop = std::min(n, i + 8); i < stop;) {
      const auto b = static_cast<unsigned char>(p[i]);
      if (b == '\n') return i;
      if (b < 0x80) {
        ++i;
        continue;
      }
      const std::size_t len = utf8_char_len(text, i);
      if (len == 1) {
        valid = false;
        return i;
      }
      i += len;
    }
    if (i >= n) return n;
  }
}

// The findings of valid UTF-8 text; nothing when a line it reads is not
// valid (invalid bytes never join lines: a repaired text splits the same).
std::optional<OutputFindings> read_valid_output(std::string_view output) {
  // The findings view into the output while it is read; their text is made
  // at the end in one piece (see FindingsBuilder).
  std::vector<FindingView> views;
  std::string other;
  bool other_full = false;  // already past the cut: further lines change nothing
  std::size_t lines = 0;
  bool truncated = false;
  std::size_t pos = 0;
  while (pos < output.size()) {
    if (lines == max_output_lines) {
      truncated = true;
      break;
    }
    ++lines;
    bool valid = true;
    const std::size_t end = line_end(output, pos, valid);
    if (!valid) return std::nullopt;
    std::string_view line = output.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > max_line_bytes) line = utf8_head(line, max_line_bytes);
    if (line.starts_with("KX|")) {
      // The line starts with "KX|", so trimming touches only its end: a blank
      // before or after the level word stays part of the word.
      views.push_back(finding_of(present::trim_white_view(line).substr(3)));
      continue;
    }
    if (other_full) continue;
    const std::string_view text = present::trim_white_view(line);
    if (text.empty()) continue;
    if (!other.empty()) other.append(" \xC2\xB7 ");
    other.append(text);
    other_full = count_chars(other) > other_output_chars;
  }
  // The two closing findings take less than 4 KB.
  FindingsBuilder findings(output.substr(0, std::min(pos, output.size())), std::move(views), 4096);
  if (!other.empty()) {
    if (count_chars(other) > other_output_chars) {
      std::size_t i = 0;
      for (std::size_t n = 0; n < other_output_chars; ++n) i += utf8_char_len(other, i);
      other.resize(i);
      other.append(" \xE2\x80\xA6");
    }
    findings.add("Drugi izpis", other, FindingLevel::Info);
  }
  if (truncated)
    findings.add("Izpis je skrajšan", "Prebranih je prvih " + std::to_string(max_output_lines) + " vrstic izpisa.",
                 FindingLevel::Info);
  return std::move(findings).finish();
}

}  // namespace

OutputFindings read_script_output(std::string_view output) {
  // Findings go into JSON note bodies later: they must be valid UTF-8. The
  // lines are checked as they are read; invalid text is read again repaired.
  if (std::optional<OutputFindings> valid = read_valid_output(output)) return std::move(*valid);
  return std::move(*read_valid_output(to_valid_utf8(output)));
}

std::vector<ScriptFinding> parse_script_output(std::string_view output) { return read_script_output(output).owned(); }

}  // namespace vv::checks
