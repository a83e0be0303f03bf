/*
 * Joins numbered data-channel chunks back into one message, and builds such chunks. One message is
 * in progress at a time: index 0 starts it and throws away an unfinished one, and each later chunk
 * must repeat the id, count and total and bring the next index. A failed check ends the message in
 * progress, so after a lost chunk the rest of its message is refused until another index 0 comes.
 */
#include "p2p/chunk_reassembly.h"

namespace vv::p2p {
namespace {

std::uint32_t u32le(std::string_view m, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(m[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(m[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(m[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(m[at + 3])) << 24;
}

std::uint16_t u16le(std::string_view m, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(m[at]) | static_cast<std::uint8_t>(m[at + 1]) << 8);
}

// Only the flag goes: the bytes stay in the buffer until the next index 0 swaps in a fresh one or
// reset_reassembly frees them.
void abandon(ReassemblyState& s) { s.in_progress = false; }

}  // namespace

std::optional<ChunkHeader> decode_chunk(std::string_view m) {
  if (m.size() < chunk_header_length || static_cast<std::uint8_t>(m[0]) != 0xF3) return std::nullopt;
  return ChunkHeader{u32le(m, 1), u16le(m, 5), u16le(m, 7), static_cast<std::int32_t>(u32le(m, 9)),
                     m.substr(chunk_header_length)};
}

std::optional<std::string> reassemble_chunk(ReassemblyState& s, std::string_view m) {
  const auto h = decode_chunk(m);
  if (!h || h->piece.empty()) {
    abandon(s);
    return std::nullopt;
  }
  const std::uint32_t id = h->message_id;
  const std::uint16_t index = h->index;
  const std::uint16_t count = h->count;
  const std::int32_t total = h->total_length;
  // Checked before anything is reserved, so a header cannot ask for more than 8 MiB. The count
  // must be the total divided by the piece length, rounded up: 40000 bytes give (40000 + 16383) /
  // 16384 = 3.
  if (total <= 0 || static_cast<std::uint64_t>(total) > max_chunked_message || count < 1 || count > max_chunk_count ||
      index >= count ||
      count != (static_cast<std::uint64_t>(total) + chunk_piece_length - 1) / chunk_piece_length) {
    abandon(s);
    return std::nullopt;
  }
  if (index == 0) {
    std::string fresh;
    fresh.reserve(static_cast<std::size_t>(total));
    s.buffer.swap(fresh);
    s.total = static_cast<std::uint64_t>(total);
    s.id = id;
    s.count = count;
    s.received = 0;
    s.in_progress = true;
  } else if (!s.in_progress || id != s.id || count != s.count || static_cast<std::uint64_t>(total) != s.total ||
             index != s.received) {
    abandon(s);
    return std::nullopt;
  }
  // A piece never grows the buffer past the announced total.
  const std::string_view piece = h->piece;
  if (s.buffer.size() + piece.size() > s.total) {
    abandon(s);
    return std::nullopt;
  }
  s.buffer.append(piece);
  s.received += 1;
  if (s.received != s.count) return std::nullopt;
  s.in_progress = false;
  // Single piece lengths are not checked, so all chunks can be in and the message still short; it
  // is dropped here.
  if (s.buffer.size() != s.total) return std::nullopt;
  std::string done;
  done.swap(s.buffer);
  return done;
}

void reset_reassembly(ReassemblyState& s) {
  std::string().swap(s.buffer);  // assignment would keep the old capacity
  s.total = 0;
  s.id = 0;
  s.count = 0;
  s.received = 0;
  s.in_progress = false;
}

std::string encode_chunk(std::uint32_t id, std::uint16_t index, std::uint16_t count, std::int32_t total,
                         std::string_view piece) {
  std::string c(chunk_header_length, '\0');
  c[0] = static_cast<char>(0xF3);
  const auto t = static_cast<std::uint32_t>(total);
  for (int i = 0; i < 4; ++i) c[1 + i] = static_cast<char>(id >> (8 * i));
  c[5] = static_cast<char>(index);
  c[6] = static_cast<char>(index >> 8);
  c[7] = static_cast<char>(count);
  c[8] = static_cast<char>(count >> 8);
  for (int i = 0; i < 4; ++i) c[9 + i] = static_cast<char>(t >> (8 * i));
  c.append(piece);
  return c;
}

}  // namespace vv::p2p
