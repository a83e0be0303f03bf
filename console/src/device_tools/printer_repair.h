#pragma once
// The guided printing repair tool of the checks tab: its per-device state
// (the course and its three workers) and its drawer, called once per frame
// while the tool is selected.
#include <string_view>

#include "api/api.h"
#include "base/worker.h"
#include "device_tools/note_save.h"
#include "device_tools/printer_repair_model.h"
#include "kit/ui.h"

namespace vv::device_tools {

struct PrinterRepairState : PrinterRepairCourse {
  Pending<PrintFindingsResult> worker;      // the printer check
  Pending<PrintFindingsResult> fix_worker;  // one repair
  NoteSave note_save;
};

// A check, a repair or the note runs (the checks tab keeps frames coming).
bool printer_repair_busy(const PrinterRepairState& state);

// The drawer contract of the tools: the height drawn from y.
float draw_printer_repair_tool(kit::Ui& ui, PrinterRepairState& state, const api::Client& client,
                               std::string_view device_id, std::string_view device_name, float x, float y,
                               float width);

}  // namespace vv::device_tools
