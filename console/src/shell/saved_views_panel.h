#pragma once
// The panel "Moji pogledi": save the current layout under a name, open or
// remove a saved view. Modal while `view_name_edit` is present.
#include "kit/ui.h"
#include "shell/shell_state.h"

namespace vv::shell {

void saved_views_step(ShellState& s, kit::Ui& ui);

}  // namespace vv::shell
