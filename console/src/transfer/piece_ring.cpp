/*
 * Runs the ring on counters that only grow: one for pieces published and one per consumer for
 * pieces released, each taken modulo the slot count to find a buffer. One mutex guards the
 * counters, while the bytes are filled and read outside it. That works because a slot is not
 * handed out again until the slowest consumer has released it.
 */
#include "transfer/piece_ring.h"

#include <algorithm>

namespace vv::transfer {

// At least one slot and one consumer, so the modulo and slowest() have something to work on.
// sizes_ reads buffers_.size(), so buffers_ must stay declared first.
PieceRing::PieceRing(std::size_t slots, std::size_t slot_bytes, std::size_t consumers)
    : slot_bytes_(slot_bytes), buffers_(std::max<std::size_t>(slots, 1)), sizes_(buffers_.size(), 0),
      consumed_(std::max<std::size_t>(consumers, 1), 0) {}

std::uint64_t PieceRing::slowest() const { return *std::min_element(consumed_.begin(), consumed_.end()); }

char* PieceRing::acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  // With 4 slots, 6 published and the slowest at 2, slot 6 % 4 = 2 still holds piece 2, so the
  // producer waits.
  while (!stopped_ && produced_ - slowest() >= buffers_.size()) {
    ++producer_waiting_;
    space_.wait(lock);
    --producer_waiting_;
  }
  if (stopped_) return nullptr;
  std::string& b = buffers_[produced_ % buffers_.size()];
  // Each buffer is made when first used: a short stream takes only what it needs.
  if (b.size() != slot_bytes_) b.resize(slot_bytes_);
  return b.data();
}

void PieceRing::publish(std::size_t n) {
  std::lock_guard<std::mutex> lock(mu_);
  sizes_[produced_ % buffers_.size()] = std::min(n, slot_bytes_);
  ++produced_;
  if (consumers_waiting_) data_.notify_all();
}

void PieceRing::close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
  }
  data_.notify_all();
}

std::optional<std::string_view> PieceRing::next(std::size_t k) {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stopped_ && !closed_ && consumed_[k] == produced_) {
    ++consumers_waiting_;
    data_.wait(lock);
    --consumers_waiting_;
  }
  // After close() the pieces left are still handed out; after stop() they are not.
  if (stopped_ || consumed_[k] == produced_) return std::nullopt;
  const std::size_t slot = consumed_[k] % buffers_.size();
  return std::string_view(buffers_[slot].data(), sizes_[slot]);
}

void PieceRing::release(std::size_t k) {
  std::lock_guard<std::mutex> lock(mu_);
  ++consumed_[k];
  if (producer_waiting_) space_.notify_one();
}

void PieceRing::stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopped_ = true;
  }
  space_.notify_all();
  data_.notify_all();
}

}  // namespace vv::transfer
