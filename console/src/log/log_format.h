#pragma once
// Pure parts of the log: masking, rate classes, line layout and event-line
// classification. No system calls here, so they are tested in tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "log/log.h"

namespace vv::log {

// Replaces the value after every secret key word with "…".
std::string mask_secrets(std::string_view message);
void mask_secrets_into(std::string& out, std::string_view message);

// The rate class of an entry (message already masked), or none.
std::optional<std::string_view> rate_class(std::string_view module, std::string_view message);

struct WallTime {
  int year, month, day, hour, minute, second, millis;
};

const char* level_name(Level level);

// The head with its six columns; the message lines with continuation prefixes;
// the held-back suffix and the line feed. format_entry is all three.
void append_head(std::string& out, const WallTime& now, std::uint64_t elapsed_ms, Level level, std::string_view module,
                 std::string_view thread);
void append_body(std::string& out, std::string_view masked_message);
void append_tail(std::string& out, std::uint64_t held_back);
// One whole entry with its line feed: head, continuation lines, held-back suffix.
std::string format_entry(const WallTime& now, std::uint64_t elapsed_ms, Level level, std::string_view module,
                         std::string_view thread, std::string_view masked_message, std::uint64_t held_back);

struct EventRoute {
  std::string_view module;
  std::string_view message;
  Level level;
};
// Module, message and level of an event line (views into the line or static texts).
EventRoute route_event(std::string_view line);

// The held-back bookkeeping of one rate class.
struct RateEntry {
  std::uint64_t last_ms = 0;
  std::uint64_t held = 0;
};
constexpr std::uint64_t rate_window_ms = 10'000;
// Decides whether to write; on write returns the count to append and restarts the window.
std::optional<std::uint64_t> rate_admit(std::optional<RateEntry>& entry, std::uint64_t now_ms, Level level);

constexpr std::uint64_t rotate_limit = 8'388'608;

}  // namespace vv::log
