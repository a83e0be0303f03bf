/*
 * Turns the outcome of a clipboard write into one toast, the caller's text or the fixed failure
 * text.
 */
#include "checks/report_copy.h"

#include "kit/clipboard.h"
#include "kit/toasts.h"

namespace vv::checks {

void copy_with_toast(kit::Ui& ui, std::string_view text, std::string_view done_text) {
  if (kit::clipboard_set_text(text)) kit::toast(ui, kit::ToastKind::Info, done_text);
  else kit::toast(ui, kit::ToastKind::Error, copy_failed_text);
}

}  // namespace vv::checks
