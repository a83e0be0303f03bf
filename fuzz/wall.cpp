// The wall's readers of what agents and the server send: the screen preview's
// base64 picture and the device rows with their merge, filters, grouping and
// pills. Whatever arrives gives bounded bytes and texts, never a crash.
#include <algorithm>
#include <string_view>

#include "base/utf.h"
#include "fuzz_input.h"
#include "net/ws_frames.h"
#include "present/value_text.h"
#include "fleet/wall_rules.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Layout: segment byte, query length byte, query, body.
  fuzz::Reader in(data, size);
  const unsigned segment = in.take<std::uint8_t>() % 4;
  const std::size_t query_size = in.take<std::uint8_t>() % 33;
  std::string_view rest = in.rest();
  const std::string query(rest.substr(0, std::min(query_size, rest.size())));
  const std::string body(rest.substr(query.size()));

  // Base64 as it stands: three bytes at most for every four characters, and
  // what the console encodes reads back unchanged.
  const std::vector<std::uint8_t> raw = present::decode_base64(body);
  fuzz::require(raw.size() <= body.size() / 4 * 3 + 2, "base64 never grows");
  const std::string again = net::base64_encode(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  fuzz::require(present::decode_base64(again) == raw, "base64 reads back what was encoded");

  const nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
  if (reply.is_discarded()) return 0;

  if (const auto bytes = fleet::thumbnail_bytes(reply)) {
    const std::string& text = reply["jpegBase64"].get_ref<const std::string&>();
    fuzz::require(!text.empty() && text.size() <= fleet::max_thumbnail_base64, "only a bounded text is decoded");
    fuzz::require(bytes->size() <= text.size() / 4 * 3 + 2, "the picture is smaller than its text");
  }

  std::vector<nlohmann::json> rows = present::reply_rows(reply);
  if (rows.size() > 4096) rows.resize(4096);
  const std::vector<const nlohmann::json*> kept = fleet::distinct_wall_rows(rows);
  fuzz::require(kept.size() <= rows.size(), "the merge never adds rows");
  // The kept rows are rows of the list, each once, in list order.
  const nlohmann::json* previous = nullptr;
  for (const nlohmann::json* row : kept) {
    fuzz::require(!rows.empty() && row >= rows.data() && row < rows.data() + rows.size() && (!previous || row > previous),
                  "a kept row comes from the list, in order");
    previous = row;
  }
  const fleet::WallCounts counts = fleet::count_wall_rows(kept);
  fuzz::require(counts.all == kept.size() && counts.online <= counts.all && counts.attention <= counts.all,
                "the counts stay within the rows");
  const std::string lower_query = to_valid_utf8(query);
  std::vector<nlohmann::json> shown;
  for (const nlohmann::json* kept_row : kept) {
    const nlohmann::json& row = *kept_row;
    if (fleet::wall_row_passes(row, segment, lower_query)) shown.push_back(row);
    const fleet::WallPill pill = fleet::wall_pill(row);
    fuzz::require(pill.colour >= 0 && pill.colour <= 3, "a pill has one of four colours");
    const std::string line = fleet::wall_user_line(row);
    fuzz::require(is_valid_utf8(line) || !is_valid_utf8(body), "a user line of valid text stays valid");
  }
  std::stable_sort(shown.begin(), shown.end(), fleet::compare_wall_rows);
  return 0;
}
