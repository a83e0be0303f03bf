#pragma once
// Shared shorthand of the page-table data files (page_table_*.h), which only
// page_table.cpp includes: the data is assembled at compile time.
#include "pages/page_table.h"

namespace vv::pages::table_data {

inline constexpr action_flags row{.needs_row = true};
inline constexpr action_flags row_destructive{.needs_row = true, .destructive = true};
inline constexpr action_flags row_result{.needs_row = true, .show_result = true};
inline constexpr action_flags opens_device{.needs_row = true, .opens_device = true};
inline constexpr action_flags result{.show_result = true};
inline constexpr action_flags destructive{.destructive = true};

}  // namespace vv::pages::table_data
