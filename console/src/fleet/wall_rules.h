#pragma once
// The wall's pure rules: reading a row, removing duplicate registrations,
// segments and search, grouping by company, the grid's geometry and the
// status pill. No system calls.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/preview_bytes.h"

namespace vv::fleet {

// The kept rows in list order: one per (trimmed lower-case device name,
// lower-case customer) key, preferring online, then the greater lastSeenAt.
// Pointers into `rows`, so a frame of many devices copies none of them.
std::vector<const nlohmann::json*> distinct_wall_rows(const std::vector<nlohmann::json>& rows);

// Segment 0 all, 1 online, 2 session or help, 3 warning or critical health;
// then the lower-case query (not trimmed) in name, customer, company, user or address.
bool wall_row_passes(const nlohmann::json& row, unsigned segment, std::string_view lower_query);

// The group key: companyName when it is a text, else customerName, else empty.
std::string wall_group_key(const nlohmann::json& row);
// Lower-case group keys compared byte-wise.
bool compare_wall_rows(const nlohmann::json& a, const nlohmann::json& b);

// A shown row under grouping: its group key and how many shown rows carry that
// exact key (a header counts them all, even where equal lower-case keys interleave).
struct WallGroupRow {
  const nlohmann::json* row = nullptr;
  std::string key;
  std::size_t count = 0;
};
// The shown rows stable-sorted as compare_wall_rows orders them. Keys and
// counts are made once per row, so a frame of many small companies stays linear.
std::vector<WallGroupRow> group_wall_rows(const std::vector<const nlohmann::json*>& shown);

struct WallCounts {
  std::size_t online = 0, all = 0, help = 0, session = 0, attention = 0;
};
WallCounts count_wall_rows(const std::vector<const nlohmann::json*>& rows);

struct WallGrid {
  int columns = 1;
  float tile_width = 0, inner_width = 0, thumb_height = 0, tile_height = 0;
};
WallGrid wall_grid(float width);

struct WallPill {
  std::string_view label;
  int colour = 0;  // 0 danger, 1 accent text, 2 success, 3 strong border
};
WallPill wall_pill(const nlohmann::json& row);
std::string wall_user_line(const nlohmann::json& row);

// The picture of a screen-preview reply (device/preview_bytes.h).
using device::max_thumbnail_base64;
using device::thumbnail_bytes;

}  // namespace vv::fleet
