/*
 * Turns page descriptors, the user's record and measured sizes into the layout decisions for a
 * page, and draws nothing itself. The kind and tab count pick the layout, and the permitted
 * actions become header buttons with a style and an order. The height, offset and width functions
 * are plain arithmetic on what the caller measured, and the wrapping and text fitting work the
 * same way. No state is kept between calls, so a result holds only for the inputs it was computed
 * from.
 */
#include "pages/page_layout.h"

#include <algorithm>
#include <array>

#include "base/product.h"
#include "records/user.h"

namespace vv::pages {
namespace {

// These kinds keep the list layout even with several tabs.
bool list_layout_kind(PageKind kind) { return kind == PageKind::Alerts || kind == PageKind::Monitoring; }

// The first match wins: a destructive action gets the danger style even on pages whose other
// actions are all normal.
std::uint8_t page_action_style(PageKind page, const ActionDescriptor& a) {
  if (a.flags.destructive) return style_danger;
  const std::string_view label = a.label;
  if (label.starts_with("Uvozi") || page == PageKind::Audit || page == PageKind::Sessions) return style_normal;
  // The whole label is compared, ellipsis included, so rewording it in the page table would turn
  // this button normal.
  if (page == PageKind::Alerts && label != "Novo pravilo \u2026") return style_normal;
  if (page == PageKind::Updates && label.starts_with("Preveri")) return style_normal;
  return style_primary;
}

}  // namespace

// A page without tabs fails the single-tab test and, unless its kind is named here, ends up as
// Card.
PageLayout page_layout(const PageDescriptor& page) {
  if (page.tabs.size() == 1 || list_layout_kind(page.kind)) return PageLayout::List;
  if (page.kind == PageKind::Access || page.kind == PageKind::Settings) return PageLayout::Tabbed;
  return PageLayout::Card;
}

// An action with an empty permission is open to every user; the user's record is then not
// consulted.
bool action_permitted(const ActionDescriptor& action, const nlohmann::json& user) {
  return action.permission.empty() || records::has_permission(user, action.permission);
}

// The order of the tests matters: a PUT that needs no row gets 0xE710, since the row test comes
// before the PUT test.
char32_t action_icon(const ActionDescriptor& a) {
  if (a.flags.destructive) return 0xE74D;
  if (a.flags.opens_device) return 0xE8A7;
  if (a.method == "GET") return 0xE7B3;
  if (!a.flags.needs_row) return 0xE710;
  if (a.method == "PUT") return 0xE70F;
  return 0xE768;
}

// The buttons point at the descriptors inside `page`, so it must outlive the returned list.
std::vector<HeaderButton> list_header_buttons(const PageDescriptor& page, const nlohmann::json& user) {
  std::vector<HeaderButton> out;
  if (page.kind == PageKind::Wall || page.kind == PageKind::Monitoring) return out;
  const auto add_page_actions = [&] {
    for (const ActionDescriptor& a : page.actions)
      if (action_permitted(a, user)) out.push_back({&a, page_action_style(page.kind, a), true});
  };
  // Row actions come from the first tab alone; the empty check keeps `tabs[0]` valid.
  const auto add_row_actions = [&] {
    if (page.kind == PageKind::Alerts || page.tabs.empty()) return;
    for (const ActionDescriptor& a : page.tabs[0].row_actions)
      if (action_permitted(a, user)) out.push_back({&a, a.flags.destructive ? style_danger : style_normal, false});
  };
  if (page.kind == PageKind::Service || page.kind == PageKind::Sessions) {
    add_row_actions();
    add_page_actions();
  } else {
    add_page_actions();
    add_row_actions();
  }
  if (page.kind == PageKind::Customers) {
    static constexpr std::array<std::string_view, 4> prefixes = {"Nova stranka", "V podjetje", "Izbriši", "Uvozi"};
    // Runs after both groups are in, so the ranking can mix page and row actions.
    order_by_prefix_rank(out, prefixes);
  }
  return out;
}

// The earliest matching prefix decides; a label matching none gets the list's size and so sorts
// last.
std::size_t prefix_rank(std::string_view label, std::span<const std::string_view> prefixes) {
  for (std::size_t i = 0; i < prefixes.size(); ++i)
    if (label.starts_with(prefixes[i])) return i;
  return prefixes.size();
}

bool less_by_prefix_rank(std::string_view a, std::string_view b, std::span<const std::string_view> prefixes) {
  return prefix_rank(a, prefixes) < prefix_rank(b, prefixes);
}

void order_by_prefix_rank(std::vector<HeaderButton>& buttons, std::span<const std::string_view> prefixes) {
  // Stable, so buttons of equal rank, the unmatched ones included, keep the order they were added
  // in.
  std::stable_sort(buttons.begin(), buttons.end(), [&](const HeaderButton& a, const HeaderButton& b) {
    return less_by_prefix_rank(a.action->label, b.action->label, prefixes);
  });
}

// Only neighbouring tabs with equal titles merge: titles A, A, B, A give {0,2}, {2,1}, {3,1}.
std::vector<TabSegment> tab_segments(const PageDescriptor& page) {
  std::vector<TabSegment> out;
  for (std::size_t i = 0; i < page.tabs.size(); ++i) {
    if (!out.empty() && page.tabs[out.back().first_tab].title == page.tabs[i].title) ++out.back().tab_count;
    else out.push_back({i, 1});
  }
  return out;
}

// Ten rows take 426; eleven would take 464 and are capped at 460. The scroll bar's height is added
// after the cap, and never to the fixed height of a card without rows.
float card_table_height(std::size_t rows, bool shows_rows, bool scroll_bar_below) {
  if (!shows_rows || rows == 0) return 113;
  return std::min(38.0f * static_cast<float>(rows) + 46.0f, 460.0f) + (scroll_bar_below ? kit::table_hbar_h : 0.0f);
}

// Two button lines over a table of 113 give 54 + 76 + 113 + 18 = 261.
float card_height(std::size_t button_lines, float table_height) {
  return 54.0f + 38.0f * static_cast<float>(button_lines) + table_height + 18.0f;
}

std::size_t wrap_button_bar(std::span<const float> widths, float inner_width, float gap, std::vector<BarSlot>& out) {
  out.clear();
  if (widths.empty()) return 0;
  float x = 0;
  std::size_t line = 0;
  for (const float w : widths) {
    // With `x > 0` a button wider than the bar stays at the start of its line instead of leaving
    // an empty line before it.
    if (x > 0 && x + w > inner_width) {
      ++line;
      x = 0;
    }
    out.push_back({x, line});
    x += w + gap;
  }
  return line + 1;
}

// A list page with a description of 20, a notice and a header line starts at 68 + 20 + 20 + 52 =
// 160, or 222 with a tab strip.
float body_top_offset(const BodyTopInput& in) {
  float top = 68 + in.description_height + (in.notice ? 20.0f : 0.0f);
  switch (in.layout) {
    case PageLayout::Card: top += in.icon_tile ? 43 : 18; break;
    case PageLayout::Tabbed: top += 18; break;
    case PageLayout::List: top += in.header_line ? 52 : 32; break;
  }
  if (in.tab_strip) top += 62;
  return top;
}

float description_width(float left, float buttons_left, float body_width, bool icon_tile) {
  if (icon_tile) return std::clamp(buttons_left - (left + 72), 100.0f, 900.0f);
  return std::min(body_width - 72, 900.0f);
}

// Returns a length in bytes, 0 when not even the first character fits. `fits` must hold for every
// shorter prefix of one that fits, or the halving can miss the longest.
std::size_t longest_fitting_prefix(std::string_view text, const std::function<bool(std::string_view)>& fits) {
  // Halving over byte lengths can land inside a character with a longer whole
  // prefix still untried; over the boundaries every candidate is whole.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= text.size(); ++i)
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ends.push_back(i);
  std::size_t lo = 0, hi = ends.size();  // the first lo ends fit
  while (lo < hi) {
    // Rounds up so that `mid` is at least 1: with lo 0 and hi 1, rounding down would index before
    // the first end.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (fits(text.substr(0, ends[mid - 1]))) lo = mid;
    else hi = mid - 1;
  }
  return lo ? ends[lo - 1] : 0;
}

// These kinds show a heading of their own in place of the table's title.
std::string_view page_title(const PageDescriptor& page) {
  if (page.kind == PageKind::Updates) return "Posodobitve";
  if (page.kind == PageKind::Files) return "Prenosi datotek";
  return page.title;
}

EmptyText empty_list_text(PageKind page) {
  if (page == PageKind::Routers)
    return {"Še ni usmerjevalnikov",
            "Dodajte prvega z »Nov usmerjevalnik …«. Prek njega se računalniki stranke prebudijo, ko NAS ali drug "
            "računalnik ne zadošča."};
  if (page == PageKind::Printers)
    return {"Še ni tiskalnikov",
            "Dodajte omrežni tiskalnik stranke z »Nov tiskalnik …«. Namestil se bo na vse njene računalnike in "
            "samodejno na nove."};
  if (page == PageKind::Sessions) return {"Še ni sej", "Seja se zapiše, ko se povežete na računalnik stranke."};
  if (page == PageKind::Customers)
    return {"Še ni strank", "Stranka se doda sama ob namestitvi programa, ali pa jo dodate z »Nova stranka«."};
  if (page == PageKind::Groups) return {"Še ni skupin", "Skupine združijo računalnike stranke (npr. »Pisarna«, »Strežniki«)."};
  return {"Ni zapisov", "Tu zaenkrat ni ničesar."};
}

// Kinds without a line get an empty string.
std::string header_line(PageKind page) {
  if (page == PageKind::Updates)
    return "Ta reriziv: " + std::string(program_version) +
           ".   Sprejmejo se samo paketi z veljavnim podpisom zasebnega ključa; naprave podpis "
           "pred namestitvijo preverijo še enkrat in se samodejno vrnejo na prejšnjo različico, če nova ne deluje.";
  if (page == PageKind::Files)
    return "Vsi prenosi z vseh naprav, sproti posodobljeni. Datoteke brskate in prenašate v zavihku Datoteke pri "
           "napravi. Vsebina je preverjena s SHA-256 od konca do konca in ostane na strežniku 7 dni.";
  return {};
}

}  // namespace vv::pages
