// The sidebar, in order. The shell groups the entries by section and keeps
// this order within a section, so "Namestitve", the last entry, stands under
// "STRANKE".
#include <array>

#include "pages/page_table.h"

namespace vv::pages {
namespace {

// The same eight texts stand in nav_sections, and some of them in the preset lists of
// nav_rules.cpp. Sections are compared by text, so a spelling changed here has to change there
// too, or an entry's section no longer equals any section of the sidebar.
constexpr std::string_view remote = "POMOČ NA DALJAVO";
constexpr std::string_view customers = "STRANKE";
constexpr std::string_view status = "STANJE";
constexpr std::string_view security = "VARNOST IN KOPIJE";
constexpr std::string_view programs = "PROGRAMI IN ORODJA";
constexpr std::string_view network = "OMREŽJE";
constexpr std::string_view settings = "NASTAVITVE";
constexpr std::string_view releases = "NAMESTITEV IN IZDAJE";

// Each row is label, icon, permission and section; an empty permission admits everyone. Positions
// matter: ctrl_digit_pages holds indices into this table, so Ctrl+9 means entry 33, "Revizijski
// dnevnik", and a row inserted before it would shift the shortcuts. Labels are keys as well:
// presets name their start page by label, and a page finds its icon by comparing its title with
// them.
constexpr std::array<NavEntry, 37> entries = {{
    {"Poveži", 0xE71B, "", remote},                                  // 0
    {"Naprave", 0xE7F4, "devices.view", remote},                     // 1
    {"Ravik", 0xE8EA, "", remote},                                   // 2
    {"Seje", 0xE81C, "sessions.view", remote},                       // 3
    {"Datoteke", 0xE8B7, "files.browse", remote},                    // 4
    {"Stena", 0xE80A, "devices.view", remote},                       // 5
    {"Stranke", 0xE716, "customers.view", customers},                // 6
    {"Servis", 0xE90F, "service.view", customers},                   // 7
    {"Zahtevki", 0xE8F2, "tickets.view", customers},                 // 8
    {"Skupine", 0xE902, "devices.view", customers},                  // 9
    {"Naročnine", 0xE8C7, "users.manage", customers},                // 10
    {"Pregled", 0xE9D9, "devices.view", status},                     // 11
    {"Nadzor", 0xEB51, "monitoring.view", status},                   // 12
    {"Vpogledi", 0xE9D9, "devices.view", status},                    // 13
    {"Opozorila", 0xE7BA, "monitoring.view", status},                // 14
    {"Samodejna popravila", 0xE90F, "devices.diagnostics", status},  // 15
    {"Posodobitve Windows", 0xE777, "devices.diagnostics", security},  // 16
    {"Varnostna osnova", 0xE83D, "devices.diagnostics", security},     // 17
    {"Varnostne kopije", 0xE78C, "backups.view", security},            // 18
    {"Programi", 0xE71D, "devices.diagnostics", programs},             // 19
    {"Namestitev programov", 0xE896, "devices.diagnostics", programs}, // 20
    {"Skripte", 0xE756, "scripts.run", programs},                      // 21
    {"Upravitelj sistema", 0xE770, "devices.diagnostics", programs},   // 22
    {"Tiskalniki", 0xE749, "devices.diagnostics", programs},           // 23
    {"Licence", 0xE8D7, "devices.diagnostics", programs},              // 24
    {"Omrežje", 0xE968, "network.view", network},                      // 25
    {"Kamere", 0xE722, "devices.view", network},                       // 26
    {"Usmerjevalniki", 0xE839, "devices.wake", network},               // 27
    {"Nastavitve", 0xE713, "", settings},                              // 28
    {"Uporabniki", 0xE77B, "users.manage", settings},                  // 29
    {"Varnost in vloge", 0xE72E, "roles.manage", settings},            // 30
    {"Obvestila po e-pošti", 0xE715, "settings.manage", settings},     // 31
    {"Avtomatizacija", 0xE916, "", settings},                          // 32
    {"Revizijski dnevnik", 0xEA18, "audit.view", settings},            // 33
    {"Namestitveni programi", 0xE896, "devices.enroll", releases},     // 34
    {"Izdaje in posodobitve", 0xE895, "devices.view", releases},       // 35
    {"Namestitve", 0xE896, "network.view", customers},                 // 36
}};

// Icons of the icon font lie in the private-use area.
constexpr bool icons_private_use() {
  // A size in the array type larger than the number of rows would leave zeroed entries at the end.
  // Their icon 0 fails this range test, so the check also catches a missing row.
  for (const NavEntry& e : entries)
    if (e.icon < 0xE000 || e.icon > 0xF8FF) return false;
  return true;
}
// Evaluated while compiling, so a wrong icon stops the build instead of drawing an empty box.
static_assert(icons_private_use());

}  // namespace

// Initialised at compile time, so static initialisers elsewhere can read the table whatever order
// they run in. The span views the static array above and does not own it.
constinit const std::span<const NavEntry> nav_table = entries;

}  // namespace vv::pages
