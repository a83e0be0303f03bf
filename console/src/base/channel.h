/*
 * One mutex guards the deque; values are moved in at the back and out at the front, so they leave
 * in the order they were queued. send wakes one waiter in recv_for, while try_recv returns nothing
 * at once when the queue is empty. SharedChannel lets both ends hold the same channel and keep it
 * alive.
 */
#pragma once
// A small multi-producer channel: workers send results, the window takes them
// on its next frame without blocking.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace vv {

template <class T>
class Channel {
 public:
  void send(T value) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      items_.push_back(std::move(value));
    }
    cv_.notify_one();
  }

  std::optional<T> try_recv() {
    std::lock_guard<std::mutex> lock(mu_);
    if (items_.empty()) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    return v;
  }

  template <class Rep, class Period>
  std::optional<T> recv_for(std::chrono::duration<Rep, Period> wait) {
    std::unique_lock<std::mutex> lock(mu_);
    // The condition is tested again under the lock after each wakeup, so a spurious one, or an
    // item another receiver took first, does not end the wait early.
    if (!cv_.wait_for(lock, wait, [&] { return !items_.empty(); })) return std::nullopt;
    T v = std::move(items_.front());
    items_.pop_front();
    return v;
  }

  std::size_t size() const {
    std::lock_guard<std::mutex> lock(mu_);
    return items_.size();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<T> items_;
};

template <class T>
using SharedChannel = std::shared_ptr<Channel<T>>;

template <class T>
SharedChannel<T> make_channel() { return std::make_shared<Channel<T>>(); }

}  // namespace vv
