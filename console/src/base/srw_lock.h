#pragma once
// A slim reader/writer lock taken exclusively, usable with std::lock_guard.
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
};

}  // namespace vv
