#pragma once
// Pieces of a stream handed in order from one producer to a fixed number of
// consumers, each on its own thread, through a few reused buffers: reading,
// hashing and writing overlap instead of taking turns, and memory stays at
// slots x slot_bytes however long the stream.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv::transfer {

class PieceRing {
 public:
  PieceRing(std::size_t slots, std::size_t slot_bytes, std::size_t consumers);
  PieceRing(const PieceRing&) = delete;
  PieceRing& operator=(const PieceRing&) = delete;

  std::size_t slot_bytes() const { return slot_bytes_; }

  // Producer: the buffer of the next slot, waiting while every consumer still
  // holds the oldest piece; null once the ring is stopped.
  char* acquire();
  // Producer: the acquired slot now holds n bytes for the consumers.
  void publish(std::size_t n);
  // Producer: no piece follows; consumers end after the last one.
  void close();

  // Consumer k: its next piece in order; nothing at the end or once stopped.
  std::optional<std::string_view> next(std::size_t k);
  // Consumer k: done with the piece that next gave it.
  void release(std::size_t k);

  // Ends the stream for everybody (a failure): every wait returns at once.
  void stop();

 private:
  std::uint64_t slowest() const;

  std::mutex mu_;
  // Under Wine every wake is a round trip to the wineserver: a side is woken
  // only while it waits.
  std::condition_variable space_, data_;
  std::size_t producer_waiting_ = 0, consumers_waiting_ = 0;
  const std::size_t slot_bytes_;
  std::vector<std::string> buffers_;
  std::vector<std::size_t> sizes_;
  std::uint64_t produced_ = 0;
  std::vector<std::uint64_t> consumed_;
  bool closed_ = false;
  bool stopped_ = false;
};

}  // namespace vv::transfer
