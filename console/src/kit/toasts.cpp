#include "kit/ui.h"

namespace vv::kit {

// The toast widgets draw the stack here; until they land a window shows none.
void draw_toasts(Ui&) {}

}  // namespace vv::kit
