// Script findings: the prelude, a check's script, and the reading of its
// output. Sections: quoting; building; reading (bounded: a line count and a
// line length, so a flooding script cannot exhaust memory).
#include "checks/script_findings.h"

#include <algorithm>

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

FindingView finding_of(std::string_view rest) {
  FindingView f;
  const std::size_t bar = rest.find('|');
  f.level = level_from_word(rest.substr(0, bar));
  if (bar == std::string_view::npos) return f;
  rest.remove_prefix(bar + 1);
  const std::size_t second = rest.find('|');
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

}  // namespace

OutputFindings read_script_output(std::string_view output) {
  // Findings go into JSON note bodies later: they must be valid UTF-8.
  std::string repaired;
  if (!is_valid_utf8(output)) {
    repaired = to_valid_utf8(output);
    output = repaired;
  }
  // One allocation for the texts: those of the lines are parts of the output,
  // and the two closing findings take less than 4 KB. The list grows
  // (counting the lines first costs more).
  FindingsBuilder findings(output.size() + 4096);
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
    std::size_t end = output.find('\n', pos);
    std::string_view line = output.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? output.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > max_line_bytes) line = utf8_head(line, max_line_bytes);
    if (line.starts_with("KX|")) {
      // The line starts with "KX|", so trimming touches only its end: a blank
      // before or after the level word stays part of the word.
      const FindingView f = finding_of(present::trim_white_view(line).substr(3));
      findings.add(f.title, f.detail, f.level);
      continue;
    }
    if (other_full) continue;
    const std::string_view text = present::trim_white_view(line);
    if (text.empty()) continue;
    if (!other.empty()) other.append(" \xC2\xB7 ");
    other.append(text);
    other_full = count_chars(other) > other_output_chars;
  }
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

std::vector<ScriptFinding> parse_script_output(std::string_view output) { return read_script_output(output).owned(); }

}  // namespace vv::checks
