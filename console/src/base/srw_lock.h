#pragma once
// A slim reader/writer lock taken exclusively, usable with std::lock_guard,
// and a condition variable that waits on it. Both wait in the process (Wine
// backs them with futexes); std::mutex and std::condition_variable of this
// toolchain wait on kernel objects, a round trip to the wineserver under Wine.
// The header stays free of <windows.h> so pure code can hold one.
namespace vv {

class SrwLock {
 public:
  SrwLock() = default;
  SrwLock(const SrwLock&) = delete;
  SrwLock& operator=(const SrwLock&) = delete;

  void lock() noexcept;
  void unlock() noexcept;
  bool try_lock() noexcept;

 private:
  void* state_ = nullptr;  // the SRWLOCK itself: one pointer, zero when free
  friend class SrwCondition;
};

class SrwCondition {
 public:
  SrwCondition() = default;
  SrwCondition(const SrwCondition&) = delete;
  SrwCondition& operator=(const SrwCondition&) = delete;

  // The caller holds the lock; it is held again on return (wakes may be spurious).
  void wait(SrwLock& lock) noexcept;
  template <class Ready>
  void wait(SrwLock& lock, Ready ready) {
    while (!ready()) wait(lock);
  }
  void notify_one() noexcept;
  void notify_all() noexcept;

 private:
  void* state_ = nullptr;  // the CONDITION_VARIABLE itself
};

}  // namespace vv
