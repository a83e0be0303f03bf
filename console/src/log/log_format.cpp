#include "log/log_format.h"

#include <array>

#include "base/utf.h"

namespace vv::log {
namespace {

constexpr std::array<std::string_view, 12> redaction_keys = {
    "token", "password", "passw", "geslo", "secret", "ticket",
    "authorization", "bearer", "cookie", "apikey", "api-key", "refresh"};

bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
// Tab, CR and LF separate like a blank: a value after a line break is still a value.
bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == ':' || c == '=';
}
bool ends_value(char c) {
  return c == '\n' || c == '\r' || c == '\t' || c == ' ' || c == '"' || c == '&' || c == '\'' || c == ',' ||
         c == '}';
}
bool is_quote(char c) { return c == '"' || c == '\''; }

std::size_t backslashes_from(std::string_view m, std::size_t i) {
  std::size_t e = i;
  while (e < m.size() && m[e] == '\\') ++e;
  return e - i;
}

// The quote that opened a value, with the backslashes that escaped it: 0 in
// plain JSON, 1 in JSON carried inside a JSON string, and so on.
struct Opening {
  char quote = 0;
  std::size_t backslashes = 0;
};

// Steps over the separator run; backslashes directly before a quote belong to it.
std::size_t skip_separators(std::string_view m, std::size_t j, Opening& open) {
  open = {};
  while (j < m.size()) {
    if (is_separator(m[j])) {
      open = is_quote(m[j]) ? Opening{m[j], 0} : Opening{};
      ++j;
      continue;
    }
    const std::size_t run = backslashes_from(m, j);
    if (run > 0 && j + run < m.size() && is_quote(m[j + run])) {
      open = Opening{m[j + run], run};
      j += run + 1;
      continue;
    }
    break;
  }
  return j;
}

// Unquoted: up to a value end, or a backslash run that escapes a quote.
std::size_t value_end(std::string_view m, std::size_t from) {
  std::size_t i = from;
  while (i < m.size() && !ends_value(m[i])) {
    if (m[i] == '\\') {
      const std::size_t run = backslashes_from(m, i);
      if (i + run < m.size() && is_quote(m[i + run])) return i;
      i += run;
      continue;
    }
    ++i;
  }
  return i;
}

// Quoted: up to the quote that closes the opening one, at the same escape level
// (escaped quotes inside, even a blank, comma or ampersand, belong to the value).
// The end is where the closing quote's own backslashes start; no closing quote
// means the value runs to the end of the message.
std::size_t quoted_value_end(std::string_view m, std::size_t from, const Opening& open) {
  const std::size_t period = 2 * (open.backslashes + 1);
  std::size_t run = 0;
  for (std::size_t i = from; i < m.size(); ++i) {
    if (m[i] == '\\') {
      ++run;
      continue;
    }
    if (m[i] == open.quote && run % period == open.backslashes) return i - open.backslashes;
    run = 0;
  }
  return m.size();
}

// A scheme word of an Authorization value ("Bearer", "Token", "Digest", ...).
bool is_scheme_word(std::string_view v) {
  if (v.empty()) return false;
  for (char c : v)
    if (!(is_word_char(c) || c == '-' || c == '.')) return false;
  return true;
}

// Letters, digits or any non-ASCII character: a value of punctuation alone
// ("->" after "refresh" in a request line) is no secret and keeps its form.
bool has_content(std::string_view v) {
  for (char c : v)
    if (is_word_char(c) || static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

constexpr std::string_view continuation_prefix =
    "\n                                                                          ↳ ";
static_assert(continuation_prefix.size() == 79);

}  // namespace

namespace {
char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool key_at(std::string_view m, std::size_t i, std::string_view key) {
  if (m.size() - i < key.size()) return false;
  for (std::size_t k = 0; k < key.size(); ++k)
    if (lower_ascii(m[i + k]) != key[k]) return false;
  return true;
}
}  // namespace

void mask_secrets_into(std::string& out, std::string_view m) {
  out.clear();
  out.reserve(m.size());
  std::size_t i = 0;
  std::size_t copied = 0;  // m[copied, i) still has to go to out
  while (i < m.size()) {
    std::string_view key;
    // Every key word starts with one of these letters; most characters skip the compare.
    switch (lower_ascii(m[i])) {
      case 'a': case 'b': case 'c': case 'g': case 'p': case 'r': case 's': case 't':
        for (auto k : redaction_keys) {
          if (k[0] == lower_ascii(m[i]) && key_at(m, i, k)) {
            key = k;
            break;
          }
        }
        break;
      default:
        break;
    }
    const std::size_t step = static_cast<unsigned char>(m[i]) < 0x80 ? 1 : utf8_char_len(m, i);
    if (key.empty()) {
      i += step;
      continue;
    }
    std::size_t j = i + key.size();
    while (j < m.size() && is_word_char(m[j])) ++j;
    Opening open;
    const std::size_t value_start = skip_separators(m, j, open);
    if (j >= m.size() || value_start == j || value_start >= m.size()) {
      i += step;
      continue;
    }
    std::size_t end = open.quote ? quoted_value_end(m, value_start, open) : value_end(m, value_start);
    if (!open.quote) {
      // A scheme and its credential are one value: after any key word for
      // Bearer and Basic, after "authorization" for every scheme word.
      const std::string_view first = m.substr(value_start, end - value_start);
      const bool scheme = (first.size() == 6 && key_at(first, 0, "bearer")) ||
                          (first.size() == 5 && key_at(first, 0, "basic")) ||
                          (key == "authorization" && is_scheme_word(first));
      if (scheme) {
        std::size_t k = end;
        while (k < m.size() && (m[k] == ' ' || m[k] == '\t')) ++k;
        if (k > end && k < m.size()) end = value_end(m, k);
      }
    }
    const std::string_view value = m.substr(value_start, end - value_start);
    // Every value with content is masked, short passwords, PINs and codes too;
    // after "bearer" even an empty one.
    if (has_content(value) || (value.empty() && key == "bearer")) {
      out.append(m.substr(copied, value_start - copied));
      out.append("…");
      i = copied = end;
      continue;
    }
    i += step;
  }
  out.append(m.substr(copied));
}

std::string mask_secrets(std::string_view m) {
  std::string out;
  mask_secrets_into(out, m);
  return out;
}

std::optional<std::string_view> rate_class(std::string_view module, std::string_view message) {
  if (module == "rate" && message.starts_with("recv")) return "rate:recv";
  if (module == "clipboard" && message.starts_with("sync")) return "clipboard:sync";
  if (module == "audio" && message.starts_with("frames")) return "audio:frames";
  if (module == "event" && message == "DeviceMetrics") return "event:DeviceMetrics";
  if (message.find("frames came direct") != std::string_view::npos) return "frames came direct";
  return std::nullopt;
}

const char* level_name(Level level) {
  switch (level) {
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO ";
    case Level::Warn: return "WARN ";
    default: return "ERROR";
  }
}

namespace {
void put_digits(char* out, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}
}  // namespace

void append_head(std::string& out, const WallTime& t, std::uint64_t elapsed_ms, Level level, std::string_view module,
                 std::string_view thread) {
  char date[23];
  put_digits(date, static_cast<unsigned>(t.year), 4);
  date[4] = '-';
  put_digits(date + 5, static_cast<unsigned>(t.month), 2);
  date[7] = '-';
  put_digits(date + 8, static_cast<unsigned>(t.day), 2);
  date[10] = ' ';
  put_digits(date + 11, static_cast<unsigned>(t.hour), 2);
  date[13] = ':';
  put_digits(date + 14, static_cast<unsigned>(t.minute), 2);
  date[16] = ':';
  put_digits(date + 17, static_cast<unsigned>(t.second), 2);
  date[19] = '.';
  put_digits(date + 20, static_cast<unsigned>(t.millis), 3);
  out.append(date, sizeof date);
  out.append(" | +");
  const std::string secs = std::to_string(elapsed_ms / 1000);
  if (secs.size() < 5) out.append(5 - secs.size(), ' ');
  out.append(secs);
  char millis[4] = {'.', 0, 0, 0};
  put_digits(millis + 1, static_cast<unsigned>(elapsed_ms % 1000), 3);
  out.append(millis, 4);
  out.append(" | ");
  out.append(level_name(level));
  out.append(" | ");
  out.append(module);
  if (module.size() < 8) out.append(8 - module.size(), ' ');
  out.append(" | ");
  const std::string_view th = thread.substr(0, 8);
  out.append(th);
  if (th.size() < 8) out.append(8 - th.size(), ' ');
  out.append(" | ");
}

void append_body(std::string& out, std::string_view msg) {
  bool first = true;
  std::size_t pos = 0;
  while (pos < msg.size()) {
    std::size_t nl = msg.find('\n', pos);
    const bool last = nl == std::string_view::npos;
    std::string_view line = msg.substr(pos, last ? std::string_view::npos : nl - pos);
    if (!last && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!first) out.append(continuation_prefix);
    out.append(line);
    first = false;
    if (last) break;
    pos = nl + 1;
  }
}

void append_tail(std::string& out, std::uint64_t held_back) {
  if (held_back > 0) {
    out.append("   (+");
    out.append(std::to_string(held_back));
    out.append(" enakih izpuščenih)");
  }
  out.push_back('\n');
}

std::string format_entry(const WallTime& t, std::uint64_t elapsed_ms, Level level, std::string_view module,
                         std::string_view thread, std::string_view msg, std::uint64_t held_back) {
  std::string out;
  append_head(out, t, elapsed_ms, level, module, thread);
  append_body(out, msg);
  append_tail(out, held_back);
  return out;
}

EventRoute route_event(std::string_view line) {
  static constexpr std::string_view known_words[] = {
      "rate", "shot", "walk", "toast", "event", "audio", "print", "input", "frame",
      "update", "devices", "updated", "session", "clipboard", "collaborators"};
  std::string_view module = "dogodek";
  std::string_view message = line;
  std::string_view tag;
  bool tagged = false;
  bool first_word_update = false;

  const auto colon = line.find(": ");
  if (colon != std::string_view::npos && colon <= 12) {
    const std::string_view part = line.substr(0, colon);
    bool valid = true;
    for (char c : part) {
      if (!(is_word_char(c) || c == '-')) { valid = false; break; }
    }
    if (valid) {
      tagged = true;
      tag = part;
      module = part;
      message = line.substr(colon + 2);
    }
  }
  if (!tagged) {
    const auto blank = line.find(' ');
    if (blank != std::string_view::npos) {
      const std::string_view word = line.substr(0, blank);
      for (auto w : known_words) {
        if (word == w) {
          module = w;
          message = line.substr(blank + 1);
          first_word_update = w == "update";
          break;
        }
      }
    }
  }
  Level level = Level::Info;
  if ((tagged && (tag == "ws" || tag == "update")) || first_word_update) level = Level::Warn;
  else if (line.find("refused") != std::string_view::npos || line.find("failed") != std::string_view::npos)
    level = Level::Warn;
  return {module, message, level};
}

std::optional<std::uint64_t> rate_admit(std::optional<RateEntry>& entry, std::uint64_t now_ms, Level level) {
  if (!entry) {
    entry = RateEntry{now_ms, 0};
    return 0;
  }
  const std::uint64_t since = now_ms >= entry->last_ms ? now_ms - entry->last_ms : 0;
  if (since < rate_window_ms && (level == Level::Debug || level == Level::Info)) {
    ++entry->held;
    return std::nullopt;
  }
  const std::uint64_t held = entry->held;
  *entry = RateEntry{now_ms, 0};
  return held;
}

}  // namespace vv::log
