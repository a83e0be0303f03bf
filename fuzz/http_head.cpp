// HTTP reply heads: the head end, the head parser, body framing and keep-alive.
#include <string>

#include "api/http_message.h"
#include "fuzz_input.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const std::size_t end = api::find_head_end(text);
  fuzz::require(end == std::string_view::npos || end <= text.size(), "head end inside the buffer");
  // Without a head end the whole text is parsed, so the parser meets unfinished heads too.
  auto head = api::parse_response_head(end == std::string_view::npos ? text : text.substr(0, end));
  if (!head) return 0;
  fuzz::require(head->headers.size() <= api::kMaxHeaderCount, "header count limit");
  // The method is part of framing because a reply to HEAD has no body, whatever its headers
  // announce.
  for (const char* method : {"GET", "HEAD", "POST"}) {
    auto framing = api::body_framing(*head, method);
    (void)framing;
  }
  (void)api::keeps_alive(*head);
  // The view is used while head is still alive.
  if (auto te = head->header("transfer-encoding")) (void)api::has_token(*te, "chunked");
  for (const auto& h : head->headers) (void)api::valid_header_value(h.value);
  return 0;
}
