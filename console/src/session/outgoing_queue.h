#pragma once
// The rules of a session's outgoing queue, apart from its lock and flags:
// acknowledgements and pointer moves are newest-wins slots, everything else
// keeps its order; the dry-run filter decides which input stays local. Pure.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "session/session_messages.h"

namespace vv::session {

// A relay that stops taking data never drops the connection by itself, so the
// FIFO is bounded here: without it voice and clipboard pictures would pile up
// for as long as the agent does not read.
inline constexpr std::size_t outgoing_byte_limit = std::size_t{64} << 20;
// One second of 40-ms voice blocks: older speech is of no use to the customer.
inline constexpr std::size_t outgoing_voice_limit = 25;

struct OutgoingQueue {
  std::deque<MessageBytes> fifo;
  std::optional<MessageBytes> pending_move;  // one 0x81, replaced by a newer move
  std::optional<MessageBytes> pending_ack;   // one 0x88, replaced by a newer acknowledgement
  std::size_t fifo_bytes = 0;   // the sizes of the FIFO's messages
  std::size_t fifo_voice = 0;   // the voice messages among them
  bool refusing = false;        // a message was refused since the FIFO last emptied
};

// Shown once a stalled relay makes the queue refuse messages.
inline constexpr std::string_view outgoing_full_notice =
    "Povezava z računalnikom zastaja: kar pošljete, se zavrže, dokler se ne sprosti.";

enum class PushOutcome : std::uint8_t {
  Queued,
  VoiceDropped,   // voice behind by a second already
  Refused,        // the FIFO is full
  FirstRefused,   // the first refusal since the FIFO last emptied
};

// True when a dry run keeps the message from the agent: input, text, chat,
// drawing and terminal messages, and actions other than key frame, monitor,
// quality and frame rate. Empty messages and pointer moves always pass.
bool dry_run_holds_back(std::string_view message);

// "input frame [135, 1, 0]": the event line of a message held back.
std::string input_frame_line(std::string_view message);

// An acknowledgement goes to its slot, anything else to the end of the FIFO
// while the FIFO is within its limits; a refused message is freed.
PushOutcome queue_push(OutgoingQueue& q, MessageBytes message);
// The pointer-move slot, written directly by the window's input handling.
void queue_set_move(OutgoingQueue& q, MessageBytes move);
// The next message to send: the acknowledgement, else the oldest FIFO entry,
// else the pointer move.
std::optional<MessageBytes> queue_take(OutgoingQueue& q);
void queue_clear(OutgoingQueue& q);
bool queue_empty(const OutgoingQueue& q);

}  // namespace vv::session
