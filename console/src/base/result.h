#pragma once
// The program's one result type: a value or an error carrying the user-facing
// Slovenian text, the server's error code and the HTTP status.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vv {

struct Error {
  std::string message;              // shown to the technician as it stands
  std::optional<std::string> code;  // the server's "code" when it sent one
  std::uint16_t status = 0;         // HTTP status; 0 when no reply arrived
  std::uint32_t sys_code = 0;       // HRESULT or Win32 code of a failed system call
};

inline Error make_error(std::string message) { return Error{std::move(message), std::nullopt, 0, 0}; }
inline Error make_sys_error(std::uint32_t sys_code, std::string message) {
  return Error{std::move(message), std::nullopt, 0, sys_code};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  // addressof: a COM pointer's operator& releases what it holds.
  T* operator->() { return std::addressof(std::get<0>(v_)); }
  const T* operator->() const { return std::addressof(std::get<0>(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

  T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : e_(std::move(error)) {}

  bool ok() const { return !e_.has_value(); }
  explicit operator bool() const { return ok(); }
  const Error& error() const& { return *e_; }
  Error&& error() && { return std::move(*e_); }

 private:
  std::optional<Error> e_;
};

using Status = Result<void>;

}  // namespace vv
