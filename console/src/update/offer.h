#pragma once
// What the server offers in a reply of the update check, read into a plain
// record; the shell builds the offer dialog and the job from it.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv::update {

struct Offer {
  std::string version;        // empty when the reply names none
  bool newer = false;         // newer than the running program
  std::uint64_t size_bytes = 0;
  std::string release_notes;  // white space trimmed at both ends
};

// The reply's "package" record; anything missing or of another type reads as empty.
Offer read_offer(const nlohmann::json& reply);

// The package a check reply asks the console to download and stage.
struct PackageToFetch {
  std::string id;       // 36 hexadecimal digits and hyphens: it goes into the download path
  std::string version;  // valid and newer than the running program
  std::uint64_t size = 0;
  nlohmann::json record;  // the whole "package" record, for the signature check
};
// None when the reply offers no update; an error when its package record is not valid.
Result<std::optional<PackageToFetch>> read_check_reply(const nlohmann::json& reply);

}  // namespace vv::update
