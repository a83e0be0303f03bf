#pragma once
// The live screen's answers read from the server's reply head, its captions
// and the path of the next picture request. Pure.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vv::windows_installations {

// 4 MiB is the largest picture; one byte more is read to tell it.
inline constexpr std::size_t max_picture_bytes = 4194304;
// The largest width and height a picture is decoded at.
inline constexpr std::uint32_t max_picture_side = 1920;
// A picture not confirmed for this long is no longer shown.
inline constexpr auto picture_stale_after = std::chrono::seconds(5);
inline constexpr int retry_delay_ms = 250;

struct Picture {
  std::string bytes;
  std::uint64_t frame = 0;  // 0: unknown
  bool from_windows = false;
};
struct NoPicture {
  bool rebooting = false;
};
struct NotModified {};
struct Failed {
  std::string text;
};
using ScreenResult = std::variant<Picture, NoPicture, NotModified, Failed>;

// "X-KX-Frame": an unsigned decimal with an optional leading plus; anything
// else, or a value beyond 64 bits, is 0.
std::uint64_t parse_frame_number(std::optional<std::string_view> header);
// Exactly "image/jpeg", "image/png" or "image/bmp".
bool picture_content_type(std::optional<std::string_view> header);

// What a reply of status 2xx or 3xx says before its body is read: a result,
// or none when the body is the picture (then `picture` holds frame and source).
struct ReplyHead {
  std::uint16_t status = 0;
  std::optional<std::string_view> content_type, source, frame;
};
std::optional<ScreenResult> head_result(const ReplyHead& head, Picture& picture);
// The picture body after it was read (at most max_picture_bytes + 1 bytes).
ScreenResult body_result(Picture picture);

// What the window took from the last answer: enough to tell whether the next
// one changes anything it shows or logs.
struct ShownAnswer {
  enum class Kind { None, Picture, NoPicture, NotModified, Failed };
  Kind kind = Kind::None;
  bool rebooting = false;
  std::string failure;
};
ShownAnswer shown_answer(const ScreenResult& answer);
// False for an answer that leaves the view as it is: a 304 after a picture or
// a 304, or the same answer without a picture or the same failure again. A
// picture always changes it.
bool answer_changes_view(const ShownAnswer& last, const ScreenResult& answer);

struct NextFetch {
  std::string path;
  int delay_ms = 0;
};
// With a picture and a known frame: the newer one at once; else the picture again after 250 ms.
NextFetch next_fetch(std::string_view request_id, bool picture_held, std::uint64_t frame);

struct CaptionInput {
  bool live = false;  // a picture is held and was confirmed less than 5 s ago
  bool from_windows = false;
  bool rebooting = false;
  bool failed = false;
  bool had_picture = false;
};
std::string_view live_caption(const CaptionInput& in);

}  // namespace vv::windows_installations
