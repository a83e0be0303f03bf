/*
 * Reads an update reply in two ways. read_offer is lenient and fills what fields it can for
 * display; read_check_reply is strict and passes a package on only when version, id and size all
 * hold, since those values steer the download. Both compare the version with the running program.
 */
#include "update/offer.h"

#include "base/json_fields.h"
#include "base/utf.h"
#include "sha256/sha256.h"
#include "update/version.h"

namespace vv::update {
namespace {

// 36 characters, each a hexadecimal digit or a hyphen; it becomes part of a URL path.
bool id_valid(std::string_view id) {
  if (id.size() != 36) return false;
  for (char c : id) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    // No slash, dot or percent sign gets through, so the id cannot change the path it is put into.
    if (!hex && c != '-') return false;
  }
  return true;
}

}  // namespace

Offer read_offer(const nlohmann::json& reply) {
  nlohmann::json package = nlohmann::json::object();
  if (reply.is_object()) {
    if (const auto it = reply.find("package"); it != reply.end()) package = *it;
  }
  Offer offer;
  offer.version = json_field_text(package, "version");
  offer.newer = !offer.version.empty() && is_newer(offer.version);
  offer.size_bytes = sha256::record_size(package).value_or(0);
  // Unicode white space: notes of no-break or ideographic spaces alone add no paragraph.
  const std::string notes = json_field_text(package, "releaseNotes");
  offer.release_notes = std::string(trim_white_view(notes));
  return offer;
}

Result<std::optional<PackageToFetch>> read_check_reply(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::optional<PackageToFetch>();
  const auto available = reply.find("updateAvailable");
  // Only a JSON true counts as an offer; the text "true" or the number 1 means no update, not an
  // error.
  if (available == reply.end() || !available->is_boolean() || !available->get<bool>())
    return std::optional<PackageToFetch>();
  const auto found = reply.find("package");
  PackageToFetch p;
  p.record = found != reply.end() ? *found : nlohmann::json::object();
  p.id = json_field_text(p.record, "id");
  p.version = json_field_text(p.record, "version");
  p.size = sha256::record_size(p.record).value_or(0);
  // An unreadable size has become 0 above and fails the lower bound here.
  if (!is_valid_version(p.version) || !is_newer(p.version) || !id_valid(p.id) || p.size < 1 ||
      p.size > sha256::max_package_size)
    return make_error("package data not valid");
  return std::optional<PackageToFetch>(std::move(p));
}

}  // namespace vv::update
