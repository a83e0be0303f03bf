// Reading recording records from bytes in memory: good records across the
// buffer's edge, every kind of damage, and the bound by the file's size.
#include <gtest/gtest.h>

#include <cstring>

#include "session/recording_reader.h"

namespace vv::session {
namespace {

// Builds recording files as strings, serves them through an in-memory source and checks what the
// reader makes of each record. A record is a 12-byte head, eight bytes of time and four of message
// length, both lowest byte first, followed by the message. The length normally comes from the
// message itself; passing another value lets a test write a head that disagrees with its body.
// Tests read one outcome at a time from the same reader, which is a record, the end or damage.
std::string record(std::int64_t time, std::string_view message, std::uint32_t claimed = 0xFFFFFFFF) {
  std::string r(12, '\0');
  const std::uint64_t t = static_cast<std::uint64_t>(time);
  for (int i = 0; i < 8; ++i) r[i] = static_cast<char>(t >> (8 * i));
  const std::uint32_t n = claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(message.size()) : claimed;
  for (int i = 0; i < 4; ++i) r[8 + i] = static_cast<char>(n >> (8 * i));
  return r + std::string(message);
}

// Serves the bytes in reads of at most `chunk` bytes, as a file might.
struct Memory {
  std::string bytes;
  std::size_t at = 0;
  std::size_t chunk = 5000;
  bool fail_at_end = false;
  // The callback keeps a pointer to this object, so the object must stay alive and in place as
  // long as the reader is used. The total size is handed over at the same time and does not follow
  // later changes to the bytes.
  RecordingReader reader() {
    return make_recording_reader(
        [this](void* out, std::size_t n) -> Result<std::size_t> {
          // The error comes only after every byte has been served, so complete records before it
          // can still be read.
          if (at == bytes.size() && fail_at_end) return make_error("disk error");
          // At the end this gives 0, which is how the source reports that nothing is left.
          const std::size_t take = std::min({n, chunk, bytes.size() - at});
          std::memcpy(out, bytes.data() + at, take);
          at += take;
          return take;
        },
        bytes.size());
  }
};

TEST(RecordingReader, ReadsRecordsUpToTheEnd) {
  const std::string big(20000, 'x');  // crosses the 8 KiB buffer twice
  Memory m{record(0, "\x01screen") + record(1500, big) + record(40, "\x02")};
  RecordingReader r = m.reader();
  auto a = read_recording_record(r);
  ASSERT_TRUE(std::holds_alternative<RecordingRecord>(a));
  EXPECT_EQ(std::get<RecordingRecord>(a).time_ms, 0);
  EXPECT_EQ(std::get<RecordingRecord>(a).message, "\x01screen");
  auto b = read_recording_record(r);
  ASSERT_TRUE(std::holds_alternative<RecordingRecord>(b));
  EXPECT_EQ(std::get<RecordingRecord>(b).time_ms, 1500);
  EXPECT_EQ(std::get<RecordingRecord>(b).message, big);
  auto c = read_recording_record(r);
  ASSERT_TRUE(std::holds_alternative<RecordingRecord>(c));
  EXPECT_EQ(std::get<RecordingRecord>(c).message, "\x02");
  EXPECT_TRUE(std::holds_alternative<RecordingEnd>(read_recording_record(r)));
  // Asking again after the end gives the end again.
  EXPECT_TRUE(std::holds_alternative<RecordingEnd>(read_recording_record(r)));
}

TEST(RecordingReader, DamageStopsAtTheRecord) {
  // The valid length range is 1 to 33554432 (32 MiB): zero and 33554433 are refused for the number
  // alone, while 33554432 passes that check and fails because the file has no such bytes left.
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {record(0, "\x01") + record(5, "ab").substr(0, 7), "nepričakovan konec datoteke"},   // head cut
      {record(0, "\x01") + record(5, "abcdef").substr(0, 15), "zapis je daljši od datoteke"},  // message cut
      {record(0, "\x01") + record(-1, "\x02"), "neveljaven zapis"},
      {record(0, "\x01") + record(5, "", 0), "neveljaven zapis"},
      {record(0, "\x01") + record(5, "", 33554433), "neveljaven zapis"},
      {record(0, "\x01") + record(5, "", 33554432), "zapis je daljši od datoteke"},  // allowed size, not in the file
      {record(0, "\x01") + record(5, "", 0x7FFFFFFF), "neveljaven zapis"},
  };
  for (const Case& c : cases) {
    Memory m{c.bytes};
    RecordingReader r = m.reader();
    // Each row starts with a good record, so damage further on must not spoil the one before it.
    ASSERT_TRUE(std::holds_alternative<RecordingRecord>(read_recording_record(r)));
    const RecordingOutcome o = read_recording_record(r);
    ASSERT_TRUE(std::holds_alternative<RecordingDamage>(o)) << c.text;
    EXPECT_NE(std::get<RecordingDamage>(o).text.find(c.text), std::string::npos) << std::get<RecordingDamage>(o).text;
  }
}

TEST(RecordingReader, ReadFailureIsDamageWithTheSystemText) {
  // One stray byte begins a second head, so the reader needs 11 more and meets the error instead
  // of a plain end of file.
  Memory m{record(0, "\x01") + "\x05"};
  m.fail_at_end = true;
  RecordingReader r = m.reader();
  ASSERT_TRUE(std::holds_alternative<RecordingRecord>(read_recording_record(r)));
  const RecordingOutcome o = read_recording_record(r);
  ASSERT_TRUE(std::holds_alternative<RecordingDamage>(o));
  EXPECT_EQ(std::get<RecordingDamage>(o).text, "Posnetka ni mogoče prebrati: disk error");
}

TEST(RecordingReader, RestartReadsFromTheFirstRecordAgain) {
  Memory m{record(0, "\x01one") + record(10, "\x02two")};
  RecordingReader r = m.reader();
  (void)read_recording_record(r);
  // The source's position belongs to the caller and has already moved past the first record, so it
  // must be set back before reading resumes.
  m.at = 0;
  restart_recording_reader(r, m.bytes.size());
  const RecordingOutcome o = read_recording_record(r);
  ASSERT_TRUE(std::holds_alternative<RecordingRecord>(o));
  EXPECT_EQ(std::get<RecordingRecord>(o).message, "\x01one");
}

}  // namespace
}  // namespace vv::session
