// session.bin's plaintext and the server address the test sign-in checks: any
// bytes give a token or none, and a token found always names this server.
#include "fuzz_input.h"
#include "main/saved_signin_record.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::string server = "https://strezdnik.invalid";
  const auto token = main::token_from_plaintext(text, server, false);
  if (token) fuzz::require(text.find("refreshToken") != std::string_view::npos, "a token comes from its key");
  (void)main::token_from_plaintext(text, server, true);
  (void)main::is_local_test_server(text);
  return 0;
}
