#pragma once
// The rules of a session's outgoing queue, apart from its lock and flags:
// acknowledgements and pointer moves are newest-wins slots, everything else
// keeps its order; the dry-run filter decides which input stays local. Pure.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "session/session_messages.h"

namespace vv::session {

struct OutgoingQueue {
  std::deque<MessageBytes> fifo;
  std::optional<MessageBytes> pending_move;  // one 0x81, replaced by a newer move
  std::optional<MessageBytes> pending_ack;   // one 0x88, replaced by a newer acknowledgement
};

// True when a dry run keeps the message from the agent: input, text, chat,
// drawing and terminal messages, and actions other than key frame, monitor,
// quality and frame rate. Empty messages and pointer moves always pass.
bool dry_run_holds_back(std::string_view message);

// "input frame [135, 1, 0]": the event line of a message held back.
std::string input_frame_line(std::string_view message);

// An acknowledgement goes to its slot, anything else to the end of the FIFO.
void queue_push(OutgoingQueue& q, MessageBytes message);
// The pointer-move slot, written directly by the window's input handling.
void queue_set_move(OutgoingQueue& q, MessageBytes move);
// The next message to send: the acknowledgement, else the oldest FIFO entry,
// else the pointer move.
std::optional<MessageBytes> queue_take(OutgoingQueue& q);
void queue_clear(OutgoingQueue& q);
bool queue_empty(const OutgoingQueue& q);

}  // namespace vv::session
