#pragma once
// The dialog of a newly created API key: its summary and its secret, shown
// once; the secret is never in the dialog's text, only in its copy field.
#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::pages {

// "API ključ je ustvarjen": the key's summary and its secret with "Kopiraj".
kit::Dialog show_api_key_result(const nlohmann::json& reply, bool copied);

}  // namespace vv::pages
