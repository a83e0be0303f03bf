#pragma once
// The pure rules of the session's clipboard: hashes that tell a picture seen
// before, the list of files the customer copied, the local names and folder
// they are fetched into, the file drop list written locally and the texts of
// the notices. No system calls.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vv::session {

inline constexpr std::size_t clipboard_text_limit = 999999;          // bytes sent at most
inline constexpr std::size_t clipboard_picture_limit = 6291456;      // PNG bytes sent at most
inline constexpr std::uint64_t copied_files_limit = 1073741824;      // 1 GiB fetched at most

// 64-bit FNV-1a over the pixels, from the basis folded with the picture's size.
std::uint64_t pixels_hash(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);

// Whether a text goes to the customer: 1 to 999,999 bytes and not the last one.
bool text_to_send(std::string_view text, std::string_view last_text);

struct CopiedFile {
  std::string path;  // the customer's absolute path
  std::uint64_t size = 0;
};
// "path TAB size" lines: a path that is not absolute (drive with a separator,
// UNC or device path) is skipped; a missing or bad size counts as 0.
std::vector<CopiedFile> parse_copied_files(std::string_view text);
// The sum of the sizes, the largest value instead of an overflow.
std::uint64_t copied_total(const std::vector<CopiedFile>& files);

// Eight lower-case hex digits: the low 32 bits of FNV-1a of the list text, XOR the process id.
std::string copy_folder_name(std::string_view list_text, std::uint32_t process_id);

// The local names of the copied files, one for each: the safe base name of the
// part after the last backslash, equal names in one list numbered " (n)".
std::vector<std::string> copied_local_names(const std::vector<CopiedFile>& files);

// CF_HDROP data: the 20-byte header (wide names) and each path as UTF-16 with
// its zero, then one more zero.
std::vector<std::uint8_t> drop_files_bytes(const std::vector<std::wstring>& paths);

// A single copied image file that may travel as a picture, by its name.
bool picture_file_name(std::string_view name);

// "je 1 datoteka" / "so datoteke (n)" in the armed-paste notice.
std::string armed_files_notice(std::size_t count);
std::string pasted_notice(const std::vector<std::string>& remote_paths);
std::string delivered_notice(const std::vector<std::wstring>& local_paths);

}  // namespace vv::session
