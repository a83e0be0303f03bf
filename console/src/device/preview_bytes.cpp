/*
 * Takes the picture out of a JSON reply, testing shape, presence and length before the decoder
 * runs, so an unfit reply costs no decoding work.
 */
#include "device/preview_bytes.h"

#include "present/value_text.h"

namespace vv::device {

std::optional<std::vector<std::uint8_t>> thumbnail_bytes(const nlohmann::json& reply) {
  if (!reply.is_object()) return std::nullopt;
  const auto it = reply.find("jpegBase64");
  if (it == reply.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  if (text.empty() || text.size() > max_thumbnail_base64) return std::nullopt;
  return present::decode_base64(text);
}

}  // namespace vv::device
