// The live screen's replies and captions.
#include "windows_installations/screen_reply.h"

#include <limits>

#include "windows_installations/installation_texts.h"

namespace vv::windows_installations {

std::uint64_t parse_frame_number(std::optional<std::string_view> header) {
  if (!header) return 0;
  std::string_view t = *header;
  // One plus is dropped at most: "+7" gives 7, while "++7" stops at the second plus and a lone "+"
  // is empty, both giving 0.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return 0;
  std::uint64_t value = 0;
  constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Checked before multiplying, because unsigned overflow would wrap silently. The top value
    // ends in 5: with 1844674407370955161 read so far, a next digit 5 gives exactly the top, while
    // a 6 lowers the bound to 1844674407370955160 and returns 0.
    if (value > (top - digit) / 10) return 0;
    value = value * 10 + digit;
  }
  return value;
}

bool picture_content_type(std::optional<std::string_view> header) {
  return header && (*header == "image/jpeg" || *header == "image/png" || *header == "image/bmp");
}

std::optional<ScreenResult> head_result(const ReplyHead& head, Picture& picture) {
  // Both statuses are settled before the content type is looked at, since such replies have no
  // body and would otherwise count as failures.
  if (head.status == 204) return NoPicture{head.source && *head.source == "rebooting"};
  if (head.status == 304) return NotModified{};
  if (!picture_content_type(head.content_type)) return Failed{"Strežnik ni vrnil slike."};
  picture.from_windows = head.source && *head.source == "windows";
  picture.frame = parse_frame_number(head.frame);
  return std::nullopt;
}

ScreenResult body_result(Picture picture) {
  // Exactly 4194304 bytes pass; 4194305 fail.
  if (picture.bytes.size() > max_picture_bytes) return Failed{"Slika je prevelika."};
  return picture;
}

ShownAnswer shown_answer(const ScreenResult& answer) {
  if (std::holds_alternative<Picture>(answer)) return {ShownAnswer::Kind::Picture};
  if (const NoPicture* none = std::get_if<NoPicture>(&answer)) return {ShownAnswer::Kind::NoPicture, none->rebooting};
  if (const Failed* failed = std::get_if<Failed>(&answer)) return {ShownAnswer::Kind::Failed, false, failed->text};
  return {ShownAnswer::Kind::NotModified};
}

bool answer_changes_view(const ShownAnswer& last, const ScreenResult& answer) {
  using Kind = ShownAnswer::Kind;
  // A 304 only confirms a picture already shown, so after a failure, a missing picture or no
  // answer yet it counts as a change.
  if (std::holds_alternative<NotModified>(answer)) return last.kind != Kind::Picture && last.kind != Kind::NotModified;
  const ShownAnswer next = shown_answer(answer);
  if (next.kind == Kind::Picture || next.kind != last.kind) return true;
  return next.rebooting != last.rebooting || next.failure != last.failure;
}

NextFetch next_fetch(std::string_view request_id, bool picture_held, std::uint64_t frame) {
  // Frame 0 means unknown and cannot be asked after. Frame 42 gives "screen?after=42" with no
  // delay.
  if (picture_held && frame != 0) return {request_path(request_id, "screen?after=" + std::to_string(frame)), 0};
  return {request_path(request_id, "screen"), retry_delay_ms};
}

std::string_view live_caption(const CaptionInput& in) {
  // The order is the priority: a live picture hides the other flags, and a reboot is named before
  // a failure.
  if (in.live) return in.from_windows ? "Windows · V živo" : "WinPE · V živo";
  if (in.rebooting) return "Računalnik se znova zaganja. Čakam na sliko Windows …";
  if (in.failed) return "Slika ni na voljo. Poskušam znova …";
  if (in.had_picture) return "Prenos je prekinjen. Čakam na ponovno povezavo …";
  return "Čakanje na skupno rabo v WinPE …";
}

}  // namespace vv::windows_installations
