// One record at a time, bounded by what the file holds: a damaged or forged
// length never allocates or reads past the end.
#include "session/recording_reader.h"

#include <algorithm>
#include <cstring>

namespace vv::session {
namespace {

constexpr std::size_t buffer_size = 8192;

enum class Got { All, Short, Failed };

// Exactly n bytes into out through the buffer.
Got read_exact(RecordingReader& r, std::uint8_t* out, std::size_t n, std::string& failure) {
  // The buffer is refilled only once it is drained, so n may be larger than it: 20000 bytes from
  // an empty buffer arrive as 8192, 8192 and 3616 when each read fills it.
  while (n > 0) {
    if (r.begin == r.end) {
      auto got = r.read(r.buffer.data(), r.buffer.size());
      if (!got) {
        failure = got.error().message;
        return Got::Failed;
      }
      // Short is also returned when part of the n bytes was already copied; the caller decides
      // whether that is a regular end or damage.
      if (*got == 0) return Got::Short;
      r.begin = 0;
      // A callback that reports more than it was offered is capped here, so begin and end stay
      // inside the buffer.
      r.end = std::min(*got, r.buffer.size());
    }
    const std::size_t take = std::min(n, r.end - r.begin);
    std::memcpy(out, r.buffer.data() + r.begin, take);
    r.begin += take;
    out += take;
    n -= take;
    // Lowered by what was handed out, not by what was buffered, and stopped at zero, since the
    // unsigned count would otherwise wrap.
    r.remaining -= std::min<std::uint64_t>(r.remaining, take);
  }
  return Got::All;
}

RecordingDamage damage(Got got, const std::string& failure) {
  if (got == Got::Failed) return {"Posnetka ni mogoče prebrati: " + failure};
  return {"Posnetek je poškodovan: nepričakovan konec datoteke."};
}

}  // namespace

RecordingReader make_recording_reader(std::function<Result<std::size_t>(void*, std::size_t)> read,
                                      std::uint64_t bytes_after_magic) {
  RecordingReader r;
  r.read = std::move(read);
  r.buffer.resize(buffer_size);
  r.remaining = bytes_after_magic;
  return r;
}

// The callback and the allocated buffer stay; moving the file itself is left to the caller.
void restart_recording_reader(RecordingReader& r, std::uint64_t bytes_after_magic) {
  r.begin = r.end = 0;
  r.remaining = bytes_after_magic;
}

RecordingOutcome read_recording_record(RecordingReader& r) {
  std::uint8_t head[12];
  std::string failure;
  // The first byte is asked for alone: none at a record's start is the regular end, while a lack
  // among the other 11 is damage.
  Got got = read_exact(r, head, 1, failure);
  if (got == Got::Short) return RecordingEnd{};
  if (got == Got::All) got = read_exact(r, head + 1, 11, failure);
  if (got != Got::All) return damage(got, failure);

  std::uint64_t time = 0;
  for (int i = 7; i >= 0; --i) time = time << 8 | head[i];
  const std::uint32_t length = std::uint32_t{head[8]} | std::uint32_t{head[9]} << 8 | std::uint32_t{head[10]} << 16 |
                               std::uint32_t{head[11]} << 24;
  RecordingRecord record;
  record.time_ms = static_cast<std::int64_t>(time);
  // A time with its top bit set comes out negative here. A length of zero is refused because a
  // message has at least its kind byte.
  if (record.time_ms < 0 || length == 0 || length > recording_max_message)
    return RecordingDamage{"Posnetek je poškodovan: neveljaven zapis."};
  // remaining already excludes the 12 bytes of the head. The test stands before the resize, so a
  // small file that claims a 30 MB record costs no memory.
  if (length > r.remaining) return RecordingDamage{"Posnetek je poškodovan: zapis je daljši od datoteke."};
  record.message.resize(length);
  got = read_exact(r, reinterpret_cast<std::uint8_t*>(record.message.data()), length, failure);
  if (got != Got::All) return damage(got, failure);
  return record;
}

}  // namespace vv::session
