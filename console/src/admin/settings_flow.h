#pragma once
// Editing one server settings section through the main window's dialog slot:
// the section is fetched, its form shown, and the confirmed form saved with
// PUT. A save the server refuses brings the form back with the error, so
// nothing typed is lost.
#include <windows.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "admin/admin_state.h"
#include "api/api.h"
#include "base/worker.h"
#include "kit/dialog.h"
#include "kit/ui.h"
#include "pages/dialog_flow.h"

namespace vv::admin {

struct SectionLoading {
  SettingsSectionRequest section;
  Pending<api::ApiResult> reply;
};
struct SectionForm {
  SettingsSectionRequest section;
  nlohmann::json stored;                // the section as the server sent it
  std::vector<kit::DialogField> shown;  // the fields as the form opened
  kit::Dialog form;
};
struct SectionSaving {
  SectionForm edit;  // shown again when the save fails
  Pending<api::ApiResult> reply;
};

// GET "/api/settings/{key}"; the reply opens the form. Replaces nothing: the
// slot shows it when it is idle. Nothing starts while the same section loads
// or its form is open.
void start_settings_section(kit::Ui& ui, pages::DialogQueue& slot, const api::Client& client, HWND window,
                            SettingsSectionRequest section);

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, SectionLoading d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, SectionForm d);
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, SectionSaving d);

}  // namespace vv::admin
