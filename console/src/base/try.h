#pragma once
// Passing a failure up: the calling function returns the error as it stands.
#include <utility>

#include "base/result.h"

// Returns the error of a Result or Status from the calling function.
#define VV_TRY(...)                                                                  \
  do {                                                                               \
    if (auto vv_try_result_ = (__VA_ARGS__); !vv_try_result_)                        \
      return std::move(vv_try_result_).error();                                      \
  } while (false)

// Declares `name` as the Result of the expression and returns its error from the
// calling function; after it `*name` is the value.
#define VV_TRY_LET(name, ...)  \
  auto name = (__VA_ARGS__);   \
  if (!name) return std::move(name).error()
