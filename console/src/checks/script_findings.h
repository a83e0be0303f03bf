#pragma once
// The contract between the device scripts and the console: the fixed
// PowerShell prelude, the wrapping of a check's body, and the reading of the
// "KX|level|title|detail" lines the scripts print into findings.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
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

// One finding of an output: views into the text its OutputFindings keeps.
struct FindingView {
  std::string_view title;
  std::string_view detail;
  FindingLevel level = FindingLevel::Info;
  bool operator==(const FindingView&) const = default;
};

// The findings of one output, viewing into one text they share. Reading an
// output costs that text and the list instead of two texts per finding (a heap
// trip each, and a check may print thousands); a copy shares the text, and
// the views stay valid while any copy lives.
class OutputFindings {
 public:
  OutputFindings() = default;
  OutputFindings(std::initializer_list<ScriptFinding> findings);
  explicit OutputFindings(std::span<const ScriptFinding> findings);

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const FindingView& operator[](std::size_t i) const { return items_[i]; }
  const FindingView& back() const { return items_.back(); }
  std::vector<FindingView>::const_iterator begin() const { return items_.begin(); }
  std::vector<FindingView>::const_iterator end() const { return items_.end(); }
  operator std::span<const FindingView>() const { return items_; }
  // Owned copies, for a caller that keeps or changes them one by one.
  std::vector<ScriptFinding> owned() const;
  bool operator==(const OutputFindings& other) const { return items_ == other.items_; }
  // The same reading or a copy of it: one text and as many findings (a kept
  // copy keeps the text, so no later reading can get its place).
  bool same_list(const OutputFindings& other) const {
    return text_ == other.text_ && items_.size() == other.items_.size();
  }

 private:
  friend class FindingsBuilder;
  std::shared_ptr<const std::string> text_;
  std::vector<FindingView> items_;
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
OutputFindings read_script_output(std::string_view output);
// The same findings as owned records.
std::vector<ScriptFinding> parse_script_output(std::string_view output);

}  // namespace vv::checks
