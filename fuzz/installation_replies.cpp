// What the server says of Windows installations: the request list with its
// inventory and disks, action replies, and the live screen's reply headers.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_input.h"
#include "windows_installations/installation_texts.h"
#include "windows_installations/page_rules.h"
#include "windows_installations/screen_reply.h"

using namespace vv;
using namespace vv::windows_installations;
using nlohmann::json;

// Cuts one input into the fields of a reply head, a search text and a body, and uses the body
// twice. Its length first gives the size of a picture for body_result, next to the checks of the
// head and the next fetch; its text is then parsed as JSON and walked from request to disks to
// rows. The picture checks come first, so they run even when the text is no JSON. Calls cast to
// void only have to return.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string frame = in.ConsumeRandomLengthString(40);
  const std::string content_type = in.ConsumeRandomLengthString(40);
  const std::string source = in.ConsumeRandomLengthString(20);
  const auto status = in.ConsumeIntegral<std::uint16_t>();
  const std::string search = in.ConsumeRandomLengthString(40);
  const std::string body = in.ConsumeRemainingBytesAsString();

  const std::uint64_t n = parse_frame_number(frame);
  // Zero skips the check. "+12" is compared without its plus; "007" would print back as "7", so
  // text of digits and plus signs alone passes as well.
  if (n != 0) fuzz::require(std::to_string(n) == (frame[0] == '+' ? frame.substr(1) : frame) ||
                                frame.find_first_not_of("+0123456789") == std::string::npos,
                            "a frame number reads back");
  Picture picture;
  if (auto early = head_result(ReplyHead{status, content_type, source, frame}, picture)) {
    if (status != 204 && status != 304) fuzz::require(!picture_content_type(content_type), "a picture type is read");
  }
  // Only the body's length counts here. Capped at one byte over the limit, it still reaches the
  // refusal without a larger allocation.
  picture.bytes.assign(std::min<std::size_t>(body.size(), max_picture_bytes + 1), 'x');
  const ScreenResult r = body_result(picture);
  fuzz::require(std::holds_alternative<Failed>(r) == (picture.bytes.size() > max_picture_bytes), "the 4 MiB limit");
  const NextFetch next = next_fetch(source, true, n);
  fuzz::require(next.path.find_first_of(" #\r\n") == std::string::npos, "the id is one encoded segment");

  const json reply = json::parse(body, nullptr, false);
  if (reply.is_discarded()) return 0;
  (void)action_reply_outcome(reply);
  const json list = reply.is_array() ? reply : json::array({reply});
  const std::vector<json> old(list.begin(), list.end());
  // Old and new list are equal here, and index 0 is passed even for the reply [], where it already
  // lies past the end.
  if (const auto sel = carried_selection(old, 0, list)) fuzz::require(*sel < list.size(), "a selection lies in the list");
  (void)shown_sites(old, search);
  (void)usable_reference(search);
  for (const json& request : list) {
    (void)site_cell(request);
    (void)computer_cell(request);
    (void)state_cell(request);
    (void)header_paragraph(request);
    const auto current = target_fingerprint(request);
    if (const json* disks = disk_inventory(request)) {
      (void)disk_heading(*disks);
      const auto it = disks->find("items");
      // Also taken when the inventory is no object, since find then gives end().
      if (it == disks->end()) continue;
      for (const DiskRow& row : partition_rows(*it)) {
        for (std::size_t c = 0; c < 4; ++c) (void)disk_cell(row, c);
        if (!row.partition) {
          const TargetCell cell = target_cell(*row.disk, *it, current, true, false);
          if (cell == TargetCell::Offered) {
            const json target = target_body(*row.disk, current);
            // target is const, so operator[] may only read a key that exists: target_body has to
            // write it for each offered disk.
            fuzz::require(target["deviceFingerprint"].is_string(), "an offered disk has a fingerprint");
            (void)disk_identity(*row.disk);
          }
        }
      }
    }
  }
  return 0;
}
