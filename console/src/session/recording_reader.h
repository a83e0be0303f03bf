#pragma once
// Session recordings (".kxsrec"): the magic "KXSREC1\n", then records of a
// signed 64-bit time in milliseconds, an unsigned 32-bit length and that many
// bytes of one session message, all little-endian, up to the end of the file.
// Pure: the file is reached through a read callback.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace vv::session {

inline constexpr std::string_view recording_magic{"KXSREC1\n", 8};
inline constexpr std::uint32_t recording_max_message = 33554432;

struct RecordingRecord {
  std::int64_t time_ms = 0;
  std::string message;  // 1 to recording_max_message bytes; byte 0 is the kind
};
struct RecordingEnd {};
struct RecordingDamage {
  std::string text;
};
using RecordingOutcome = std::variant<RecordingRecord, RecordingEnd, RecordingDamage>;

// A buffered reader (8 KiB) over the file after the magic. remaining is what
// the file holds past the reader's position, so no record can claim more.
struct RecordingReader {
  std::function<Result<std::size_t>(void*, std::size_t)> read;  // next bytes; 0 at the end
  std::uint64_t remaining = 0;
  std::vector<std::uint8_t> buffer;
  std::size_t begin = 0;
  std::size_t end = 0;
};

RecordingReader make_recording_reader(std::function<Result<std::size_t>(void*, std::size_t)> read,
                                      std::uint64_t bytes_after_magic);
// Forgets the buffered bytes, as after the file was moved back to byte 8.
void restart_recording_reader(RecordingReader& reader, std::uint64_t bytes_after_magic);
RecordingOutcome read_recording_record(RecordingReader& reader);

}  // namespace vv::session
