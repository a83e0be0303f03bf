// Checks report, snapshots, the before-and-after comparison and the
// intervention report. Pure text work on the results of a device's checks.
#include "checks/checks_report.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/utf.h"
#include "checks/check_catalogue.h"
#include "checks/run_time.h"

namespace vv::checks {
namespace {

// Writes a device's check results as plain text and compares two sets of findings. A report makes
// two passes over the finished checks, first to count levels and bytes, then to write. For an
// intervention, collect_findings takes the findings of each state, compare_before_after sorts
// their warnings and errors into fixed, remaining and added, and format_before_after_report prints
// those three groups. What counts as a problem in the comparison is decided here alone: a warning
// or an error.
bool counts(const FindingView& f) { return f.level == FindingLevel::Opoz || f.level == FindingLevel::Napaka; }

BeforeAfterItem item_of(std::size_t index, const FindingView& f) {
  return {index, std::string(f.title), std::string(f.detail), f.level};
}

// The keys (check, title) of a list's warnings and errors, sorted: a look-up
// is a binary search, so lists of many thousand findings compare in
// n log n, and only the items that are listed are copied.
using ItemKey = std::pair<std::size_t, std::string_view>;

// The keys hold views of the titles, not copies, so the list must outlive them unchanged. A title
// found twice in one check stays twice, which does not disturb the look-up.
std::vector<ItemKey> sorted_keys(const CheckFindings& list) {
  std::vector<ItemKey> keys;
  for (const auto& [index, findings] : list)
    for (const FindingView& f : findings)
      if (counts(f)) keys.emplace_back(index, f.title);
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool has_key(const std::vector<ItemKey>& keys, std::size_t index, std::string_view title) {
  return std::binary_search(keys.begin(), keys.end(), ItemKey{index, title});
}

// The indices come from snapshots and are not checked by the callers, so one past the catalogue
// gives an empty title instead of a read out of bounds.
std::string_view check_title(std::size_t index) {
  return index < check_count ? check_catalogue[index].title : std::string_view{};
}

bool is_finished(const CheckResult& r) { return r.state == CheckState::Finished; }

// The pieces of a report line are short: copied with fixed-size moves the
// compiler writes in place (two that may overlap), not a library call each.
void copy_short(char* to, std::string_view piece) {
  const char* from = piece.data();
  const std::size_t n = piece.size();
  if (n >= 8) {
    // Whole blocks of 8 while more than 8 bytes are left, then one block that ends exactly at the
    // last byte. For 13 bytes that is 0-7 and then 5-12; for exactly 8 the loop does nothing. No
    // byte past the piece is read or written.
    for (std::size_t k = 0; k + 8 < n; k += 8) std::memcpy(to + k, from + k, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    // Same idea for 4 to 7 bytes: 6 bytes are copied as 0-3 and 2-5.
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

}  // namespace

LevelCounts count_levels(std::span<const FindingView> findings) {
  LevelCounts n;
  for (const FindingView& f : findings) {
    if (f.level == FindingLevel::Napaka) ++n.errors;
    if (f.level == FindingLevel::Opoz) ++n.warnings;
  }
  return n;
}

std::string format_checks_report(const std::vector<CheckResult>& results, std::string_view device_label,
                                 std::string_view now_text) {
  // Keeps the index valid in both the results and the catalogue, whichever is shorter.
  const std::size_t n = std::min(results.size(), check_count);
  std::size_t errors = 0, warnings = 0, finished = 0, body = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_finished(results[i])) continue;
    ++finished;
    const LevelCounts c = count_levels(results[i].findings);
    errors += c.errors;
    warnings += c.warnings;
    // This sum and the one for findings must match the separators put by the second pass: 4 + 4
    // bytes around a title, 1 + 2 + 2 + 1 around a finding's parts.
    body += check_catalogue[i].title.size() + 8;  // "\n== " title " ==\n"
    // "[" caption "] " title ": " detail "\n"
    for (const FindingView& f : results[i].findings)
      body += level_caption(f.level).size() + f.title.size() + f.detail.size() + 6;
  }
  std::string out;
  out.append("Pregledi naprave ").append(device_label).append(" (").append(now_text).append("): ");
  out.append(std::to_string(errors)).append(" napak, ").append(std::to_string(warnings)).append(" opozoril, ");
  out.append(std::to_string(finished)).append(" pregledov.\n");
  // Done after the heading, so its length is included and the body is appended without the string
  // growing again. A wrong sum would cost a reallocation, not a wrong text.
  out.reserve(out.size() + body);
  // The lines of thousands of findings: written in a small buffer with no
  // capacity check per piece, and appended a buffer at a time.
  char buffer[16384];
  char* w = buffer;
  auto put = [&](std::string_view piece) {
    // A piece that no longer fits first sends out what the buffer holds, which keeps the order.
    // With 100 bytes free and a piece of 120, the 16284 used bytes go out and the piece starts at
    // the front. One larger than the whole buffer goes straight to the string.
    if (static_cast<std::size_t>(buffer + sizeof buffer - w) < piece.size()) {
      out.append(buffer, w);
      w = buffer;
      if (piece.size() > sizeof buffer) {
        out.append(piece);
        return;
      }
    }
    copy_short(w, piece);
    w += piece.size();
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_finished(results[i])) continue;
    put("\n== ");
    put(check_catalogue[i].title);
    put(" ==\n");
    for (const FindingView& f : results[i].findings) {
      put("[");
      put(level_caption(f.level));
      put("] ");
      put(f.title);
      put(": ");
      put(f.detail);
      put("\n");
    }
  }
  // The last, partly filled buffer; without this the end of the report would be lost.
  out.append(buffer, w);
  return out;
}

std::string format_checks_report(const std::vector<CheckResult>& results, std::string_view device_label) {
  return format_checks_report(results, device_label, time_text());
}

// A finished check without findings still gets an entry. The comparison needs it to tell a check
// that found nothing from one that has no result.
CheckFindings collect_findings(const std::vector<CheckResult>& results) {
  CheckFindings out;
  for (std::size_t i = 0; i < results.size() && i < check_count; ++i)
    if (is_finished(results[i])) out.emplace_back(i, results[i].findings);
  return out;
}

// Detail and level are not part of the key: a warning that returns as an error with the same title
// counts as remaining and is listed with its later level and detail.
BeforeAfter compare_before_after(const CheckFindings& before, const CheckFindings& after) {
  const std::vector<ItemKey> before_keys = sorted_keys(before), after_keys = sorted_keys(after);
  std::vector<std::size_t> ran_after;
  for (const auto& entry : after) ran_after.push_back(entry.first);
  std::sort(ran_after.begin(), ran_after.end());
  BeforeAfter out;
  for (const auto& [index, findings] : before) {
    // A check with no result after the intervention proves nothing, so its earlier problems are
    // left out rather than reported as fixed.
    if (!std::binary_search(ran_after.begin(), ran_after.end(), index)) continue;
    for (const FindingView& f : findings)
      if (counts(f) && !has_key(after_keys, index, f.title)) out.fixed.push_back(item_of(index, f));
  }
  for (const auto& [index, findings] : after)
    for (const FindingView& f : findings)
      if (counts(f)) (has_key(before_keys, index, f.title) ? out.remaining : out.added).push_back(item_of(index, f));
  return out;
}

std::string format_before_after_report(std::string_view device_label, const FindingsSnapshot& before,
                                       const FindingsSnapshot& after, const BeforeAfter& c) {
  std::string out;
  out.append("Poročilo o posegu: ").append(device_label).append("\nPred posegom: ").append(before.time);
  out.append(" \xC2\xB7 po posegu: ").append(after.time).append("\nPopravljeno ");
  out.append(std::to_string(c.fixed.size())).append(", ostaja ").append(std::to_string(c.remaining.size()));
  out.append(", novo ").append(std::to_string(c.added.size())).append(".\n");
  // Pointers to the comparison's own lists, so no items are copied; the order here is the order in
  // the report.
  const std::pair<const char*, const std::vector<BeforeAfterItem>*> groups[] = {
      {"Popravljeno", &c.fixed}, {"Ostaja", &c.remaining}, {"Novo po posegu", &c.added}};
  for (const auto& [name, items] : groups) {
    out.append("\n== ").append(name).append(" ==\n");
    if (items->empty()) out.append("\xE2\x80\x93\n");
    for (const BeforeAfterItem& i : *items) {
      out.append("[").append(level_caption(i.level)).append("] ").append(check_title(i.check));
      out.append(" \xE2\x80\x93 ").append(i.title).append(": ").append(i.detail).push_back('\n');
    }
  }
  std::string clean;
  for (const auto& [index, findings] : after.checks) {
    bool above_info = false;
    // Relies on the order of the enum's values: one finding above Info keeps the check out of the
    // closing list, and a check with no findings gets in.
    for (const FindingView& f : findings) above_info = above_info || f.level > FindingLevel::Info;
    if (above_info) continue;
    if (!clean.empty()) clean.append(", ");
    clean.append(check_title(index));
  }
  if (!clean.empty()) out.append("\nBrez težav po posegu: ").append(clean).append(".\n");
  return out;
}

std::string cut_text(std::string_view text, std::size_t limit_chars, std::string_view marker) {
  // A text of at most limit bytes cannot hold more characters than that.
  if (text.size() <= limit_chars) return std::string(text);
  // Counts characters but remembers bytes, so the cut falls between characters. With a limit of 3,
  // "čšž" is 6 bytes, reaches its end after 3 characters and is returned whole, while "čšža"
  // becomes "čšž" and the marker.
  std::size_t i = 0, chars = 0;
  while (i < text.size() && chars < limit_chars) {
    i += utf8_char_len(text, i);
    ++chars;
  }
  if (i >= text.size()) return std::string(text);
  std::string out(text.substr(0, i));
  out.append(marker);
  return out;
}

// The marker comes on top of the limit: 7500 and its 42 characters make 7542, still below
// note_chars.
std::string checks_report_note(std::string_view report) {
  return cut_text(report, report_note_chars, report_note_marker);
}

}  // namespace vv::checks
