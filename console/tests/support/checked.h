#pragma once
// The value of a result a test goes on with: a failed result stops the test
// with its message (an exception the test runner reports as a failure)
// instead of reading a value that is not there.
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/result.h"

namespace vv::testing_support {

template <class T>
T checked(Result<T> result, const char* what = "result") {
  if (!result) throw std::runtime_error(std::string(what) + " failed: " + result.error().message);
  return std::move(result).value();
}

template <class T>
T checked(std::optional<T> value, const char* what = "value") {
  if (!value) throw std::runtime_error(std::string(what) + " is missing");
  return std::move(*value);
}

}  // namespace vv::testing_support
