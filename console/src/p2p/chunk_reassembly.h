#pragma once
// Reassembly of the agent's data-channel chunks (kind 0xF3) into whole session
// messages. Pure: the peer thread feeds it each channel message while pictures
// come direct and hands the finished messages to the direct inbox.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vv::p2p {

constexpr std::size_t chunk_header_length = 13;
constexpr std::size_t chunk_piece_length = 16384;
constexpr std::uint64_t max_chunked_message = 8u * 1024 * 1024;
constexpr std::uint16_t max_chunk_count = 512;

// The 13-byte header of one chunk: kind 0xF3, message id, index, count and
// the whole message's length (all little-endian), then the piece.
struct ChunkHeader {
  std::uint32_t message_id = 0;
  std::uint16_t index = 0;
  std::uint16_t count = 0;
  std::int32_t total_length = 0;
  std::string_view piece;  // into the chunk read
};

// None when the message is not a chunk or ends inside the header.
std::optional<ChunkHeader> decode_chunk(std::string_view m);

struct ReassemblyState {
  std::string buffer;
  std::uint64_t total = 0;
  std::uint32_t id = 0;
  std::uint16_t count = 0;
  std::uint16_t received = 0;
  bool in_progress = false;
};

// One channel message in; a finished session message out when this chunk
// completed one. Anything malformed or out of order ends the message in progress.
std::optional<std::string> reassemble_chunk(ReassemblyState& state, std::string_view chunk);

// Back to the initial state, the buffer released.
void reset_reassembly(ReassemblyState& state);

// The chunks the agent sends for one message (for tests and the benchmark's peer).
std::string encode_chunk(std::uint32_t id, std::uint16_t index, std::uint16_t count, std::int32_t total,
                         std::string_view piece);

}  // namespace vv::p2p
