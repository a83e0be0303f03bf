/*
 * Holds the constant display data that page_table.cpp publishes as spans and the look-ups in
 * page_lookups.cpp search. A tab finds its column preset by the key "{page id}/{tab title}", and
 * the preset's titles then replace the tab's own captions by position. Each preset must therefore
 * list as many columns as its tab, in the same order: a wrong count silently falls back to plain
 * flexible columns, and a wrong order is not noticed at all. The numbers of presets and roles are
 * also asserted in page_table.cpp and change together with the tables.
 */
#pragma once
// Column presets, role captions, the permission names and the labels that keep
// their ellipsis on a flat button.
#include <array>

#include "pages/page_table_data.h"

namespace vv::pages::table_data {

// Widths in DIPs: {title, width} is a fixed column, {title, 0, weight, min} a flexible one.
inline constexpr PresetColumn sessions_preset[] = {
    {"Začeto", 150}, {"Naprava", 0, 1, 84}, {"Tehnik", 0, 1, 76}, {"Potrdila naprava", 152},
    {"Trajanje", 91}, {"Razlog konca", 140}, {"Ocena", 76},       {"Z IP", 120},
};
inline constexpr PresetColumn files_preset[] = {
    {"Ustvarjeno", 150}, {"Naprava", 0, 1, 84}, {"Datoteka", 0, 1, 91}, {"Smer", 110},
    {"Velikost", 91},    {"Stanje", 0, 2, 76},  {"Kdo", 100},
};
// In the finished layout "Ime" becomes weight 2, width 0, minimum 40, and "Podpora" becomes weight
// 0, width 90, minimum 90.
inline constexpr PresetColumn customers_preset[] = {
    {"Ime", 0, 2, 40}, {"Podjetje", 0, 1, 91}, {"Podpora", 90}, {"Naprave", 84}, {"Na zvezi", 91},
};
inline constexpr PresetColumn groups_preset[] = {
    {"Skupina", 0, 1, 84}, {"Stranka", 0, 1, 84}, {"Opis", 0, 2, 40}, {"Naprave", 84},
};
inline constexpr PresetColumn service_preset[] = {
    {"Nalog", 90},   {"Prevzeto", 140}, {"Stranka", 0, 1, 90}, {"Naprava", 0, 1, 110},
    {"Serijska", 110}, {"Stanje", 150}, {"Znesek", 96},
};
inline constexpr PresetColumn backups_preset[] = {
    {"Stanje", 110},   {"Začeto", 150}, {"Vrsta", 90},
    {"Velikost", 91},  {"Šifrirano", 99}, {"Kopije", 76},
    {"Preverjanje / napaka", 0, 3, 182}, {"Opozorilo", 0, 2, 99}, {"SHA-256", 0, 1, 84},
};
// Used under two keys, "automation/Načrtovana opravila" and the second "settings/Obvestila in
// opravila", so a change here shows in both lists.
inline constexpr PresetColumn schedules_preset[] = {
    {"Ime", 0, 1, 40}, {"Vrsta", 120}, {"Vsak dan ob (UTC)", 160}, {"Naslednji zagon", 150},
    {"Zadnji rezultat", 0, 2, 144},
};
// Also shared by an automation and a settings tab. It has five columns like schedules_preset, so
// the column count would not reveal the two settings entries being swapped.
inline constexpr PresetColumn webhooks_preset[] = {
    {"Ime", 0, 1, 40}, {"URL", 0, 2, 40}, {"Ob", 46}, {"Zadnji HTTP", 114}, {"Napake", 76},
};
// The six fixed columns add up to 150 + 140 + 180 + 90 + 46 + 110 = 716; with the minimum of 114
// for "Podrobnosti" the list asks for 830 DIPs.
inline constexpr PresetColumn audit_preset[] = {
    {"Čas", 150}, {"Izvajalec", 140}, {"Dejanje", 180}, {"Cilj", 90},
    {"OK", 46},   {"IP", 110},        {"Podrobnosti", 0, 1, 114},
};
inline constexpr PresetColumn enrollment_preset[] = {
    {"Oznaka", 0, 1, 76}, {"Koda", 90},   {"Stranka", 0, 1, 84}, {"Porabljeno", 106},
    {"Največ", 76},       {"Poteče", 150}, {"Preklicano", 106},
};
inline constexpr PresetColumn processes_preset[] = {
    {"Ime", 0, 1, 40}, {"PID", 70}, {"Procesor %", 106}, {"Pomnilnik", 99}, {"Seja", 70}, {"Pot", 0, 2, 40},
};
inline constexpr PresetColumn services_preset[] = {
    {"Prikazno ime", 0, 2, 122}, {"Ime", 0, 1, 40}, {"Stanje", 100}, {"Način zagona", 122},
};
inline constexpr PresetColumn programs_preset[] = {
    {"Program", 0, 2, 84}, {"Različica", 0, 1, 99}, {"Izdajatelj", 0, 1.5f, 106}, {"Nameščeno", 110},
    {"Velikost", 100},
};
inline constexpr PresetColumn eventlog_preset[] = {
    {"Čas", 140}, {"Raven", 90}, {"Vir", 170}, {"ID", 70}, {"Sporočilo", 0, 3, 200},
};
inline constexpr PresetColumn history_preset[] = {
    {"Čas", 150}, {"Dogodek", 170}, {"Podrobnost", 0, 1, 106}, {"Kdo", 90},
};
// Serves the access page's first tab, whose columns come from users_tabs[0]; a column added there
// needs its entry here, or the tab loses its preset.
inline constexpr PresetColumn roles_users_preset[] = {
    {"Uporabniško ime", 0, 1, 144}, {"Ime", 0, 1, 40}, {"Vir", 70}, {"Vloge", 120}, {"2FA", 53},
    {"Onemogočeno", 114},           {"Storitev", 91},  {"Omejeno na stranke", 167}, {"Zadnja prijava", 137},
};
// The page "roles" and the access page both build keys that begin with "roles/", so an edit here
// can change the lists of both.
inline constexpr PresetColumn roles_roles_preset[] = {
    {"Vloga", 140}, {"Vgrajeno", 91}, {"Uporabniki", 106}, {"Dovoljenja", 106}, {"Opis", 0, 1, 40},
};
inline constexpr PresetColumn roles_apikeys_preset[] = {
    {"Ime", 0, 1, 40}, {"Lastnik", 0, 1, 84}, {"Predpona", 91}, {"Poteče", 150}, {"Zadnja uporaba", 137},
    {"Preklicano", 106},
};

// The two presets of "settings/Obvestila in opravila" go to its two tabs of that title in order.
inline constexpr ColumnPreset presets[] = {
    {"sessions/Seje", sessions_preset},
    {"files/Prenosi", files_preset},
    {"customers/Stranke", customers_preset},
    {"groups/Skupine", groups_preset},
    {"service/Nalogi", service_preset},
    {"backups/Kopije", backups_preset},
    {"automation/Načrtovana opravila", schedules_preset},
    {"automation/Spletni kavlji", webhooks_preset},
    {"audit/Dnevnik", audit_preset},
    {"settings/Obvestila in opravila", webhooks_preset},
    {"settings/Obvestila in opravila", schedules_preset},
    {"settings/Namestitvene kode", enrollment_preset},
    {"device/Procesi", processes_preset},
    {"device/Storitve", services_preset},
    {"device/Programi", programs_preset},
    {"device/Dnevniki dogodkov", eventlog_preset},
    {"device/Zgodovina", history_preset},
    {"roles/Uporabniki", roles_users_preset},
    {"roles/Vloge", roles_roles_preset},
    {"roles/API ključi", roles_apikeys_preset},
};

// Roles are matched exactly, including case; a role without an entry is shown under its own name.
inline constexpr RoleCaption roles[] = {
    {"Owner", "Lastnik"},   {"Administrator", "Skrbnik"}, {"Manager", "Vodja"},   {"Technician", "Tehnik"},
    {"Viewer", "Samo ogled"}, {"Auditor", "Revizor"},     {"Customer", "Stranka"},
};

// The actions' permission names are checked against this list at build time, so a misspelt one
// stops the build. The size is written out: a name too many does not compile, while removing one
// without lowering 58 leaves an empty name at the end.
inline constexpr std::array<std::string_view, 58> permissions = {
    "devices.view",     "devices.edit",      "devices.delete",      "devices.connect",  "devices.disconnect",
    "devices.reboot",   "devices.shutdown",  "devices.power",       "devices.wake",     "devices.diagnostics",
    "devices.processes", "devices.services", "devices.update",      "devices.enroll",   "devices.message",
    "devices.script",   "files.browse",      "files.upload",        "files.download",   "files.modify",
    "sessions.view",    "sessions.control",  "sessions.tunnel",     "customers.view",   "customers.edit",
    "groups.edit",      "users.manage",      "roles.manage",        "apikeys.manage",   "settings.view",
    "settings.manage",  "backups.view",      "backups.manage",      "backups.restore",  "updates.manage",
    "audit.view",       "monitoring.view",   "webhooks.manage",     "schedules.manage", "data.export",
    "data.import",      "service.view",      "service.edit",        "service.secrets",  "network.view",
    "network.manage",   "vault.reveal",      "vault.edit",          "scripts.manage",   "scripts.run",
    "patches.manage",   "software.deploy",   "security.manage",     "automation.manage", "tickets.view",
    "tickets.edit",     "pcbackups.view",    "pcbackups.manage",
};

// Entries stand without ellipsis or trailing blanks, because short_action_caption strips both
// before it compares; an entry ending in "…" would never match.
inline constexpr std::array<std::string_view, 23> caption_exceptions = {
    "Nov zahtevek", "Novo pravilo", "Nova skripta", "Uvozi", "Dodaj program", "Nov tiskalnik", "Obnovi", "Stanje",
    "Shrani", "Preglej omrežje računalnika", "Pravilo", "Naloži", "Poročilo", "Nov paket", "Nova koda",
    "Podrobnosti", "Dodaj skripto iz računalnika (.cmd, .bat, .ps1)", "Namesti na", "Nov profil",
    "Nov program ali .cmd s povezave", "Nov usmerjevalnik", "Sprejmi kot izjemo", "Vnesi ključ in aktiviraj",
};

}  // namespace vv::pages::table_data
