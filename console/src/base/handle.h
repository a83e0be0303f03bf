#pragma once
// A Windows handle owned by value and closed when it goes away; move-only.
// Both null and INVALID_HANDLE_VALUE mean "no handle".
namespace vv {

class OwnedHandle {
 public:
  using Raw = void*;  // HANDLE

  OwnedHandle() = default;
  explicit OwnedHandle(Raw h) : h_(h) {}
  ~OwnedHandle() { reset(); }
  OwnedHandle(OwnedHandle&& other) noexcept : h_(other.release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  Raw get() const { return h_; }
  bool valid() const;
  explicit operator bool() const { return valid(); }
  // Closes the handle held, then holds h.
  void reset(Raw h = nullptr);
  // Gives the handle up without closing it.
  Raw release() {
    Raw h = h_;
    h_ = nullptr;
    return h;
  }
  // For a call that writes a new handle: closes the one held and returns the place.
  Raw* put() {
    reset();
    return &h_;
  }

 private:
  Raw h_ = nullptr;
};

}  // namespace vv
