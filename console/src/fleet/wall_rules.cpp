/*
 * Decides what the wall shows without drawing or keeping state. Rows pass through duplicate
 * removal first; the result is counted for the cards, then filtered and, if wanted, grouped. These
 * steps hand on pointers to the caller's rows, which must stay alive and in place. The grid, pill
 * and user line are worked out separately from a width or a single row.
 */
#include "fleet/wall_rules.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/json_fields.h"
#include "base/utf.h"
#include "base/unicode_case.h"
#include "present/white_space.h"
#include "present/value_text.h"

namespace vv::fleet {
namespace {

bool attention(const nlohmann::json& row) {
  const std::string health = json_field_text(row, "health");
  return health == "Warning" || health == "Critical";
}

}  // namespace

std::vector<const nlohmann::json*> distinct_wall_rows(const std::vector<nlohmann::json>& rows) {
  // For each key, the position of the row kept so far.
  std::unordered_map<std::string, std::size_t> kept;
  std::vector<bool> keep(rows.size(), true);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const nlohmann::json& row = rows[i];
    // Rows that are not objects, or have no name, cannot be matched with others and are all kept.
    if (!row.is_object()) continue;
    const std::string name = unicode_lower(present::trim_white(json_field_text(row, "deviceName")));
    if (name.empty()) continue;
    std::string key = name;
    // The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" would otherwise
    // share a key.
    key.push_back('\0');
    key += unicode_lower(json_field_text(row, "customerName"));
    const auto [it, fresh] = kept.try_emplace(std::move(key), i);
    if (fresh) continue;
    const nlohmann::json& old = rows[it->second];
    const bool on = json_field_flag(row, "online"), old_on = json_field_flag(old, "online");
    // lastSeenAt is compared as text, which follows time only where the values share one sortable
    // format. On a full tie the earlier row stays.
    const bool better = (on && !old_on) || (on == old_on && json_field_text(row, "lastSeenAt") > json_field_text(old, "lastSeenAt"));
    if (better) {
      // The earlier winner is dropped and this row becomes the one later duplicates are measured
      // against.
      keep[it->second] = false;
      it->second = i;
    } else {
      keep[i] = false;
    }
  }
  std::vector<const nlohmann::json*> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (keep[i]) out.push_back(&rows[i]);
  return out;
}

bool wall_row_passes(const nlohmann::json& row, unsigned segment, std::string_view lower_query) {
  switch (segment) {
    case 1: if (!json_field_flag(row, "online")) return false; break;
    case 2: if (!json_field_flag(row, "sessionActive") && !json_field_flag(row, "helpRequested")) return false; break;
    case 3: if (!attention(row)) return false; break;
    default: break;
  }
  if (lower_query.empty()) return true;
  // A match in any one field is enough; the query is not split into words.
  for (const char* key : {"deviceName", "customerName", "companyName", "user", "localIp"})
    if (unicode_lower(json_field_text(row, key)).find(lower_query) != std::string::npos) return true;
  return false;
}

std::string wall_group_key(const nlohmann::json& row) {
  if (row.is_object()) {
    // An empty companyName is still a text, so it wins over customerName and puts the row in the
    // group without a name.
    if (const auto it = row.find("companyName"); it != row.end() && it->is_string()) return it->get<std::string>();
    if (const auto it = row.find("customerName"); it != row.end() && it->is_string()) return it->get<std::string>();
  }
  return {};
}

bool compare_wall_rows(const nlohmann::json& a, const nlohmann::json& b) {
  return unicode_lower(wall_group_key(a)) < unicode_lower(wall_group_key(b));
}

// Sorts positions instead of rows, so the lower-case keys are made once and not in every
// comparison.
std::vector<WallGroupRow> group_wall_rows(const std::vector<const nlohmann::json*>& shown) {
  const std::size_t n = shown.size();
  std::vector<WallGroupRow> keyed(n);
  std::vector<std::string> lower(n);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) {
    keyed[i].row = shown[i];
    keyed[i].key = wall_group_key(*shown[i]);
    lower[i] = unicode_lower(keyed[i].key);
    order[i] = i;
  }
  // Stable, so rows whose lower-case keys are equal keep their list order.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return lower[a] < lower[b]; });
  std::vector<WallGroupRow> out;
  out.reserve(n);
  for (const std::size_t i : order) out.push_back(std::move(keyed[i]));
  // Views into `out`, which no longer moves.
  std::unordered_map<std::string_view, std::size_t> counts;
  // Counts go by exact spelling: two rows of "Acme" and one of "ACME" get 2, 2 and 1, though they
  // sort together.
  for (const WallGroupRow& g : out) ++counts[g.key];
  for (WallGroupRow& g : out) g.count = counts.find(g.key)->second;
  return out;
}

WallCounts count_wall_rows(const std::vector<const nlohmann::json*>& rows) {
  WallCounts c;
  c.all = rows.size();
  for (const nlohmann::json* r : rows) {
    const nlohmann::json& row = *r;
    // A flag adds 1 when true; one row can count in several totals.
    c.online += json_field_flag(row, "online");
    c.help += json_field_flag(row, "helpRequested");
    c.session += json_field_flag(row, "sessionActive");
    c.attention += attention(row);
  }
  return c;
}

WallGrid wall_grid(float width) {
  WallGrid g;
  // A column needs 292 plus a gap of 12, and the last has no gap, hence the added 12. Width 900
  // gives 912 / 304 = 3 columns, tiles (900 - 24) / 3 = 292 wide, 264 inside, a thumbnail of 148.5
  // and a tile height of 350.5.
  g.columns = std::max(1, static_cast<int>(std::floor((width + 12) / 304)));
  g.tile_width = (width - 12.0f * static_cast<float>(g.columns - 1)) / static_cast<float>(g.columns);
  g.inner_width = g.tile_width - 28;
  g.thumb_height = std::clamp(g.inner_width * 9 / 16, 120.0f, 200.0f);
  g.tile_height = g.thumb_height + 202;
  return g;
}

// The first match wins: a device asking for help shows that even while in a session or offline.
WallPill wall_pill(const nlohmann::json& row) {
  if (json_field_flag(row, "helpRequested")) return {"Prosi za pomoč", 0};
  if (json_field_flag(row, "sessionActive")) return {"V seji", 1};
  if (json_field_flag(row, "online")) return {"Na zvezi", 2};
  return {"Brez povezave", 3};
}

std::string wall_user_line(const nlohmann::json& row) {
  const std::string user = json_field_text(row, "user");
  // Without a user the locked flag is not looked at.
  if (user.empty()) return "Ni prijavljenega uporabnika";
  return json_field_flag(row, "locked") ? user + " · zaklenjeno" : user;
}


}  // namespace vv::fleet
