// Reassembly of data-channel chunks: order, duplicates, gaps, limits.
#include <gtest/gtest.h>

#include <vector>

#include "p2p/chunk_reassembly.h"

namespace vv::p2p {
namespace {

// Checks that messages cut into numbered chunks are rebuilt byte for byte, and that a break in
// order, a bad header or an out-of-range total yields no message. The helpers stand in for the
// sender: one makes a predictable body, the next cuts and encodes it, and the last passes the
// chunks through one ReassemblyState and collects what comes out. That state carries progress from
// call to call, so chunk order matters and each table case starts with a fresh one.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + 3);
  return s;
}

// The chunks the agent sends for a message of this many bytes.
std::vector<std::string> chunks_of(std::uint32_t id, const std::string& m) {
  // Rounds up so a partial last piece gets its own chunk: 40000 bytes give (40000 + 16383) / 16384
  // = 3. An empty message would give no chunks.
  const auto count = static_cast<std::uint16_t>((m.size() + chunk_piece_length - 1) / chunk_piece_length);
  std::vector<std::string> out;
  // substr clamps at the end of the message, so the last piece may be short: 40000 bytes leave
  // 40000 - 32768 = 7232 for the third.
  for (std::uint16_t i = 0; i < count; ++i)
    out.push_back(encode_chunk(id, i, count, static_cast<std::int32_t>(m.size()),
                               std::string_view(m).substr(i * chunk_piece_length, chunk_piece_length)));
  return out;
}

// Feeds chunks; returns the messages finished.
std::vector<std::string> feed(ReassemblyState& s, const std::vector<std::string>& chunks) {
  // An empty result covers both "more chunks needed" and "chunk rejected", so callers can tell
  // them apart only by the number of finished messages or the state.
  std::vector<std::string> done;
  for (const auto& c : chunks)
    if (auto m = reassemble_chunk(s, c)) done.push_back(std::move(*m));
  return done;
}

TEST(ChunkReassembly, TheHeaderReadsLittleEndianFieldsAndLeavesThePiece) {
  // One kind byte, a 4-byte id, a 2-byte index, a 2-byte count and a 4-byte total make the 13-byte
  // header; "zy" is the piece. The total decodes as -2, so decoding alone applies no range check.
  const std::string wire("\xF3\x01\x02\x03\x04\x02\x01\x03\x02\xFE\xFF\xFF\xFFzy", 15);
  const auto h = decode_chunk(wire);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->message_id, 0x04030201u);
  EXPECT_EQ(h->index, 0x0102);
  EXPECT_EQ(h->count, 0x0203);
  EXPECT_EQ(h->total_length, -2);
  EXPECT_EQ(h->piece, "zy");
  // The piece points into the input instead of copying it, so the input must outlive the decoded
  // header.
  EXPECT_EQ(h->piece.data(), wire.data() + chunk_header_length);
  // Round trip through the agent's encoding.
  const std::string encoded = encode_chunk(9, 2, 3, 40000, "abc");
  const auto e = decode_chunk(encoded);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message_id, 9u);
  EXPECT_EQ(e->index, 2);
  EXPECT_EQ(e->count, 3);
  EXPECT_EQ(e->total_length, 40000);
  EXPECT_EQ(e->piece, "abc");
  struct Case {
    const char* name;
    std::string m;
    bool ok;
  } cases[] = {
      {"header only", wire.substr(0, 13), true},
      {"one byte short", wire.substr(0, 12), false},
      {"empty", "", false},
      {"another kind", "\x09" + wire.substr(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_chunk(c.m).has_value(), c.ok) << c.name;
}

TEST(ChunkReassembly, WholeMessagesOfEveryShape) {
  struct Case {
    const char* name;
    std::size_t size;
    std::size_t chunks;
  } cases[] = {
      {"one byte", 1, 1},
      {"exactly one piece", 16384, 1},
      {"one byte over", 16385, 2},
      {"a picture", 100000, 7},
      {"8 MiB in 512 chunks", 8u * 1024 * 1024, 512},
  };
  for (const auto& c : cases) {
    ReassemblyState s;
    const std::string m = pattern(c.size);
    const auto chunks = chunks_of(42, m);
    ASSERT_EQ(chunks.size(), c.chunks) << c.name;
    // 16385 bytes leave a single byte for the second chunk, after its header.
    if (c.chunks == 2) {
      EXPECT_EQ(chunks[1].size(), chunk_header_length + 1) << c.name;
    }
    const auto done = feed(s, chunks);
    ASSERT_EQ(done.size(), 1u) << c.name;
    EXPECT_EQ(done[0], m) << c.name;
    EXPECT_FALSE(s.in_progress) << c.name;
  }
}

TEST(ChunkReassembly, DisorderAndBadHeadersLoseTheMessageInProgress) {
  const std::string m = pattern(40000);  // three chunks
  const auto c = chunks_of(7, m);
  const auto other = chunks_of(8, pattern(40000));
  // Id, index and piece are right; only the count is wrong, since 40000 bytes need 3 chunks, not
  // 4.
  const std::string bad_count = encode_chunk(7, 1, 4, 40000, std::string_view(m).substr(16384, 16384));
  struct Case {
    const char* name;
    std::vector<std::string> chunks;
    std::size_t finished;
  } cases[] = {
      {"in order", {c[0], c[1], c[2]}, 1},
      {"swapped", {c[0], c[2], c[1]}, 0},
      {"repeated chunk", {c[0], c[1], c[1], c[2]}, 0},
      {"gap", {c[0], c[2]}, 0},
      {"no first chunk", {c[1], c[2]}, 0},
      {"another id in between", {c[0], other[1], c[1], c[2]}, 0},
      {"count does not match total", {c[0], bad_count, c[2]}, 0},
      {"header only resets", {c[0], c[1], std::string(c[2]).substr(0, chunk_header_length), c[2]}, 0},
      {"restart with a new first chunk", {c[0], c[1], other[0], other[1], other[2]}, 1},
      {"not a chunk kind", {"\x09" + c[0].substr(1), c[1], c[2]}, 0},
  };
  for (const auto& k : cases) {
    ReassemblyState s;
    // A repeated chunk is not skipped: it drops the message, and later chunks cannot revive it
    // without a new first chunk.
    EXPECT_EQ(feed(s, k.chunks).size(), k.finished) << k.name;
  }
}

TEST(ChunkReassembly, TotalsOutsideTheLimitsAreRefused) {
  struct Case {
    const char* name;
    std::uint16_t count;
    std::int32_t total;
  } cases[] = {
      {"8 MiB + 1", 513, 8 * 1024 * 1024 + 1},
      {"8 MiB + 1 claiming 512", 512, 8 * 1024 * 1024 + 1},
      {"negative", 1, -5},
      {"zero", 1, 0},
      {"513 chunks", 513, 513 * 16384},
      {"count zero", 0, 10},
  };
  // Each case sends index 0, so order cannot be the reason for the refusal.
  for (const auto& c : cases) {
    ReassemblyState s;
    EXPECT_FALSE(reassemble_chunk(s, encode_chunk(1, 0, c.count, c.total, "x")).has_value()) << c.name;
    EXPECT_FALSE(s.in_progress) << c.name;
  }
}

TEST(ChunkReassembly, APieceLongerThanTheTotalNeverGrowsTheBuffer) {
  ReassemblyState s;
  EXPECT_FALSE(reassemble_chunk(s, encode_chunk(1, 0, 1, 10, pattern(5000))).has_value());
  // The bound is the announced total of 10, not the 5000 bytes that arrived.
  EXPECT_LE(s.buffer.size(), 10u);
  EXPECT_FALSE(s.in_progress);
  // A short message is discarded at its last chunk.
  EXPECT_FALSE(reassemble_chunk(s, encode_chunk(2, 0, 1, 10, "abc")).has_value());
  // The same state still completes a well-formed message after two failures.
  EXPECT_EQ(*reassemble_chunk(s, encode_chunk(3, 0, 1, 3, "abc")), "abc");
}

TEST(ChunkReassembly, ResetReleasesTheBuffer) {
  ReassemblyState s;
  (void)reassemble_chunk(s, encode_chunk(1, 0, 2, 20000, pattern(16384)));
  EXPECT_TRUE(s.in_progress);
  reset_reassembly(s);
  EXPECT_FALSE(s.in_progress);
  // Capacity is checked because clearing a string may keep its allocation.
  EXPECT_EQ(s.buffer.capacity() < 16384, true);
  // These 3616 bytes would have completed the 20000, but after the reset they have no first chunk
  // to follow.
  EXPECT_FALSE(reassemble_chunk(s, encode_chunk(1, 1, 2, 20000, pattern(3616))).has_value());
}

}  // namespace
}  // namespace vv::p2p
