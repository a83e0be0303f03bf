#pragma once
// The server settings of the settings page: the nine sections the card lists,
// the captions of their settings, the form one section's stored object opens
// as, and the body its confirmed form is saved with. Pure: no system headers.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::admin {

struct ServerSettingsSection {
  std::string_view key;
  std::string_view title;
  std::string_view description;
};

// The first six are ordinary, the last three advanced.
inline constexpr std::size_t ordinary_settings_sections = 6;
extern const std::array<ServerSettingsSection, 9> server_settings_sections;

// (setting key, caption), matched without regard to ASCII case.
extern const std::array<std::pair<std::string_view, std::string_view>, 55> server_setting_captions;

// The caption of a setting; the key itself when the table has none.
std::string_view server_setting_caption(std::string_view key);

// A key that holds a secret ("password" or "secret" in it, any case).
bool is_secret_setting(std::string_view key);

// One field per member in key order, "NotifyCustomerOnConnect" left out:
// booleans yes/no, numbers as JSON writes them, arrays joined by ", ",
// secrets as empty password fields, anything else as its text.
kit::Dialog server_settings_to_form(std::string_view title, const nlohmann::json& section);

// The body a confirmed form is saved with: the stored object with only the
// answers that differ from what the form showed written into it, so an
// untouched form saves the object as it came and an empty secret keeps its
// value. An error instead when an answer cannot be stored: text or a fraction
// where a whole number is stored, text where a fractional number is stored.
struct SectionBody {
  std::optional<nlohmann::json> body;
  std::string error;
};
SectionBody server_settings_body(const nlohmann::json& section, const std::vector<kit::DialogField>& shown,
                                 const std::vector<kit::DialogField>& answered);

}  // namespace vv::admin
