#pragma once
// The settings snapshot note: "[KX-POSNETEK v1]", a header for people, an
// optional "Skrajšano: " line and one "section<TAB>item" line per item. Kept
// with the checks because the checks tab's technical sheet reads it and the
// device tools' snapshot tool writes and reads it. Pure: no system headers.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::checks {

// Both ordered by the bytes of their UTF-8 texts (std::string's order).
using SnapshotItems = std::set<std::string>;
using SnapshotSections = std::map<std::string, SnapshotItems, std::less<>>;

struct Snapshot {
  SnapshotSections sections;
  std::set<std::string, std::less<>> cut;  // sections left out of the stored text for lack of room
  bool operator==(const Snapshot&) const = default;
};

inline constexpr std::string_view snapshot_mark = "[KX-POSNETEK v1]";
// The item lines of a stored snapshot hold at most this many characters.
inline constexpr std::size_t snapshot_body_chars = 7600;
inline constexpr std::string_view snapshot_cut_prefix = "Skrajšano: ";

// 0 "Omrežje" … 11 "Programi"; every other name 12.
std::size_t snapshot_section_rank(std::string_view name);
std::size_t snapshot_section_rank_of_value(const std::string& name);

// The header, the cut line when a section did not fit, then the item lines of
// the sections in rank order; a section whose block would take the item lines
// past 7,600 characters is named in the cut line instead.
std::string write_snapshot(const SnapshotSections& sections, std::string_view device_name,
                           std::string_view time_text);

// Nothing when the first line does not begin with the mark; lines it cannot
// use are ignored.
std::optional<Snapshot> parse_snapshot(std::string_view text);

// The device's newest snapshot note: the notes reply as an array or its
// "items"; a note's time is "createdAt" as read_time reads it (0 when missing
// or unreadable); of equal times the one listed first.
struct SnapshotNote {
  Snapshot snapshot;
  std::int64_t time = 0;
};
using ReadTime = std::optional<std::int64_t> (*)(std::string_view text);
std::optional<SnapshotNote> newest_snapshot_note(const nlohmann::json& notes_reply, ReadTime read_time);

}  // namespace vv::checks
