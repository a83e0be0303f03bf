#pragma once
// A report or sheet of the checks tab onto the clipboard, and the toast that
// tells whether it got there: another program may hold the clipboard open.
#include <string_view>

#include "kit/ui.h"

namespace vv::checks {

inline constexpr std::string_view copy_failed_text =
    "Besedila ni bilo mogoče kopirati v odložišče (uporablja ga drug program). Poskusite znova.";

// Puts the text on the clipboard; done_text is the information toast when it is there.
void copy_with_toast(kit::Ui& ui, std::string_view text, std::string_view done_text);

}  // namespace vv::checks
