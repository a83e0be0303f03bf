#pragma once
// The pure rules of file transfers through the server: the request bodies,
// reading the transfer record, the piece plan of an upload, checksums, the
// names a download is written under and the places of the customer's
// computer. No system calls.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::transfer {

inline constexpr std::uint64_t piece_limit = 4194304;  // 4 MiB
inline constexpr std::uint64_t hash_buffer_bytes = 1048576;
inline constexpr std::uint64_t max_copied_bytes = 1073741824;  // 1 GiB
inline constexpr const char* failed_text = "prenos ni uspel";
inline constexpr const char* cancelled_text = "prekinjeno";
inline constexpr const char* checksum_mismatch_text =
    "Kontrolna vsota prenesene datoteke se ne ujema. Datoteka je zavrnjena; prenesite jo znova.";
inline constexpr const char* no_desktop_text =
    "Na računalniku stranke ni prijavljenega uporabnika (namizje ni na voljo).";

// The one buffer of an upload: the file size, at least 1 and at most 4 MiB.
std::uint64_t piece_size(std::uint64_t file_size);

// One piece of an upload: where it starts and how many bytes it carries.
struct Piece {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};
// The piece that follows offset, none once the whole file is sent.
std::optional<Piece> next_piece(std::uint64_t offset, std::uint64_t size);
// "bytes {first}-{last}/{total}".
std::string content_range(std::uint64_t offset, std::uint64_t length, std::uint64_t total);

nlohmann::json upload_body(std::string_view device_id, std::string_view remote_path, std::string_view file_name,
                           std::uint64_t size, std::string_view sha256, bool print);
nlohmann::json download_body(std::string_view device_id, std::string_view remote_path);

// "bytesTransferred" when a non-negative integer, else 0.
std::uint64_t resume_offset(const nlohmann::json& record);

enum class TransferState { Running, Completed, Failed };
TransferState transfer_state(const nlohmann::json& record);
// The failed record's "error" when it is text (even empty), else the general text.
std::string failure_text(const nlohmann::json& record, std::string_view general = failed_text);

// Equal length and equal digits, the case of ASCII letters aside.
bool same_checksum(std::string_view a, std::string_view b);

// The server's id reduced to [A-Za-z0-9-], "prenos" when nothing is left: the
// temporary name of a download never leaves its folder.
std::string safe_id(std::string_view id);
// porocilo.pdf -> porocilo.{id}.part; a name without an extension gets ".{id}.part".
std::string part_file_name(std::string_view local_name, std::string_view id);

// The name after the last backslash; the whole text when it has none.
std::string after_last_backslash(std::string_view path);

// Stem and extension: the extension is the last dot and what follows, unless
// that dot starts the name or the name is "..".
struct StemAndExtension {
  std::string stem;
  std::string extension;
};
StemAndExtension split_extension(std::string_view name);

// "{base}\{stem}{ext}" for attempt 1, "{base}\{stem} ({n}){ext}" later; the
// base's trailing backslashes are removed first.
std::string place_path(std::string_view base, const StemAndExtension& name, unsigned attempt);

// The "path" of the first element named so, none when that has no text path or no element matches.
std::optional<std::string> find_place_path(const nlohmann::json& places, std::string_view name);

// a + b, the largest value instead of an overflow.
std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b);

// Percent of done out of size (integer), 100 for an empty size.
std::uint64_t percent(std::uint64_t done, std::uint64_t size);

}  // namespace vv::transfer
