/*
 * Serves reads from a string held by a shared pointer, so the source and its copies keep the bytes
 * alive after the function returns.
 */
#pragma once
// A ZIP source over bytes in memory.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "update/zip_reader.h"

namespace vv::update {

inline zip::Source memory_source(std::string bytes) {
  auto data = std::make_shared<std::string>(std::move(bytes));
  zip::Source s;
  s.size = data->size();
  s.read_at = [data](std::uint64_t offset, void* buf, std::size_t n) -> Result<std::size_t> {
    // Reading at or past the end gives 0 bytes, and the check keeps the subtraction below from
    // wrapping.
    if (offset >= data->size()) return std::size_t{0};
    const std::size_t take = std::min<std::size_t>(n, data->size() - offset);
    std::memcpy(buf, data->data() + offset, take);
    return take;
  };
  return s;
}

}  // namespace vv::update
