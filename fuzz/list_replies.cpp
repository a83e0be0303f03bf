// List replies of the administration pages: the rows of any JSON reply, the
// agent command of a list source, and the list URL with typed filter values.
#include <fuzzer/FuzzedDataProvider.h>

#include "base/utf.h"
#include "fuzz_input.h"
#include "pages/list_query.h"

using namespace vv;

// Sends one body through two readers, list_reply_rows as JSON and command_source as raw text, and
// puts one typed text into the search, actor and status filters of a list URL. The parts share no
// results: a body that is no JSON skips only the row checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string typed = in.ConsumeRandomLengthString(64);
  const bool on = in.ConsumeBool();
  const std::string body = in.ConsumeRemainingBytesAsString();

  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (!reply.is_discarded()) {
    for (const device::PageKind page : {device::PageKind::Sessions, device::PageKind::Insights}) {
      const auto rows = pages::list_reply_rows(reply, page);
      // Other JSON values are read too, but only an array fixes the count: [1,{},null] has to give
      // 3 rows.
      if (reply.is_array()) fuzz::require(rows.size() == reply.size(), "an array reply is the rows");
    }
  }
  if (const auto cmd = pages::command_source(body)) fuzz::require(cmd->name.find('|') == std::string::npos, "a command name holds no bar");

  const std::string escaped = pages::escape_query_value(typed);
  fuzz::require(escaped.find_first_of("&#+= ") == std::string::npos, "a typed value cannot cut the query");
  for (const device::PageKind page : {device::PageKind::Customers, device::PageKind::Service, device::PageKind::Audit,
                                     device::PageKind::Tickets, device::PageKind::Sessions}) {
    pages::ListFilters f;
    f.page = page;
    f.search_text = typed;
    f.actor_filter = typed;
    f.status_filter = typed;
    f.only_switch = on;
    // The path brings its own query, status included, so the typed filters meet one that is
    // already there. A missing URL fails the check too.
    const auto url = pages::tab_list_url("/api/x?status=open&pageSize=5", f);
    fuzz::require(url && url->find('#') == std::string::npos, "no fragment from a typed value");
  }
  return 0;
}
