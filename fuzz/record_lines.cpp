// The one-line texts made of server records: a ticket's captions, meta,
// people and comment lines, its action row and change bodies, and a device's
// state caption, presence and network lines and initials. Whatever a record
// holds, the lines stay text (valid UTF-8 from valid UTF-8) and the bodies
// stay the console's own.
#include <string>

#include "base/json_text.h"
#include "base/utf.h"
#include "fuzz_input.h"
#include "present/device_state.h"
#include "admin/ticket_rules.h"

using namespace vv;

namespace {

void require_text(const std::string& s, bool valid_input, const char* what) {
  fuzz::require(!valid_input || is_valid_utf8(s), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const bool valid = is_valid_utf8(text);

  // The whole input as a name, a state and a reply to the ticket form.
  const std::string letters = present::initials(text);
  fuzz::require(!letters.empty(), "initials are never empty");
  require_text(letters, valid, "initials stay text");
  require_text(present::device_state_caption(text, text), valid, "a state caption stays text");
  require_text(admin::ticket_status_caption(text), valid, "a status caption stays text");
  require_text(admin::ticket_priority_caption(text), valid, "a priority caption stays text");
  const nlohmann::json comment = admin::ticket_comment_body(to_valid_utf8(text), size % 2 == 1);
  fuzz::require(comment.is_object() && comment.size() == 2 && comment["text"].is_string() &&
                    comment["internal"].is_boolean(),
                "a comment body has its two members");

  // The whole input as a record.
  auto parsed = parse_json(text);
  if (!parsed) return 0;
  const nlohmann::json& record = *parsed;
  for (const nlohmann::json* r : {&record, record.is_object() && record.contains("summary") ? &record["summary"] : &record}) {
    require_text(present::presence_line(*r), valid, "a presence line stays text");
    require_text(present::network_line(*r), valid, "a network line stays text");
    require_text(admin::ticket_meta_line(*r), valid, "a ticket's meta line stays text");
    require_text(admin::ticket_people_line(*r), valid, "a ticket's people line stays text");
    require_text(admin::ticket_comment_header(*r), valid, "a comment header stays text");
    (void)admin::ticket_action_items(*r);
    if (const auto row = admin::ticket_device_row(*r))
      fuzz::require(row->is_object() && (*row)["deviceId"].is_string(), "a ticket's computer has its id");
  }
  for (std::size_t i = 0; i < 8; ++i) {
    if (const auto body = admin::ticket_action_body(i)) fuzz::require(i < 5 && body->is_object(), "five action bodies");
    if (const auto body = admin::ticket_priority_body(i)) fuzz::require(i < 4 && body->is_object(), "four priorities");
  }
  return 0;
}
