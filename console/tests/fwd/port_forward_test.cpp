/*
 * Drives local port forwards over real loopback sockets and checks the frames they hand to a
 * recording sink. A client connection yields an open frame (0x8E), its bytes travel in data frames
 * (0x8F), and its end gives a close frame (0x90). The tests play the agent by calling
 * apply_remote_data and apply_remote_close on the shared table. Frames arrive from other threads,
 * so a test waits for a frame count before it looks at them.
 */
#include "fwd/port_forward.h"

#include <gtest/gtest.h>
#include <ws2tcpip.h>

#include <chrono>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lan/tunnel_frame.h"

namespace vv::fwd {
namespace {

using namespace std::chrono_literals;

// Records every frame; in echo mode the agent's side answers each data frame
// with the same bytes, as a device that echoes would.
struct RecordingSink final : MessageSink {
  // Guards frames. The full flag is atomic instead, because congested() reads it without this
  // lock.
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> frames;
  // Null means no echo. It has to be set before a forward starts, since send() reads it without
  // the lock.
  std::shared_ptr<ForwardTable> echo_table;
  std::atomic<bool> full{false};

  bool congested() const override { return full.load(); }

  void send(std::string message) override {
    // The cast is needed where char is signed: there the byte 0x8F would be negative and never
    // equal the constant.
    if (echo_table && !message.empty() && static_cast<std::uint8_t>(message[0]) == 0x8F) {
      const auto f = lan::decode_tunnel_frame(message);
      // Done before the lock is taken, so that writing the echo does not hold up a test that is
      // waiting on frames.
      apply_remote_data(*echo_table, *this, f->connection, f->payload);
    }
    std::lock_guard g(lock);
    frames.push_back(std::move(message));
    changed.notify_all();
  }
  // Counts frames of all kinds since the start, so frames that came before the call count too.
  // Returns false after ten seconds, which makes a missing frame a failure and not a hang.
  bool wait_for(std::size_t count) {
    std::unique_lock g(lock);
    return changed.wait_for(g, 10s, [&] { return frames.size() >= count; });
  }
  std::size_t count_of(std::uint8_t kind) {
    std::lock_guard g(lock);
    std::size_t n = 0;
    for (const auto& f : frames) n += !f.empty() && static_cast<std::uint8_t>(f[0]) == kind;
    return n;
  }
};

class Forward : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(net::ensure_winsock()); }
  // Also runs after the test that has already closed the table, so close_all must bear a second
  // call.
  void TearDown() override { close_all(*table); }

  // A successful connect only means that the system completed the handshake, not that the forward
  // has accepted it. Tests therefore wait for the open frame next.
  net::Socket connect_to(std::uint16_t port) {
    net::Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return s;
  }

  // Built anew for each test, so connection numbers start at 1 every time.
  std::shared_ptr<ForwardTable> table = std::make_shared<ForwardTable>();
  std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

TEST_F(Forward, TheFirstConnectionOfASessionIsOneAcrossItsForwardsAndItsOpenFrameNamesTheTarget) {
  // Port 0 lets the system pick a free port; the result carries the real one.
  auto first = start_port_forward(table, sink, 0, "10.0.0.9", 80);
  auto second = start_port_forward(table, sink, 0, "127.0.0.1", 3389);
  ASSERT_TRUE(first && second);
  EXPECT_NE(second->port, 0);
  EXPECT_EQ(second->text, "127.0.0.1:" + std::to_string(second->port));
  net::Socket a = connect_to(second->port);
  ASSERT_TRUE(sink->wait_for(1));
  // Kind, connection number 1 in four little-endian bytes, then port 3389 = 0x0D3D as 3D 0D, then
  // the host. The explicit length 7 keeps the zero bytes in the string.
  EXPECT_EQ(sink->frames[0], std::string("\x8E\x01\x00\x00\x00\x3D\x0D", 7) + "127.0.0.1");
  net::Socket b = connect_to(first->port);
  ASSERT_TRUE(sink->wait_for(2));
  // The other forward continues with number 2, because the numbering belongs to the table. Port 80
  // is 50 00.
  EXPECT_EQ(sink->frames[1], std::string("\x8E\x02\x00\x00\x00\x50\x00", 7) + "10.0.0.9");
}

TEST_F(Forward, APortInUseIsAnErrorAndStartsNothing) {
  auto first = start_port_forward(table, sink, 0, "h", 1);
  ASSERT_TRUE(first);
  auto again = start_port_forward(table, sink, first->port, "h", 1);
  EXPECT_FALSE(again);
  net::Socket a = connect_to(first->port);  // the first one still serves
  ASSERT_TRUE(sink->wait_for(1));
  EXPECT_EQ(sink->count_of(0x8E), 1u);
}

TEST_F(Forward, AMegabyteComesBackByteForByte) {
  sink->echo_table = table;
  auto bound = start_port_forward(table, sink, 0, "127.0.0.1", 7);
  ASSERT_TRUE(bound);
  net::Socket client = connect_to(bound->port);
  std::string data(1 << 20, '\0');
  // The product alone repeats every 256 bytes; mixing in i >> 9 makes distant blocks differ, so a
  // lost or swapped block shows.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 131) ^ (i >> 9));
  // Writing needs its own thread: the echo comes back meanwhile, and if nobody read it, full
  // buffers could stall both directions.
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < data.size()) {
      const int n = ::send(client.get(), data.data() + at, static_cast<int>(std::min<std::size_t>(data.size() - at, 60000)), 0);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  });
  std::string back;
  std::vector<char> buf(65536);
  while (back.size() < data.size()) {
    const int n = recv(client.get(), buf.data(), static_cast<int>(buf.size()), 0);
    if (n <= 0) break;
    back.append(buf.data(), static_cast<std::size_t>(n));
  }
  writer.join();
  // Compared inside EXPECT_TRUE so that a failure prints the received size, not two megabytes of
  // text.
  EXPECT_TRUE(back == data) << back.size();
  std::lock_guard g(sink->lock);
  for (const auto& f : sink->frames) {
    if (static_cast<std::uint8_t>(f[0]) == 0x8F) {
      // The 5 is the frame header: one kind byte and four bytes of connection number.
      EXPECT_LE(f.size(), 5 + lan::max_tunnel_payload);
    }
  }
}

TEST_F(Forward, ALocalCloseSendsOneCloseAndTheAgentsCloseIsNotAnswered) {
  auto bound = start_port_forward(table, sink, 0, "h", 1);
  ASSERT_TRUE(bound);
  {
    // The socket closes at the end of this block, which is the local close under test.
    net::Socket a = connect_to(bound->port);
    ASSERT_TRUE(sink->wait_for(1));
  }
  ASSERT_TRUE(sink->wait_for(2));
  EXPECT_EQ(sink->frames[1], std::string("\x90\x01\x00\x00\x00", 5));

  net::Socket b = connect_to(bound->port);
  ASSERT_TRUE(sink->wait_for(3));
  apply_remote_data(*table, *sink, 2, "");  // nothing to write
  apply_remote_data(*table, *sink, 99, "x");  // unknown: ignored
  std::this_thread::sleep_for(200ms);  // its relay waits in its read
  apply_remote_close(*table, 2);
  char c;
  EXPECT_EQ(recv(b.get(), &c, 1, 0), 0);  // shut down
  std::this_thread::sleep_for(200ms);
  // Its relay has ended too: what the program still writes reaches no frame.
  (void)::send(b.get(), "late", 4, 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(sink->count_of(0x8F), 0u);
  // The single close frame is the first connection's; the one the agent ended added none.
  EXPECT_EQ(sink->count_of(0x90), 1u);
  std::lock_guard g(table->lock);
  EXPECT_TRUE(table->sockets.empty());
}

TEST_F(Forward, ACongestedQueueHoldsTheRelayBack) {
  // Set before the client connects, so the very first data frame already meets a full queue.
  sink->full = true;
  auto bound = start_port_forward(table, sink, 0, "h", 1);
  ASSERT_TRUE(bound);
  net::Socket a = connect_to(bound->port);
  const std::string data(200000, 'd');
  ASSERT_EQ(::send(a.get(), data.data(), static_cast<int>(data.size()), 0), static_cast<int>(data.size()));
  // The open frame and one data frame.
  ASSERT_TRUE(sink->wait_for(2));
  std::this_thread::sleep_for(300ms);
  // One frame gets out before the relay holds back; the pause above gives a second one time to
  // show up.
  EXPECT_EQ(sink->count_of(0x8F), 1u);
  sink->full = false;
  auto carried = [&] {
    std::lock_guard g(sink->lock);
    std::size_t n = 0;
    for (const auto& f : sink->frames) n += static_cast<std::uint8_t>(f[0]) == 0x8F ? f.size() - 5 : 0;
    return n;
  };
  // Polls for up to 200 x 20 ms, about four seconds. The total must reach all 200000 bytes, so
  // holding back loses nothing.
  for (int i = 0; i < 200 && carried() < data.size(); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(carried(), data.size());
}

TEST_F(Forward, TheSessionsEndClosesListenersAndConnections) {
  auto bound = start_port_forward(table, sink, 0, "h", 1);
  ASSERT_TRUE(bound);
  net::Socket a = connect_to(bound->port);
  ASSERT_TRUE(sink->wait_for(1));
  close_all(*table);
  char c;
  EXPECT_EQ(recv(a.get(), &c, 1, 0), 0);
  std::this_thread::sleep_for(500ms);  // the listener closes at its thread's next poll
  net::Socket late(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(bound->port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_NE(connect(late.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A closed table stays closed: it takes no new forward.
  EXPECT_FALSE(start_port_forward(table, sink, 0, "h", 1));
}

}  // namespace
}  // namespace vv::fwd
