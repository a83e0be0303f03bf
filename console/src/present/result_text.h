#pragma once
// Readable text of a server reply: key captions, hidden identifier fields and the
// indented text of a JSON value. The dialog built from them is in result_dialog.h.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::present {

std::string result_key_caption(std::string_view key);
// A key "id" or ending in "id" holding a UUID-like text: left out of readable output.
bool is_uuid_id_field(std::string_view key, const nlohmann::json& value);
// Appends the lines of `value` at `level` (four spaces each) to `lines`.
void result_json_text(const nlohmann::json& value, int level, std::vector<std::string>& lines);

}  // namespace vv::present
