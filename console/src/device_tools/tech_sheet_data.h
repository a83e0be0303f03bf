#pragma once
// The technical sheet's data: the worker that fetches the device record and
// its notes, and the reading of the notes into the sheet's note list.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "checks/tech_sheet.h"

namespace vv::device_tools {

// GET /api/devices/{id}, then /api/devices/{id}/notes: the device request's
// error, or {"d": record, "n": the notes reply, null when it failed}.
api::ApiResult tech_sheet_thread(api::Client client, std::string device_id);

// Reads a note text as a settings snapshot, or gives nothing.
using SnapshotReader = std::function<std::optional<checks::SnapshotSections>(std::string_view text)>;

// "n" as an array, or its "items" array, else nothing; each note's "text",
// "createdAt" (0 when unreadable) and "authorName", and its snapshot when the
// reader takes its text.
std::vector<checks::SheetNote> sheet_notes(const nlohmann::json& notes_reply, const SnapshotReader& read_snapshot);

// The record's texts as the sheet shows them: fields of the record (else of
// its "summary") and the composite rows.
checks::TechSheetValues sheet_values(const nlohmann::json& record);

// The sheet from the worker's {"d", "n"}, made at now_text; settings
// snapshots among the notes read as the snapshot note format reads them.
std::string tech_sheet_text(const nlohmann::json& data, std::string_view now_text);

}  // namespace vv::device_tools
