#include "update/offer.h"

#include "base/utf.h"
#include "sha256/sha256.h"
#include "update/version.h"

namespace vv::update {

Offer read_offer(const nlohmann::json& reply) {
  nlohmann::json package = nlohmann::json::object();
  if (reply.is_object()) {
    if (const auto it = reply.find("package"); it != reply.end()) package = *it;
  }
  Offer offer;
  offer.version = sha256::record_text(package, "version");
  offer.newer = !offer.version.empty() && is_newer(offer.version);
  offer.size_bytes = sha256::record_size(package).value_or(0);
  offer.release_notes = trim_blanks(sha256::record_text(package, "releaseNotes"));
  return offer;
}

}  // namespace vv::update
