/*
 * Orders a session's outgoing messages and bounds what may wait. queue_push sorts each message
 * into the acknowledgement slot or the FIFO, queue_set_move fills the move slot, and queue_take
 * empties them in order of urgency. The byte and voice counters must change together with the
 * FIFO, because the limits are judged by them alone. The functions take no lock, so the caller
 * must keep calls on one queue from overlapping.
 */
#include "session/outgoing_queue.h"

namespace vv::session {

bool dry_run_holds_back(std::string_view m) {
  if (m.empty()) return false;
  switch (static_cast<std::uint8_t>(m[0])) {
    case 0x87:
      // An action message without its code byte is held back.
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
  // A byte takes at most three digits and a separator of two, hence five each, plus the closing
  // bracket.
  line.reserve(line.size() + m.size() * 5 + 1);
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i) line += ", ";
    line += std::to_string(static_cast<std::uint8_t>(m[i]));
  }
  line += ']';
  return line;
}

namespace {
bool is_voice(std::string_view m) {
  return !m.empty() && static_cast<std::uint8_t>(m[0]) == kind_byte(SessionMessageKind::Voice);
}
}  // namespace

PushOutcome queue_push(OutgoingQueue& q, MessageBytes m) {
  if (!m.empty() && static_cast<std::uint8_t>(m[0]) == kind_byte(SessionMessageKind::FrameAck)) {
    // An acknowledgement skips both limits, so it gets through even when the FIFO is full.
    q.pending_ack = std::move(m);
    return PushOutcome::Queued;
  }
  const bool voice = is_voice(m);
  if (voice && q.fifo_voice >= outgoing_voice_limit) return PushOutcome::VoiceDropped;
  // Written as a subtraction so that the sum cannot overflow; fifo_bytes never exceeds the limit,
  // so it cannot wrap either.
  if (m.size() > outgoing_byte_limit - q.fifo_bytes) {
    const bool first = !q.refusing;
    // Stays set until the FIFO runs empty, so one stall reports FirstRefused once even if smaller
    // messages fit in between.
    q.refusing = true;
    return first ? PushOutcome::FirstRefused : PushOutcome::Refused;
  }
  q.fifo_bytes += m.size();
  if (voice) ++q.fifo_voice;
  q.fifo.push_back(std::move(m));
  return PushOutcome::Queued;
}

void queue_set_move(OutgoingQueue& q, MessageBytes move) { q.pending_move = std::move(move); }

std::optional<MessageBytes> queue_take(OutgoingQueue& q) {
  std::optional<MessageBytes> out;
  if (q.pending_ack) {
    out = std::move(q.pending_ack);
    // A moved-from optional still holds a value; without the reset an empty acknowledgement would
    // be sent next.
    q.pending_ack.reset();
  } else if (!q.fifo.empty()) {
    out = std::move(q.fifo.front());
    q.fifo.pop_front();
    // The size is read from out, because the entry has already left the FIFO.
    q.fifo_bytes -= out->size();
    if (is_voice(*out)) --q.fifo_voice;
    if (q.fifo.empty()) q.refusing = false;
  } else if (q.pending_move) {
    out = std::move(q.pending_move);
    q.pending_move.reset();
  }
  return out;
}

void queue_clear(OutgoingQueue& q) {
  q.fifo.clear();
  q.fifo_bytes = 0;
  q.fifo_voice = 0;
  q.refusing = false;
  q.pending_move.reset();
  q.pending_ack.reset();
}

bool queue_empty(const OutgoingQueue& q) { return q.fifo.empty() && !q.pending_move && !q.pending_ack; }

}  // namespace vv::session
