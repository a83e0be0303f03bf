// Session recordings after the magic: every record read from a file of any
// bytes is whole, within the limits, and never claims more than the file held.
#include <algorithm>
#include <cstring>
#include <variant>

#include "fuzz_input.h"
#include "session/recording_reader.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  // Short reads of varying size, as a file may give them.
  session::RecordingReader reader = session::make_recording_reader(
      [&](void* out, std::size_t n) -> Result<std::size_t> {
        const std::size_t take = std::min({n, size - at, std::size_t{1} + at % 4093});
        std::memcpy(out, data + at, take);
        at += take;
        return take;
      },
      size);
  std::size_t consumed = 0;
  for (;;) {
    const session::RecordingOutcome o = session::read_recording_record(reader);
    if (const auto* r = std::get_if<session::RecordingRecord>(&o)) {
      fuzz::require(r->time_ms >= 0, "time not negative");
      fuzz::require(!r->message.empty() && r->message.size() <= session::recording_max_message, "length in limits");
      consumed += 12 + r->message.size();
      fuzz::require(consumed <= size, "no record past the end");
      continue;
    }
    if (std::holds_alternative<session::RecordingEnd>(o)) fuzz::require(consumed == size, "the end is the file's end");
    break;
  }
  return 0;
}
