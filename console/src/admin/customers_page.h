#pragma once
// The customers page: a search over the list, and beside it the chosen
// customer's contacts and devices with "Dodaj kontakt".
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "admin/admin_state.h"
#include "pages/page_engine.h"

namespace vv::admin {

pages::PageHooks customers_page_hooks(AdminPageState& state);

// The lines of the two cards: "{name} · {email}" or the name alone, and
// "{displayName} · {state caption}" or the name alone.
std::string contact_line(const nlohmann::json& contact);
std::string customer_device_line(const nlohmann::json& device);
// The devices of a reply: its "items" array, the reply itself when an array, else none.
std::vector<nlohmann::json> customer_devices_of(const nlohmann::json& reply);

}  // namespace vv::admin
