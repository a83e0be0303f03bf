// The ring that lets the network, the hash and the disk work at once: every
// consumer sees every piece in order, the producer never gets more than the
// ring's slots ahead of the slowest consumer, and a stop frees every waiter.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "transfer/piece_ring.h"

namespace vv::transfer {
namespace {

TEST(PieceRing, EveryConsumerGetsEveryPieceInOrderAndTheProducerStaysWithinTheSlots) {
  PieceRing ring(3, 8, 2);
  std::atomic<std::uint64_t> consumed_slowest{0};
  std::string seen[2];
  std::atomic<std::uint64_t> done[2] = {0, 0};
  auto consume = [&](std::size_t k) {
    while (auto piece = ring.next(k)) {
      seen[k] += *piece;
      if (k == 1) std::this_thread::sleep_for(std::chrono::microseconds(200));  // the slow one
      ++done[k];
      consumed_slowest = std::min(done[0].load(), done[1].load());
      ring.release(k);
    }
  };
  std::thread a(consume, 0), b(consume, 1);
  std::string sent;
  std::uint64_t ahead_most = 0;
  for (int i = 0; i < 200; ++i) {
    char* slot = ring.acquire();
    ASSERT_NE(slot, nullptr);
    const std::string piece = std::to_string(i) + ";";
    piece.copy(slot, piece.size());
    ring.publish(piece.size());
    sent += piece;
    ahead_most = std::max<std::uint64_t>(ahead_most, static_cast<std::uint64_t>(i + 1) - consumed_slowest.load());
  }
  ring.close();
  a.join();
  b.join();
  EXPECT_EQ(seen[0], sent);
  EXPECT_EQ(seen[1], sent);
  EXPECT_LE(ahead_most, 3u);
}

TEST(PieceRing, AStopFreesAWaitingProducerAndEveryConsumer) {
  PieceRing ring(2, 4, 2);
  ASSERT_NE(ring.acquire(), nullptr);
  ring.publish(4);
  ASSERT_NE(ring.acquire(), nullptr);
  ring.publish(4);
  std::atomic<bool> producer_free{false}, consumer_free{false};
  std::thread producer([&] {
    EXPECT_EQ(ring.acquire(), nullptr);  // both slots held: waits until the stop
    producer_free = true;
  });
  std::thread consumer([&] {
    ASSERT_TRUE(ring.next(1).has_value());
    ring.release(1);
    ASSERT_TRUE(ring.next(1).has_value());
    ring.release(1);
    EXPECT_FALSE(ring.next(1).has_value());  // nothing more published: waits until the stop
    consumer_free = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(producer_free.load());
  EXPECT_FALSE(consumer_free.load());
  ring.stop();
  producer.join();
  consumer.join();
  EXPECT_TRUE(producer_free.load());
  EXPECT_TRUE(consumer_free.load());
  EXPECT_FALSE(ring.next(0).has_value());  // stopped: no piece is handed out any more
}

}  // namespace
}  // namespace vv::transfer
