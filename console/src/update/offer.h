#pragma once
// What the server offers in a reply of the update check, read into a plain
// record; the shell builds the offer dialog and the job from it.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vv::update {

struct Offer {
  std::string version;        // empty when the reply names none
  bool newer = false;         // newer than the running program
  std::uint64_t size_bytes = 0;
  std::string release_notes;  // blanks trimmed at both ends
};

// The reply's "package" record; anything missing or of another type reads as empty.
Offer read_offer(const nlohmann::json& reply);

}  // namespace vv::update
