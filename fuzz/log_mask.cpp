// Log messages carry text from the server, agents and files: masking, event
// routing and the line layout take any bytes.
#include <string>

#include "base/utf.h"
#include "fuzz_input.h"
#include "log/log_format.h"

using namespace vv;

namespace {
// Generated messages: a key word, a separator shape real messages have, and a
// value that must not survive masking whatever it contains.
void check_generated(std::string_view input) {
  static constexpr std::string_view keys[] = {"token", "password", "refreshToken", "Authorization", "geslo",
                                              "ticket", "cookie", "api-key", "secret", "bearer"};
  static constexpr std::string_view separators[] = {
      ":", "=", ": ", ":\t", "=\n", "=\r\n", "\":\"", "\": \"", "\\\":\\\"", "': '", "=\"", "='"};
  static constexpr std::string_view schemes[] = {"", "Bearer ", "Basic ", "Token ", "Digest\t"};
  if (input.size() < 3) return;
  const auto key = keys[static_cast<unsigned char>(input[0]) % std::size(keys)];
  const auto sep = separators[static_cast<unsigned char>(input[1]) % std::size(separators)];
  auto scheme = schemes[static_cast<unsigned char>(input[2]) % std::size(schemes)];
  // An Authorization value always names its scheme; other keys may carry Bearer or Basic.
  if (key == "Authorization" && scheme.empty()) scheme = "Token ";
  if (key != "Authorization" && scheme != "Bearer " && scheme != "Basic ") scheme = "";
  const char quote = sep.back() == '"' || sep.back() == '\'' ? sep.back() : 0;
  std::string value = "Zq7";
  for (char c : input.substr(3)) {
    // Inside quotes anything but the quote and a backslash; bare, word characters.
    const bool fits = quote ? (c != quote && c != '\\' && static_cast<unsigned char>(c) >= 0x20 &&
                               static_cast<unsigned char>(c) < 0x7F)
                            : ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (fits) value.push_back(c);
  }
  // The closing quote repeats the opening one with its backslashes.
  std::string closing;
  if (quote) {
    std::size_t from = sep.size() - 1;
    while (from > 0 && sep[from - 1] == '\\') --from;
    closing = std::string(sep.substr(from));
  }
  const std::string message = std::string(key) + std::string(sep) + std::string(scheme) + value + closing + " konec";
  const std::string masked = log::mask_secrets(message);
  fuzz::require(masked.find("Zq7") == std::string::npos, "a secret value never reaches the log");
  fuzz::require(masked.ends_with(closing + " konec"), "what follows the value stays");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::string masked = log::mask_secrets(text);
  if (is_valid_utf8(text)) fuzz::require(is_valid_utf8(masked), "masking never splits a character");
  const log::EventRoute route = log::route_event(text);
  (void)log::rate_class(route.module, route.message);
  std::string line;
  log::append_body(line, masked);
  fuzz::require(line.find('\n') == std::string::npos || masked.find('\n') != std::string::npos,
                "continuation lines only for line feeds");
  check_generated(text);
  return 0;
}
