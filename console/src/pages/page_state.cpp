/*
 * Builds a page's starting state, sizing its per-tab vectors alike so that one tab index fits them
 * all.
 */
#include "pages/page_state.h"

namespace vv::pages {

PageState new_page_state(const device::PageDescriptor& page) {
  PageState s;
  // Only the address is kept, so the page record must outlive the state.
  s.page = &page;
  const std::size_t tabs = page.tabs.size();
  s.tab_lists.resize(tabs);
  s.tab_shown.resize(tabs);
  s.tab_fetches.resize(tabs);
  s.tab_errors.resize(tabs);
  s.tab_selection_keys.resize(tabs);
  s.tab_forbidden.resize(tabs);
  kit::TableState table;
  table.row_height = 38;
  s.tab_tables.assign(tabs, table);
  s.only_switch = page.kind == device::PageKind::Service;
  return s;
}

}  // namespace vv::pages
