#include "session/outgoing_queue.h"

namespace vv::session {

bool dry_run_holds_back(std::string_view m) {
  if (m.empty()) return false;
  switch (static_cast<std::uint8_t>(m[0])) {
    case 0x87:
      if (m.size() >= 2) {
        const auto code = static_cast<std::uint8_t>(m[1]);
        if (code == 3 || code == 4 || code == 5 || code == 7) return false;
      }
      return true;
    case 0x82: case 0x83: case 0x84: case 0x85: case 0x86:
    case 0x8B: case 0x8C: case 0x92: case 0x93: case 0x94:
      return true;
    default:
      return false;
  }
}

std::string input_frame_line(std::string_view m) {
  std::string line = "input frame [";
  line.reserve(line.size() + m.size() * 5 + 1);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) line += ", ";
    line += std::to_string(static_cast<std::uint8_t>(m[i]));
  }
  line += ']';
  return line;
}

void queue_push(OutgoingQueue& q, MessageBytes m) {
  if (!m.empty() && static_cast<std::uint8_t>(m[0]) == kind_byte(SessionMessageKind::FrameAck)) {
    q.pending_ack = std::move(m);
    return;
  }
  q.fifo.push_back(std::move(m));
}

void queue_set_move(OutgoingQueue& q, MessageBytes move) { q.pending_move = std::move(move); }

std::optional<MessageBytes> queue_take(OutgoingQueue& q) {
  std::optional<MessageBytes> out;
  if (q.pending_ack) {
    out = std::move(q.pending_ack);
    q.pending_ack.reset();
  } else if (!q.fifo.empty()) {
    out = std::move(q.fifo.front());
    q.fifo.pop_front();
  } else if (q.pending_move) {
    out = std::move(q.pending_move);
    q.pending_move.reset();
  }
  return out;
}

void queue_clear(OutgoingQueue& q) {
  q.fifo.clear();
  q.pending_move.reset();
  q.pending_ack.reset();
}

bool queue_empty(const OutgoingQueue& q) { return q.fifo.empty() && !q.pending_move && !q.pending_ack; }

}  // namespace vv::session
