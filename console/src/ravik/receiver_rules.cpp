#include "ravik/receiver_rules.h"

namespace vv::ravik {
namespace {

bool space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

bool status_resets(const nlohmann::json* reply, std::uint16_t failed_status) {
  if (!reply) return failed_status == 401 || failed_status == 403;
  if (!reply->is_object()) return true;
  auto server = reply->find("server");
  return server == reply->end() || !server->is_string();
}

PipeStep pipe_step(std::string_view m) {
  if (m.size() != 5 || m.back() != '\n') return {RunStateValue::Stopped, false};
  if (m == "BUSY\n") return {RunStateValue::Busy, false};
  if (m == "FAIL\n") return {RunStateValue::Failed, false};
  return {RunStateValue::Ready, true};
}

CardTexts card_texts(const CardFacts& f) {
  if (f.receiver_held) {
    switch (f.state) {
      case RunStateValue::Starting: return {"Zaganjam …", ""};
      case RunStateValue::Ready:
        return {"Pripravljen",
                "Na iPhonu odpri Zrcaljenje zaslona in izberi »VelostranVuvi Ravik«. Na tem računalniku se odpre "
                "telefon s kodo."};
      case RunStateValue::Busy: return {"Drug Ravik že teče", "Zapri ga in poskusi znova."};
      case RunStateValue::Failed:
      case RunStateValue::Stopped: return {"Ravik je ustavljen", "Zaženi ga znova."};
    }
  }
  if (f.start_in_progress) return {"Zaganjam …", ""};
  if (!f.last_error.empty()) return {"Ravik ni zagnan", f.last_error};
  if (!f.package_known) return {"Ravik ni na voljo", "Strežnik ne ponuja paketa sprejemnika."};
  return {"Ravik ni zagnan", "Zaženi ga za ta računalnik."};
}

bool start_button_shown(const CardFacts& f) {
  if (!f.package_known || f.start_in_progress) return false;
  return !f.receiver_held || f.state == RunStateValue::Busy || f.state == RunStateValue::Failed ||
         f.state == RunStateValue::Stopped;
}

std::string version_name(std::string_view sha256) { return std::string(sha256.substr(0, 16)); }

bool marker_matches(std::string_view text, std::string_view sha256) {
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return !sha256.empty() && text == sha256;
}

}  // namespace vv::ravik
