/*
 * Describes nine administration and single-device pages as compile-time data. Fields and columns
 * lead to actions, those to tabs, and the tabs to system_pages; insights and offboard_action stand
 * alone and have to be picked up by name. The automation and settings pages share the column
 * tables for webhooks and schedules, so a change there shows on both. Prefixes such as "cmd:",
 * "save:" or "custom:" mark addresses that are not plain requests. The device tables also rely on
 * an open computer, because their paths contain {dev}.
 */
#pragma once
// Page table, pages 22 to 30: system and device (backups, users, roles,
// automation, audit, releases and updates, settings, e-mail, the device
// page), and the insights page that stands outside the table.
#include "pages/page_table_data.h"

namespace vv::pages::table_data {

// ---- backups: "Varnostne kopije" ----
inline constexpr ColumnDescriptor backups_columns[] = {
    {"Stanje", "status"},     {"Začeto", "startedAt"},   {"Vrsta", "kind"},
    {"Velikost", "sizeBytes"}, {"Šifrirano", "encrypted"}, {"Kopije", "_copies"},
    {"Preverjanje / napaka", "verificationDetail"}, {"Opozorilo", "error"}, {"SHA-256", "sha256"},
};
// The first field is sent unseen as true; the second has to be typed, and its caption tells the
// operator what will be replaced and which word to enter. This table only carries the phrase and
// does not compare it with anything.
inline constexpr FieldDescriptor backup_restore_fields[] = {
    {"confirm", "", "const", "true"},
    {"confirmationPhrase",
     "Obnova zamenja VSE trenutne podatke. Najprej se naredi varnostna kopija trenutnega stanja. Za obnovo vpišite "
     "RESTORE:",
     "text", ""},
};
// A "save:" path holds the address and, after "|", the file name to save under. A row with id 4
// and fileName b.zip gives /api/backups/4/download saved as b.zip, so rows must contain fileName
// although it is not a column. Downloading and restoring ask for different permissions, which lets
// a role have the one without the other.
inline constexpr ActionDescriptor backups_row_actions[] = {
    {.label = "Preveri", .method = "POST", .path = "/api/backups/{id}/verify", .flags = row_result},
    {.label = "Preizkusna obnova", .method = "POST", .path = "/api/backups/{id}/test-restore", .flags = row_result},
    {.label = "Prenesi",
     .method = "GET",
     .path = "save:/api/backups/{id}/download|{fileName}",
     .permission = "backups.manage",
     .flags = row_result},
    {.label = "Obnovi …",
     .method = "POST",
     .path = "/api/backups/{id}/restore",
     .permission = "backups.restore",
     .fields = backup_restore_fields,
     .flags = row_result},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/backups/{id}",
     .confirm = "Izbrišem kopijo z vseh lokacij?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor backups_tabs[] = {
    {"Kopije", "/api/backups", backups_columns, backups_row_actions},
};
// The success text says that the copy has started, not that it is done; the status column tells
// how it ended. Importing uses the prefix "importmp:", not the "import:" of the customer import,
// and asks for the same permission as restoring.
inline constexpr ActionDescriptor backups_actions[] = {
    {.label = "Varnostna kopija zdaj", .method = "POST", .path = "/api/backups", .success = "Kopija se je začela."},
    {.label = "Uvozi …",
     .method = "POST",
     .path = "importmp:/api/backups/import",
     .permission = "backups.restore",
     .flags = result},
};

// ---- users: "Uporabniki" (shown through the access page) ----
inline constexpr ColumnDescriptor users_columns[] = {
    {"Uporabniško ime", "username"}, {"Ime", "displayName"},      {"Vir", "authSource"},
    {"Vloge", "roles"},              {"2FA", "mfaEnabled"},       {"Onemogočeno", "isDisabled"},
    {"Storitev", "isServiceAccount"}, {"Omejeno na stranke", "restrictToCustomers"}, {"Zadnja prijava", "lastLoginAt"},
};
// Caption shared by the edit and the new user form. The role names in it are fixed text, so a role
// created on the roles page does not appear here by itself.
inline constexpr std::string_view roles_label =
    "Vloge, ločene z vejico (Owner, Administrator, Manager, Technician, Viewer, Auditor, Customer)";
// Compared with user_new_fields, this form adds the limit to customers and lacks the user name and
// the service account switch, so in these tables those two are set only at creation.
inline constexpr FieldDescriptor user_edit_fields[] = {
    {"displayName", "Ime", "text", ""},
    {"email", "E-pošta", "text", ""},
    {"roles", roles_label, "many:roles", ""},
    {"restrictToCustomers", "Omejeno na stranke", "bool", ""},
};
// mustChange is sent as true without asking, because the password typed here is temporary and the
// user is meant to replace it.
inline constexpr FieldDescriptor user_reset_password_fields[] = {
    {"newPassword", "Novo začasno geslo", "password", ""},
    {"mustChange", "", "const", "true"},
};
// Disabling keeps the account and can be undone with "Omogoči", while deleting removes it.
// Unlocking and resetting 2FA have their own addresses, so neither is a side effect of enabling.
// The question for disabling warns that the user's sessions end within 30 seconds, so it also
// reaches people who are working at that moment.
inline constexpr ActionDescriptor users_row_actions[] = {
    {.label = "Uredi",
     .method = "PUT",
     .path = "/api/users/{id}",
     .permission = "users.manage",
     .fields = user_edit_fields,
     .flags = row},
    {.label = "Onemogoči",
     .method = "POST",
     .path = "/api/users/{id}/disable",
     .confirm = "Onemogočim uporabnika? Njegove seje se končajo v 30 sekundah.",
     .flags = row_destructive},
    {.label = "Omogoči", .method = "POST", .path = "/api/users/{id}/enable", .flags = row},
    {.label = "Odkleni", .method = "POST", .path = "/api/users/{id}/unlock", .flags = row},
    {.label = "Ponastavi 2FA",
     .method = "POST",
     .path = "/api/users/{id}/reset-mfa",
     .confirm = "Odstranim drugi faktor za tega uporabnika?",
     .flags = row_destructive},
    {.label = "Ponastavi geslo",
     .method = "POST",
     .path = "/api/users/{id}/reset-password",
     .fields = user_reset_password_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/users/{id}",
     .confirm = "Izbrišem uporabnika?",
     .flags = row_destructive},
};
// The subscriptions page reads this same address. Access date and fee are changed there; roles,
// passwords and the state of the account are changed here.
inline constexpr TabDescriptor users_tabs[] = {
    {"Uporabniki", "/api/users", users_columns, users_row_actions},
};
// An empty password is allowed and has a meaning: the user gets an invitation by e-mail instead.
// The role starts as Technician, so accounts of another kind need it changed before saving.
inline constexpr FieldDescriptor user_new_fields[] = {
    {"username", "Uporabniško ime", "text", ""},
    {"displayName", "Ime", "text", ""},
    {"email", "E-pošta", "text", ""},
    {"password", "Geslo (prazno = povabilo po e-pošti)", "password", ""},
    {"roles", roles_label, "many:roles", "Technician"},
    {"isServiceAccount", "Storitveni račun", "bool", "0"},
};
// The review of permissions and keys is a GET whose answer is shown, so it reads and changes
// nothing. Both buttons work without a selected row.
inline constexpr ActionDescriptor users_actions[] = {
    {.label = "Pregled pravic in ključev",
     .method = "GET",
     .path = "/api/permission-review",
     .permission = "users.manage",
     .flags = result},
    {.label = "Nov uporabnik …",
     .method = "POST",
     .path = "/api/users",
     .permission = "users.manage",
     .fields = user_new_fields},
};
// Joins the users' row actions on the access page.
inline constexpr ActionDescriptor offboard_action = {
    .label = "Odjavi sodelavca …",
    .method = "POST",
    .path = "/api/users/{id}/offboard",
    .permission = "users.manage",
    .confirm = "Onemogočim račun, prekličem ključe in pripravim seznam gesel za zamenjavo?",
    .flags = {.needs_row = true, .destructive = true, .show_result = true}};

// ---- roles: "Varnost in vloge" (shown through the access page) ----
inline constexpr ColumnDescriptor roles_columns[] = {
    {"Vloga", "name"}, {"Vgrajeno", "isSystem"}, {"Uporabniki", "userCount"},
    {"Dovoljenja", "_perms"}, {"Opis", "description"},
};
// Permission names are the same strings the action tables use in their permission member:
// devices.view, given as an example in the caption, also guards the insights actions. A misspelt
// name would match none of them.
inline constexpr FieldDescriptor role_new_fields[] = {
    {"name", "Ime vloge", "text", ""},
    {"description", "Opis", "text", ""},
    {"permissions", "Dovoljenja, ločena z vejico (npr. devices.view, devices.connect)", "many:permissions", ""},
};
// Same three keys as for a new role; only the caption is shorter. Keep the keys of both forms in
// step.
inline constexpr FieldDescriptor role_edit_fields[] = {
    {"name", "Ime vloge", "text", ""},
    {"description", "Opis", "text", ""},
    {"permissions", "Dovoljenja, ločena z vejico", "many:permissions", ""},
};
// "Nova vloga" stands among the row actions but has no row flag, so it works with nothing
// selected. The page entry has no page-wide actions; placed here, the button belongs to the roles
// tab and not to the API keys tab as well.
inline constexpr ActionDescriptor roles_row_actions[] = {
    {.label = "Nova vloga",
     .method = "POST",
     .path = "/api/roles",
     .permission = "roles.manage",
     .fields = role_new_fields},
    {.label = "Uredi dovoljenja",
     .method = "PUT",
     .path = "/api/roles/{id}",
     .permission = "roles.manage",
     .fields = role_edit_fields,
     .flags = row},
};
inline constexpr ColumnDescriptor apikeys_columns[] = {
    {"Ime", "name"},          {"Lastnik", "ownerName"},         {"Predpona", "prefix"},
    {"Poteče", "expiresAt"},  {"Zadnja uporaba", "lastUsedAt"}, {"Preklicano", "revoked"},
};
// The values are days: 365 is one year and 730 two, while 0 means no expiry and not "expires
// today". The "*" ticks all permissions at the start, so a narrow key comes from unticking what it
// does not need.
inline constexpr FieldDescriptor apikey_new_fields[] = {
    {"name", "Ime ključa", "text", ""},
    {"expiresInDays", "Veljavnost", "pick:365=1 leto|90=90 dni|30=30 dni|730=2 leti|0=Brez omejitve", "365"},
    {"permissions", "Dovoljenja (vsa so obkljukana, odkljukajte nepotrebna)", "many:permissions", "*"},
};
// apikeys_columns shows only a prefix of each key, so the answer to the POST, displayed because of
// the result flag, is where the whole key can be read. Cancelling needs a row and a yes to the
// question.
inline constexpr ActionDescriptor apikeys_row_actions[] = {
    {.label = "Nov API ključ",
     .method = "POST",
     .path = "/api/apikeys",
     .permission = "roles.manage",
     .fields = apikey_new_fields,
     .flags = result},
    {.label = "Prekliči",
     .method = "DELETE",
     .path = "/api/apikeys/{id}",
     .confirm = "Prekličem ključ?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor roles_tabs[] = {
    {"Vloge", "/api/roles", roles_columns, roles_row_actions},
    {"API ključi", "/api/apikeys", apikeys_columns, apikeys_row_actions},
};

// ---- automation: "Avtomatizacija" (the sidebar entry opens the settings page) ----
inline constexpr ColumnDescriptor schedules_columns[] = {
    {"Ime", "name"}, {"Vrsta", "type"}, {"Vsak dan ob (UTC)", "dailyAtUtc"},
    {"Naslednji zagon", "nextRunAt"}, {"Zadnji rezultat", "lastStatus"},
};
// Offers just running and deleting. New schedules are made in settings_schedules_actions, which
// uses the same addresses for these two actions.
inline constexpr ActionDescriptor automation_schedules_actions[] = {
    {.label = "Zaženi", .method = "POST", .path = "/api/schedules/{id}/run", .flags = row_result},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/schedules/{id}",
     .confirm = "Izbrišem opravilo?",
     .flags = row_destructive},
};
inline constexpr ColumnDescriptor webhooks_columns[] = {
    {"Ime", "name"}, {"URL", "url"}, {"Vklopljen", "isEnabled"},
    {"Zadnji HTTP", "lastStatusCode"}, {"Napake", "consecutiveFailures"},
};
// The test is only queued when the server answers, so the action shows a fixed message and not the
// result. The outcome appears later in the columns lastStatusCode and consecutiveFailures.
inline constexpr ActionDescriptor automation_webhooks_actions[] = {
    {.label = "Preizkusi",
     .method = "POST",
     .path = "/api/webhooks/{id}/test",
     .success = "Preizkusno pošiljanje je v vrsti.",
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/webhooks/{id}",
     .confirm = "Izbrišem spletni kavelj?",
     .flags = row_destructive},
};
// Same two lists and the same columns as on the settings page, but with shorter action sets:
// nothing can be created or switched on and off from here.
inline constexpr TabDescriptor automation_tabs[] = {
    {"Načrtovana opravila", "/api/schedules", schedules_columns, automation_schedules_actions},
    {"Spletni kavlji", "/api/webhooks", webhooks_columns, automation_webhooks_actions},
};

// ---- audit: "Revizijski dnevnik" ----
inline constexpr ColumnDescriptor audit_columns[] = {
    {"Čas", "timestamp"}, {"Izvajalec", "actorName"}, {"Dejanje", "action"}, {"Cilj", "targetType"},
    {"OK", "success"},    {"IP", "ip"},               {"Podrobnosti", "details"},
};
// No row actions are given, so entries of the log can be read here but neither edited nor deleted.
inline constexpr TabDescriptor audit_tabs[] = {
    {"Dnevnik", "/api/audit", audit_columns, {}},
};
// Checking integrity is a GET, so it does not alter the log, and the verdict is shown to the
// operator. The export shows a fixed text instead; its name pattern gives, for example,
// audit-20310409.csv and must match the name the file is really saved under.
inline constexpr ActionDescriptor audit_actions[] = {
    {.label = "Preveri celovitost", .method = "GET", .path = "/api/audit/verify", .flags = result},
    {.label = "Izvozi",
     .method = "GET",
     .path = "/api/export/audit?format=csv",
     .permission = "data.export",
     .success = "CSV je shranjen v mapo Prenosi (audit-LLLLMMDD.csv)."},
};

// ---- updates: "Izdaje in posodobitve" ----
inline constexpr ColumnDescriptor updates_columns[] = {
    {"Izdelek", "product"},   {"Različica", "version"},          {"Kanal", "channel"},
    {"Aktivno", "isActive"},  {"Naprave", "devicesOnVersion"},   {"Velikost", "sizeBytes"},
    {"Naloženo", "createdAt"}, {"Opombe", "releaseNotes"},
};
// "row:id" copies the row's id under another key, packageId, whereas plain "row" takes the key of
// the same name. The rollout path has no {id}, so this field is what tells the server which
// package is meant.
inline constexpr FieldDescriptor update_rollout_fields[] = {
    {"packageId", "", "row:id", ""},
    {"allOnChannel", "", "const", "true"},
};
// "toggle" stands for switching isActive over, so one button serves both directions: an active
// package becomes inactive and the reverse. Channel and release notes are taken from the row so
// that the PUT still contains them.
inline constexpr FieldDescriptor update_toggle_fields[] = {
    {"channel", "", "row:channel", ""},
    {"isActive", "", "const", "toggle"},
    {"releaseNotes", "", "row:releaseNotes", ""},
};
// The rollout reaches the computers on the package's own channel, so choosing the row also chooses
// the target. Its success text reports a start and not an end; how far it has come can be followed
// in the devicesOnVersion column.
inline constexpr ActionDescriptor updates_row_actions[] = {
    {.label = "Namesti vsem na kanalu",
     .method = "POST",
     .path = "/api/updates/rollout",
     .confirm = "To različico namestim vsem računalnikom na njenem kanalu? Računalniki jo preverijo in se ob težavi "
                "sami vrnejo na prejšnjo.",
     .success = "Razširjanje se je začelo.",
     .fields = update_rollout_fields,
     .flags = row},
    {.label = "Aktiviraj / deaktiviraj",
     .method = "PUT",
     .path = "/api/updates/{id}",
     .fields = update_toggle_fields,
     .flags = row},
};
inline constexpr TabDescriptor updates_tabs[] = {
    {"Paketi", "/api/updates", updates_columns, updates_row_actions},
};
// The package file is not a field here; the "updpkg:" path of the upload action marks that special
// case. The signature is made beforehand outside the console and entered as text. Product values
// are plain identifiers, and "Admin" is the one the console asks for when it looks for its own
// update.
inline constexpr FieldDescriptor update_upload_fields[] = {
    {"product", "Izdelek", "pick:Agent=Agent|Admin=Admin|AgentX86=AgentX86|Phone=Phone", "Agent"},
    {"version", "Različica (npr. 1.2.0)", "text", ""},
    {"channel", "Kanal", "pick:Stable=Stabilni|Beta=Beta", "Stable"},
    {"signature", "Podpis (ustvarjen z orodjem VelostranVuvi.Tools sign)", "text", ""},
    {"releaseNotes", "Kaj je novo", "multi", ""},
};
// The second action only asks for the newest version and shows the answer; it installs nothing.
// Its product=Admin must stay equal to the value in update_upload_fields, or it would ask about a
// product that nobody uploads.
inline constexpr ActionDescriptor updates_actions[] = {
    {.label = "Naloži podpisan paket …",
     .method = "POST",
     .path = "updpkg:/api/updates",
     .permission = "updates.manage",
     .success = "Paket je naložen.",
     .fields = update_upload_fields},
    {.label = "Preveri posodobitev konzole",
     .method = "GET",
     .path = "/api/updates/latest?product=Admin",
     .flags = result},
};

// ---- settings: "Nastavitve" ----
inline constexpr FieldDescriptor account_name_fields[] = {
    {"displayName", "Prikazno ime", "text", ""},
};
inline constexpr FieldDescriptor account_password_fields[] = {
    {"currentPassword", "Trenutno geslo", "password", ""},
    {"newPassword", "Novo geslo", "password", ""},
};
// Switching off the second step asks for both the password and a code. One field takes either the
// current code or a recovery code, so a user who has lost the phone can still fill in the form.
inline constexpr FieldDescriptor account_mfa_off_fields[] = {
    {"password", "Geslo", "password", ""},
    {"code", "Trenutna koda ali obnovitvena koda", "text", ""},
};
// These paths contain no id because they concern the signed-in user. The tab they belong to has no
// columns and so no rows to select, which is why none of them has the row flag.
inline constexpr ActionDescriptor account_actions[] = {
    {.label = "Spremeni ime", .method = "PUT", .path = "/api/auth/profile", .fields = account_name_fields},
    {.label = "Spremeni geslo",
     .method = "POST",
     .path = "/api/auth/password",
     .success = "Geslo je spremenjeno.",
     .fields = account_password_fields},
    {.label = "Izklopi dvostopenjsko preverjanje",
     .method = "POST",
     .path = "/api/auth/mfa/disable",
     .success = "Dvostopenjska prijava je izklopljena.",
     .fields = account_mfa_off_fields},
};
// A new webhook starts enabled and with "*" for all events; to receive fewer, the operator
// replaces the star with names separated by commas.
inline constexpr FieldDescriptor webhook_new_fields[] = {
    {"name", "Ime", "text", ""},
    {"url", "Naslov HTTPS", "text", ""},
    {"events", "Dogodki (ločeni z vejico ali *)", "many:", "*"},
    {"isEnabled", "", "const", "true"},
    {"secret", "", "const", ""},
};
// The PUT goes to the webhook itself, so name, address and events are sent back from the row
// beside the switched isEnabled. A new property of webhooks would have to be added here too, or
// switching would send a request without it. The events are not a column, yet the row must contain
// them.
inline constexpr FieldDescriptor webhook_toggle_fields[] = {
    {"name", "", "row", ""},
    {"url", "", "row", ""},
    {"events", "", "row", ""},
    {"isEnabled", "", "const", "toggle"},
    {"secret", "", "const", ""},
};
// "Nov webhook" is the one action here without the row flag. It sits in the tab because the
// settings page has five tabs and no page-wide actions, so a button for the whole page would also
// stand above unrelated lists.
inline constexpr ActionDescriptor settings_webhooks_actions[] = {
    {.label = "Nov webhook",
     .method = "POST",
     .path = "/api/webhooks",
     .permission = "webhooks.manage",
     .fields = webhook_new_fields},
    {.label = "Pošlji preizkus",
     .method = "POST",
     .path = "/api/webhooks/{id}/test",
     .success = "Preizkusno pošiljanje je v vrsti; rezultat se v nekaj sekundah pojavi na seznamu.",
     .flags = row},
    {.label = "Omogoči / onemogoči",
     .method = "PUT",
     .path = "/api/webhooks/{id}",
     .permission = "webhooks.manage",
     .fields = webhook_toggle_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/webhooks/{id}",
     .permission = "webhooks.manage",
     .confirm = "Izbrišem webhook?",
     .flags = row_destructive},
};
// A schedule runs either daily at a time or at an interval. The interval counts when the time is
// left empty: no time and 90 means every hour and a half. Times are UTC, so the default 03:00 is
// 04:00 in Slovenia in winter and 05:00 in summer. The parameter changes meaning with the type:
// the text for MaintenanceMessage, the days of inactivity for StaleDeviceCleanup.
inline constexpr FieldDescriptor schedule_new_fields[] = {
    {"name", "Ime", "text", ""},
    {"type", "Vrsta",
     "pick:Backup=Backup|Diagnostics=Diagnostics|Reboot=Reboot|AgentUpdate=AgentUpdate|StaleDeviceCleanup="
     "StaleDeviceCleanup|MaintenanceMessage=MaintenanceMessage",
     "Diagnostics"},
    {"dailyAtUtc", "Vsak dan ob (HH:mm UTC, prazno = interval)", "text", "03:00"},
    {"intervalMinutes", "Ali vsakih (minut)", "int", "0"},
    {"groupId", "Skupina naprav", "group", ""},
    {"parameter", "Parameter (besedilo sporočila / dni neaktivnosti)", "text", ""},
    {"enabled", "", "const", "true"},
};
// Running posts to one address whatever the type of the schedule, so the server finds out from the
// id what to do. A manual run shows its answer at once, without waiting for nextRunAt.
inline constexpr ActionDescriptor settings_schedules_actions[] = {
    {.label = "Novo opravilo",
     .method = "POST",
     .path = "/api/schedules",
     .permission = "schedules.manage",
     .fields = schedule_new_fields},
    {.label = "Zaženi zdaj", .method = "POST", .path = "/api/schedules/{id}/run", .flags = row_result},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/schedules/{id}",
     .permission = "schedules.manage",
     .confirm = "Izbrišem opravilo?",
     .flags = row_destructive},
};
// The download page reads the same list. This tab adds codePrefix, which helps tell apart codes
// with similar labels before one is cancelled.
inline constexpr ColumnDescriptor enrollment_columns[] = {
    {"Oznaka", "label"},     {"Koda", "codePrefix"}, {"Stranka", "customerName"}, {"Porabljeno", "useCount"},
    {"Največ", "maxUses"},   {"Poteče", "expiresAt"}, {"Preklicano", "revoked"},
};
// There is no button for a new code in this tab; codes are created on the download page. A code
// cancelled in either place is the same record.
inline constexpr ActionDescriptor enrollment_actions[] = {
    {.label = "Prekliči izbrano kodo",
     .method = "DELETE",
     .path = "/api/enrollment-tokens/{id}",
     .permission = "devices.enroll",
     .confirm = "Prekličem kodo?",
     .flags = row_destructive},
};
// Two tabs share the title "Obvestila in opravila": webhooks, then schedules.
inline constexpr TabDescriptor settings_tabs[] = {
    {"Moj račun in ta računalnik", "custom:account", {}, account_actions},
    {"Strežnik", "custom:server", {}, {}},
    {"Obvestila in opravila", "/api/webhooks", webhooks_columns, settings_webhooks_actions},
    {"Obvestila in opravila", "/api/schedules", schedules_columns, settings_schedules_actions},
    {"Namestitvene kode", "/api/enrollment-tokens", enrollment_columns, enrollment_actions},
};

// ---- device: "Računalnik" (the device page's table tabs; "{dev}" is the open device) ----
inline constexpr ColumnDescriptor device_processes_columns[] = {
    {"Ime", "name"},         {"PID", "pid"},       {"Procesor %", "cpuPercent"},
    {"Pomnilnik", "workingSetBytes"}, {"Seja", "sessionId"}, {"Pot", "path"},
};
// The dot places the value inside an object, and "rowint" sends it as a number and not as text: a
// row with pid 4312 gives {"args":{"pid":4312}}.
inline constexpr FieldDescriptor process_kill_fields[] = {
    {"args.pid", "", "rowint:pid", ""},
};
// The pid comes from the list as it was loaded. A process may have ended since then and its number
// may belong to another one, so refresh an old list before ending anything.
inline constexpr ActionDescriptor device_processes_actions[] = {
    {.label = "Končaj proces",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/process.kill",
     .confirm = "Končam ta proces?",
     .fields = process_kill_fields,
     .flags = row_destructive},
};
inline constexpr ColumnDescriptor device_services_columns[] = {
    {"Prikazno ime", "displayName"}, {"Ime", "name"}, {"Stanje", "status"}, {"Način zagona", "startType"},
};
// Takes the short service name and not displayName, because that is the name services are
// controlled by: Spooler, for example, and not Print Spooler. The action word is fixed, so each of
// the three commands needs its own field table.
inline constexpr FieldDescriptor service_start_fields[] = {
    {"args.name", "", "row:name", ""},
    {"args.action", "", "const", "start"},
};
inline constexpr FieldDescriptor service_stop_fields[] = {
    {"args.name", "", "row:name", ""},
    {"args.action", "", "const", "stop"},
};
inline constexpr FieldDescriptor service_restart_fields[] = {
    {"args.name", "", "row:name", ""},
    {"args.action", "", "const", "restart"},
};
// Address and question are the same for all three actions; only the field table decides between
// start, stop and restart. When copying an entry, change its fields together with the label, or
// the button will do something other than it says.
inline constexpr ActionDescriptor device_services_actions[] = {
    {.label = "Zaženi",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/service.control",
     .confirm = "Spremenim stanje storitve?",
     .fields = service_start_fields,
     .flags = row},
    {.label = "Ustavi",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/service.control",
     .confirm = "Spremenim stanje storitve?",
     .fields = service_stop_fields,
     .flags = row},
    {.label = "Znova zaženi",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/service.control",
     .confirm = "Spremenim stanje storitve?",
     .fields = service_restart_fields,
     .flags = row},
};
inline constexpr ColumnDescriptor device_software_columns[] = {
    {"Program", "name"}, {"Različica", "version"}, {"Izdajatelj", "publisher"},
    {"Nameščeno", "installDate"}, {"Velikost", "sizeBytes"},
};
inline constexpr ColumnDescriptor device_eventlog_columns[] = {
    {"Čas", "time"}, {"Raven", "level"}, {"Vir", "source"}, {"ID", "eventId"}, {"Sporočilo", "message"},
};
inline constexpr ColumnDescriptor device_messages_columns[] = {
    {"Avtor", "authorName"}, {"Ustvarjeno", "createdAt"}, {"Sporočilo", "text"}, {"Odgovor", "response"},
};
// With expectReply on, the customer is asked to answer yes or no, and the "response" column of the
// list has room for that answer. It is off by default, so an ordinary message expects nothing
// back.
inline constexpr FieldDescriptor device_message_fields[] = {
    {"text", "Sporočilo stranki", "multi", ""},
    {"expectReply", "Vprašaj Da / Ne", "bool", "0"},
};
// The recipient is the open device from {dev}, not a selected message, so sending also works while
// the list is still empty.
inline constexpr ActionDescriptor device_messages_actions[] = {
    {.label = "Pošlji",
     .method = "POST",
     .path = "/api/devices/{dev}/messages",
     .success = "Sporočilo je poslano.",
     .fields = device_message_fields},
};
inline constexpr ColumnDescriptor device_notes_columns[] = {
    {"Opomba", "text"}, {"Avtor", "authorName"}, {"Ustvarjeno", "createdAt"},
};
inline constexpr FieldDescriptor device_note_fields[] = {
    {"text", "Opomba", "multi", ""},
};
// Deleting fills two placeholders from different sources: {dev} is the open computer and {id} the
// selected note. Adding needs only the first.
inline constexpr ActionDescriptor device_notes_actions[] = {
    {.label = "Dodaj opombo", .method = "POST", .path = "/api/devices/{dev}/notes", .fields = device_note_fields},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/devices/{dev}/notes/{id}",
     .confirm = "Izbrišem opombo?",
     .flags = row_destructive},
};
inline constexpr ColumnDescriptor device_history_columns[] = {
    {"Čas", "timestamp"}, {"Dogodek", "type"}, {"Podrobnost", "detail"}, {"Kdo", "actorName"},
};
// Clears the events of the open computer in one request, so it is marked destructive but needs no
// row; a selected event makes no difference. The question reminds the operator that the audit log
// remains.
inline constexpr ActionDescriptor device_history_actions[] = {
    {.label = "Počisti zgodovino",
     .method = "DELETE",
     .path = "/api/devices/{dev}/events",
     .permission = "devices.edit",
     .confirm = "Izbrišem vse dogodke računalnika? Revizijski dnevnik ostane.",
     .flags = destructive},
};
// A "cmd:" source names a command, and after "|" may follow its arguments as JSON. The event log
// asks for the System log at level warning for the last 72 hours, three days, with at most 200
// entries; the raw string keeps the quotes readable. The other tabs with "/api" read lists the
// server keeps for this device. Tabs with empty braces at the end are for reading only.
inline constexpr TabDescriptor device_tabs[] = {
    {"Procesi", "cmd:process.list", device_processes_columns, device_processes_actions},
    {"Storitve", "cmd:service.list", device_services_columns, device_services_actions},
    {"Programi", "cmd:software.list", device_software_columns, {}},
    {"Dnevniki dogodkov", R"(cmd:eventlog.query|{"log":"System","level":"warning","sinceHours":72,"maxEvents":200})",
     device_eventlog_columns, {}},
    {"Sporočila", "/api/devices/{dev}/messages", device_messages_columns, device_messages_actions},
    {"Opombe", "/api/devices/{dev}/notes", device_notes_columns, device_notes_actions},
    {"Zgodovina", "/api/devices/{dev}/events", device_history_columns, device_history_actions},
};

// Filled by position like people_pages. Where the last slot is empty but the page still has
// buttons, as for roles, settings and device, they come from the tabs. The insights page is not in
// this array, so code that walks only the page arrays will not meet it.
inline constexpr PageDescriptor system_pages[] = {
    {"backups", PageKind::Backups, "Varnostne kopije",
     "Kopije strežnika: nastanek, preverjanje, obnova.", backups_tabs, backups_actions},
    {"users", PageKind::Users, "Uporabniki", "Računi tehnikov in strank.", users_tabs, users_actions},
    {"roles", PageKind::Roles, "Varnost in vloge", "Vloge, dovoljenja in ključi API.", roles_tabs, {}},
    {"automation", PageKind::Automation, "Avtomatizacija",
     "Spletni kavlji in načrtovana opravila.", automation_tabs, {}},
    {"audit", PageKind::Audit, "Revizijski dnevnik", "Vsa dejanja v sistemu.", audit_tabs, audit_actions},
    {"updates", PageKind::Updates, "Izdaje in posodobitve",
     "Paketi programov in razširjanje na računalnike.", updates_tabs, updates_actions},
    {"settings", PageKind::Settings, "Nastavitve", "", settings_tabs, {}},
    {"mail", PageKind::Mail, "Obvestila po e-pošti", "Nastavitve e-pošte še niso prepisane.", {}, {}},
    {"device", PageKind::Device, "Računalnik", "", device_tabs, {}},
};

// ---- insights: "Vpogledi", outside the page table ----
inline constexpr ColumnDescriptor insights_columns[] = {
    {"Računalnik", "device"}, {"Stranka", "customer"}, {"Ocena / 100", "score"}, {"Kaj manjka", "missing"},
};
// The "device" column holds what the operator reads, while the computer is opened by deviceId, a
// separate key that the rows must also contain.
inline constexpr ActionDescriptor insights_row_actions[] = {
    {.label = "Odpri računalnik",
     .method = "GET",
     .path = "{deviceId}",
     .permission = "devices.view",
     .flags = opens_device},
};
// The score is a plain number; the heading supplies the scale, so 85 reads as 85 out of 100. The
// "missing" column beside it tells what the computer lacks.
inline constexpr TabDescriptor insights_tabs[] = {
    {"Zmožnost upravljanja", "/api/fleet/confidence", insights_columns, insights_row_actions},
};
// Leads to the web administration, where the part after "#" selects the view. It has no
// placeholder, unlike the web link of a service order, and therefore works without a selected row.
inline constexpr ActionDescriptor insights_actions[] = {
    {.label = "Odpri spletne vpoglede",
     .method = "GET",
     .path = "web:/admin/#stran=insights",
     .permission = "devices.view"},
};
// A single descriptor and not an array, with the same order of members as the entries of
// system_pages. Code that wants this page has to refer to it by name.
inline constexpr PageDescriptor insights = {
    "insights", PageKind::Insights, "Vpogledi",
    "Poglejte, katere naprave potrebujejo pozornost. Za storitve strank, tiskalnike in načrt obiskov odprite spletne "
    "vpoglede.",
    insights_tabs, insights_actions};

}  // namespace vv::pages::table_data
