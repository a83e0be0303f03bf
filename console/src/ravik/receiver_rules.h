#pragma once
// The pure rules of the mirroring receiver: the offered package from the
// status reply, the receiver's five-byte pipe messages, the card's texts and
// the names of its files. No system calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::ravik {

// The package the server offers: 64 lower-case hex digits and its size.
struct ExpectedPackage {
  std::string sha256;
  std::uint64_t size = 0;
};

// Whether a status reply forgets a running receiver: a reply without a text
// "server", or a refused sign-in (HTTP 401 or 403).
bool status_resets(const nlohmann::json* reply, std::uint16_t failed_status);

enum class RunStateValue : std::uint8_t { Starting = 0, Ready = 1, Busy = 2, Failed = 3, Stopped = 4 };

// One pipe message: the state it sets and whether the reader goes on.
struct PipeStep {
  RunStateValue state;
  bool keep_reading;
};
PipeStep pipe_step(std::string_view five_bytes);

// The card's headline and message (empty: none) for the panel's situation.
struct CardFacts {
  bool receiver_held = false;
  RunStateValue state = RunStateValue::Starting;
  bool start_in_progress = false;
  std::string last_error;
  bool package_known = false;
};
struct CardTexts {
  std::string headline;
  std::string message;
};
CardTexts card_texts(const CardFacts& facts);
// The start button shows with a package, no start under way, and no receiver or one that stopped.
bool start_button_shown(const CardFacts& facts);

// The version folder's name: the first 16 characters of the package's SHA-256.
std::string version_name(std::string_view sha256);
// The marker's text, white space around it removed, names the package.
bool marker_matches(std::string_view marker_text, std::string_view sha256);

}  // namespace vv::ravik
