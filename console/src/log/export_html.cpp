#include "log/export_html.h"

namespace vv::log {

// Not built yet.
Result<std::wstring> export_html() { return make_error("Izvoz dnevnika še ni na voljo."); }

}  // namespace vv::log
