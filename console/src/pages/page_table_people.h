/*
 * Describes twelve console pages as compile-time data, with no function that runs. Each page is
 * built from the bottom up: form fields go into actions, columns and row actions go into a tab
 * beside the address of its list, and tabs go into an entry of people_pages together with any
 * page-wide actions. A name must be declared before a later table can use it, so this order has to
 * stay. JSON keys recur in columns, form fields and path placeholders, so renaming one on the
 * server means changing it in several tables here.
 */
#pragma once
// Page table, pages 10 to 21: people and service (routers, customer
// subscriptions, installers, sessions, file transfers, the wall, customers,
// groups, the repair service, tickets, monitoring, alerts).
#include "pages/page_table_data.h"

namespace vv::pages::table_data {

// ---- routers: "Usmerjevalniki" ----
inline constexpr ColumnDescriptor routers_columns[] = {
    {"Ime", "name"},          {"Stranka", "customerName"}, {"Vrsta", "kind"},       {"Naslov", "baseUrl"},
    {"Uporabnik", "userName"}, {"Podomrežje", "subnet"},   {"Vklopljen", "enabled"}, {"Preizkus", "lastTestResult"},
};
// After "pick:" come value=caption pairs split by "|": "mikrotik=MikroTik" shows MikroTik and
// stands for the value mikrotik, which is also the default in both forms. The compiler joins the
// two literals, so "TP-Link / " and "Omada" form one caption and the space at the break matters. A
// kind added here appears in both the edit and the new form.
inline constexpr std::string_view router_kinds =
    "pick:mikrotik=MikroTik|fritzbox=FRITZ!Box|openwrt=OpenWrt|ubiquiti=Ubiquiti / UniFi|tplink=TP-Link / "
    "Omada|drugo=Drugo (prek računalnika v omrežju)";
// The router's password is typed into a masked field.
inline constexpr FieldDescriptor router_edit_fields[] = {
    {"customerId", "Stranka", "customer", ""},
    {"kind", "Vrsta", router_kinds, "mikrotik"},
    {"name", "Ime", "text", ""},
    {"baseUrl", "Naslov (https://...)", "text", ""},
    {"userName", "Uporabnik", "text", ""},
    {"password", "Novo geslo (prazno = ostane)", "password", ""},
    {"subnet", "Podomrežje (npr. 192.168.1.0/24)", "text", ""},
    {"enabled", "Vklopljen", "bool", "1"},
};
// Uses the same eight keys as router_edit_fields. Only the password caption differs: when editing,
// an empty password means that the old one stays, while a new router has no old one to keep. A key
// added to one form normally belongs in the other too.
inline constexpr FieldDescriptor router_new_fields[] = {
    {"customerId", "Stranka", "customer", ""},
    {"kind", "Vrsta", router_kinds, "mikrotik"},
    {"name", "Ime", "text", ""},
    {"baseUrl", "Naslov (https://...)", "text", ""},
    {"userName", "Uporabnik", "text", ""},
    {"password", "Geslo", "password", ""},
    {"subnet", "Podomrežje (npr. 192.168.1.0/24)", "text", ""},
    {"enabled", "Vklopljen", "bool", "1"},
};
// Designated initializers must follow the order in which the members are declared: label, method,
// path, permission, confirm, success, fields, flags. A member may be left out, but moving one out
// of order does not compile. Overview and test use row_result because the answer is what the
// operator wants to see; editing needs just the row.
inline constexpr ActionDescriptor routers_row_actions[] = {
    {.label = "Pregled (MikroTik)",
     .method = "GET",
     .path = "/api/routers/{id}/overview",
     .permission = "settings.manage",
     .flags = row_result},
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/routers/{id}",
     .permission = "settings.manage",
     .fields = router_edit_fields,
     .flags = row},
    {.label = "Preizkusi",
     .method = "POST",
     .path = "/api/routers/{id}/test",
     .permission = "settings.manage",
     .flags = row_result},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/routers/{id}",
     .permission = "settings.manage",
     .confirm = "Izbrišem usmerjevalnik?",
     .flags = row_destructive},
};
// A tab is filled by position: title, address of the list, columns, row actions. Buttons that
// belong to the whole page are not given here but in the page's entry in people_pages.
inline constexpr TabDescriptor routers_tabs[] = {
    {"Usmerjevalniki", "/api/routers", routers_columns, routers_row_actions},
};
// Creating posts to the collection address, without {id}, so the action needs no selected row and
// sets no flags.
inline constexpr ActionDescriptor routers_actions[] = {
    {.label = "Nov usmerjevalnik …",
     .method = "POST",
     .path = "/api/routers",
     .permission = "settings.manage",
     .fields = router_new_fields},
};

// ---- subs: "Naročnine" ----
inline constexpr ColumnDescriptor subs_columns[] = {
    {"Ime", "displayName"},        {"Uporabnik", "username"},    {"E-pošta", "email"},
    {"Velja do", "accessUntil"},   {"Mesečno", "monthlyFeeCents"}, {"Onemogočen", "isDisabled"},
    {"Zadnja prijava", "lastLoginAt"},
};
// The date travels as text in year-month-day order, for example 2031-04-09. The fee is a whole
// number of cents, so 1250 means 12.50; typing 12 would set twelve cents.
inline constexpr FieldDescriptor subs_extend_fields[] = {
    {"accessUntil", "Velja do (LLLL-MM-DD)", "text", ""},
    {"monthlyFeeCents", "Mesečno (centi)", "int", ""},
};
// Writes to the user's /access address and not to the user itself, so this form needs only the
// date and the fee and leaves name, e-mail and roles out of the request.
inline constexpr ActionDescriptor subs_row_actions[] = {
    {.label = "Podaljšaj",
     .method = "PUT",
     .path = "/api/users/{id}/access",
     .permission = "users.manage",
     .fields = subs_extend_fields,
     .flags = row},
};
// Reads the same address as the tab of the users page, but with columns for expiry and fee in
// place of roles and 2FA. A change to that answer therefore affects both pages.
inline constexpr TabDescriptor subs_tabs[] = {
    {"Računi strank", "/api/users", subs_columns, subs_row_actions},
};

// ---- download: "Namestitveni programi" ----
inline constexpr ColumnDescriptor download_columns[] = {
    {"Oznaka", "label"}, {"Stranka", "customerName"}, {"Velja do", "expiresAt"},
    {"Uporab", "useCount"}, {"Največ", "maxUses"},    {"Preklicana", "revoked"},
};
// Cancelling is sent as DELETE on the code. The list has a "revoked" column, so it is able to show
// cancelled codes beside the valid ones.
inline constexpr ActionDescriptor download_row_actions[] = {
    {.label = "Prekliči",
     .method = "DELETE",
     .path = "/api/enrollment-tokens/{id}",
     .confirm = "Prekličem kodo? Novih namestitev z njo ne bo več.",
     .flags = row_destructive},
};
inline constexpr TabDescriptor download_tabs[] = {
    {"Namestitvene kode", "/api/enrollment-tokens", download_columns, download_row_actions},
};
// The lifetime is entered in hours while the list shows a moment, expiresAt. With the default 72,
// a code made on Monday at noon runs out on Thursday at noon, or earlier once its 3 installations
// are used up.
inline constexpr FieldDescriptor download_code_fields[] = {
    {"label", "Oznaka", "text", ""},
    {"customerId", "Stranka", "customer", ""},
    {"validHours", "Velja (ur)", "int", "72"},
    {"maxUses", "Največ namestitev", "int", "3"},
};
// None of the columns above holds the code itself, so the answer to this POST, shown because of
// the result flag, is the place on this page where the operator can read it.
inline constexpr ActionDescriptor download_actions[] = {
    {.label = "Nova koda …",
     .method = "POST",
     .path = "/api/enrollment-tokens",
     .fields = download_code_fields,
     .flags = result},
};

// ---- sessions: "Seje" ----
inline constexpr ColumnDescriptor sessions_columns[] = {
    {"Začeto", "startedAt"},           {"Naprava", "deviceName"},          {"Tehnik", "userName"},
    {"Potrdila naprava", "confirmedByDevice"}, {"Trajanje (s)", "durationSeconds"}, {"Razlog konca", "endReason"},
    {"Ocena", "rating"},               {"Z IP", "clientIp"},
};
// A "const" field is not asked for: its caption is empty and the fourth slot, which is the default
// for other kinds, holds the value to send. Sessions ended from this page thus carry the reason
// ForcedByAdmin.
inline constexpr FieldDescriptor session_end_fields[] = {
    {"reason", "", "const", "ForcedByAdmin"},
};
// Ending and deleting are different steps. Ending posts to /end and cuts the live connection;
// deleting removes the session from the history with its course and recording, as the question
// tells the operator. Both need a selected row and are marked destructive.
inline constexpr ActionDescriptor sessions_row_actions[] = {
    {.label = "Poročilo …", .method = "GET", .path = "/api/sessions/{id}/report", .flags = row_result},
    {.label = "Končaj izbrane",
     .method = "POST",
     .path = "/api/sessions/{id}/end",
     .confirm = "Prekinem povezavo izbrane seje? Oddaljena povezava na napravi se prekine.",
     .fields = session_end_fields,
     .flags = row_destructive},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/sessions/{id}",
     .confirm = "Izbrišem sejo iz zgodovine (s potekom in posnetkom)? Revizijski dnevnik ostane.",
     .flags = row_destructive},
};
// Asks for one page of 500 sessions, and nothing in this table asks for a second. With 620
// sessions stored, 120 of them would not be in such an answer.
inline constexpr TabDescriptor sessions_tabs[] = {
    {"Seje", "/api/sessions?pageSize=500", sessions_columns, sessions_row_actions},
};
// "Izbriši vse končane" sends DELETE to the whole collection, with no id and no filter, so it is
// the server that must spare the running sessions the question promises to keep. It uses
// destructive and not row_destructive because no row is involved. The export's success text is
// fixed and names both folder and file pattern, for example sessions-20310409.csv, so it must be
// changed along with the code that saves the file.
inline constexpr ActionDescriptor sessions_actions[] = {
    {.label = "Izbriši vse končane",
     .method = "DELETE",
     .path = "/api/sessions",
     .confirm = "Izbrišem vse končane seje (s potekom in posnetki)? Seje, ki potekajo, ostanejo. Revizijski dnevnik "
                "ostane.",
     .flags = destructive},
    {.label = "Izvozi CSV",
     .method = "GET",
     .path = "/api/export/sessions?format=csv",
     .permission = "data.export",
     .success = "CSV je shranjen v mapo Prenosi (sessions-LLLLMMDD.csv)."},
};

// ---- files: "Datoteke" ----
inline constexpr ColumnDescriptor files_columns[] = {
    {"Ustvarjeno", "createdAt"}, {"Naprava", "deviceName"}, {"Datoteka", "fileName"}, {"Smer", "direction"},
    {"Velikost", "sizeBytes"},   {"Stanje", "status"},      {"Kdo", "userName"},
};
// The empty braces in the fourth slot mean no row actions: transfers can be looked at here but not
// changed. Like the sessions list, this one asks for 500 entries.
inline constexpr TabDescriptor files_tabs[] = {
    {"Prenosi", "/api/transfers?pageSize=500", files_columns, {}},
};

// ---- wall: "Stena" ----
inline constexpr ColumnDescriptor wall_columns[] = {
    {"Računalnik", "displayName"}, {"Stranka", "customerName"}, {"Stanje", "state"}, {"Podrobnosti", "detail"},
};
// With opens_device the path is no web address but just the id of the computer to open. deviceId
// is not among the wall columns, so the rows must bring that key along although it is not
// displayed.
inline constexpr ActionDescriptor wall_row_actions[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
};
inline constexpr TabDescriptor wall_tabs[] = {
    {"Računalniki", "/api/wall", wall_columns, wall_row_actions},
};

// ---- customers: "Stranke" ----
inline constexpr ColumnDescriptor customers_columns[] = {
    {"Ime", "name"}, {"Podjetje", "company"}, {"Podpora", "supportStatus"},
    {"Naprave", "deviceCount"}, {"Na zvezi", "onlineCount"},
};
// A field of kind "row" is copied from the selected row and not shown. The version goes back that
// way, so the server learns which state of the customer the operator was editing. Company has two
// keys, one for choosing from the list and one for typing a new name, and both belong to the form.
inline constexpr FieldDescriptor customer_edit_fields[] = {
    {"name", "Ime", "text", ""},
    {"company", "Podjetje", "company", ""},
    {"companyNew", "Novo podjetje (samo če ga ni na seznamu zgoraj)", "text", ""},
    {"notes", "Opombe", "multi", ""},
    {"supportStatus", "Podpora", "pick:Active=Aktivna|OnHold=Na čakanju|Inactive=Neaktivna|Prospect=Potencialna",
     "Active"},
    {"version", "", "row", ""},
};
// "rowarr:id" takes the row's id and wraps it in an array, since the address expects a list under
// customerIds: a row with id 7 gives [7].
inline constexpr FieldDescriptor customer_company_fields[] = {
    {"customerIds", "", "rowarr:id", ""},
    {"company", "Podjetje", "company", ""},
    {"companyNew", "Novo podjetje (samo če ga ni na seznamu zgoraj)", "text", ""},
};
// "V podjetje …" has no {id} in its path because the customer travels in the body. It still needs
// the row flag, as customer_company_fields reads the id from the selected row.
inline constexpr ActionDescriptor customers_row_actions[] = {
    {.label = "Uredi",
     .method = "PUT",
     .path = "/api/customers/{id}",
     .permission = "customers.edit",
     .fields = customer_edit_fields,
     .flags = row},
    {.label = "V podjetje …",
     .method = "POST",
     .path = "/api/companies/assign",
     .permission = "customers.edit",
     .success = "Podjetje je shranjeno.",
     .fields = customer_company_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/customers/{id}",
     .permission = "customers.edit",
     .confirm = "Izbrišem stranko?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor customers_tabs[] = {
    {"Stranke", "/api/customers", customers_columns, customers_row_actions},
};
// There is no version field, because a new customer has no earlier state to compare with. The
// support status is missing too; it can be set afterwards through customer_edit_fields.
inline constexpr FieldDescriptor customer_new_fields[] = {
    {"name", "Ime", "text", ""},
    {"company", "Podjetje", "company", ""},
    {"companyNew", "Novo podjetje (samo če ga ni na seznamu zgoraj)", "text", ""},
    {"notes", "Opombe", "multi", ""},
};
inline constexpr ActionDescriptor customers_actions[] = {
    {.label = "Nova stranka …",
     .method = "POST",
     .path = "/api/customers",
     .permission = "customers.edit",
     .fields = customer_new_fields},
    {.label = "Uvozi CSV/JSON",
     .method = "POST",
     .path = "import:/api/import/customers",
     .permission = "data.import",
     .flags = result},
};

// ---- groups: "Skupine" ----
inline constexpr ColumnDescriptor groups_columns[] = {
    {"Skupina", "name"}, {"Stranka", "customerName"}, {"Opis", "description"}, {"Naprave", "deviceCount"},
};
// customerId is passed on from the row unseen, so the PUT still names the group's customer.
// Without it, saving a new name would send a group with no customer key.
inline constexpr FieldDescriptor group_edit_fields[] = {
    {"name", "Ime", "text", ""},
    {"description", "Opis", "text", ""},
    {"customerId", "", "row", ""},
};
inline constexpr ActionDescriptor groups_row_actions[] = {
    {.label = "Uredi …", .method = "PUT", .path = "/api/groups/{id}", .fields = group_edit_fields, .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/groups/{id}",
     .confirm = "Izbrišem skupino?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor groups_tabs[] = {
    {"Skupine", "/api/groups", groups_columns, groups_row_actions},
};
// The customer is chosen here, at creation; group_edit_fields only carries the choice along.
inline constexpr FieldDescriptor group_new_fields[] = {
    {"name", "Ime", "text", ""},
    {"description", "Opis", "text", ""},
    {"customerId", "Stranka", "customer", ""},
};
inline constexpr ActionDescriptor groups_actions[] = {
    {.label = "Nova skupina …", .method = "POST", .path = "/api/groups", .fields = group_new_fields},
};

// ---- service: "Servis" ----
inline constexpr ColumnDescriptor service_columns[] = {
    {"Nalog", "code"},       {"Prevzeto", "receivedAt"}, {"Stranka", "customerName"}, {"Naprava", "_device"},
    {"Serijska", "serialNumber"}, {"Stanje", "_status"}, {"Znesek", "_total"},
};
// Seven states in the order of a repair, with the server's word on the left and the caption on the
// right. One pair runs across two literals, "InProgress=V " and "delu", and needs the space at the
// break to read "V delu".
inline constexpr FieldDescriptor service_status_fields[] = {
    {"status", "Novo stanje",
     "pick:Received=Prevzeto|Diagnosis=Diagnostika|AwaitingApproval=Čaka odobritev|InProgress=V "
     "delu|Done=Končano|HandedOver=Predano|Cancelled=Preklicano",
     "Received"},
    {"note", "Opomba (neobvezno)", "text", ""},
};
// A "sheet:" path has two parts split by "|": the address of the page and a name for the sheet.
// For id 5 and code S-12 they become /api/service-orders/5/intake.html and S-12-intake. The "web:"
// path instead points to the order in the web administration, through the part after "#".
inline constexpr ActionDescriptor service_row_actions[] = {
    {.label = "Stanje …",
     .method = "POST",
     .path = "/api/service-orders/{id}/status",
     .permission = "service.edit",
     .fields = service_status_fields,
     .flags = row},
    {.label = "Podrobnosti …", .method = "GET", .path = "/api/service-orders/{id}", .flags = row_result},
    {.label = "Prevzemni list",
     .method = "GET",
     .path = "sheet:/api/service-orders/{id}/intake.html|{code}-intake",
     .flags = row},
    {.label = "Nalepka", .method = "GET", .path = "sheet:/api/service-orders/{id}/label.html|{code}-label", .flags = row},
    {.label = "Splet", .method = "GET", .path = "web:/admin/#servis={id}", .flags = row},
};
// Asks only for open orders, so an order leaves this list once a status change makes the server
// count it as closed.
inline constexpr TabDescriptor service_tabs[] = {
    {"Nalogi", "/api/service-orders?open=true", service_columns, service_row_actions},
};
// Here value and caption are the same Slovenian word, so the word itself is what gets sent. To
// reword a caption, change only the right side of the pair; a changed left side would no longer
// match orders already stored.
inline constexpr FieldDescriptor service_intake_fields[] = {
    {"customerId", "Stranka", "customer", ""},
    {"deviceKind", "Vrsta naprave",
     "pick:Prenosnik=Prenosnik|Namizni računalnik=Namizni računalnik|Tiskalnik=Tiskalnik|Monitor=Monitor|Telefon="
     "Telefon|Tablica=Tablica|Usmerjevalnik=Usmerjevalnik|Drugo=Drugo",
     "Prenosnik"},
    {"deviceLabel", "Znamka in model", "text", ""},
    {"serialNumber", "Serijska številka", "text", ""},
    {"problem", "Opis težave", "multi", ""},
    {"notifyCustomer", "Obveščaj stranko po e-pošti", "bool", "1"},
};
inline constexpr ActionDescriptor service_actions[] = {
    {.label = "Nov prevzem",
     .method = "POST",
     .path = "/api/service-orders",
     .permission = "service.edit",
     .fields = service_intake_fields},
};

// ---- tickets: "Zahtevki" ----
inline constexpr ColumnDescriptor tickets_columns[] = {
    {"Številka", "code"},  {"Zahtevek", "title"}, {"Prednost", "priority"},        {"Stanje", "status"},
    {"Rok", "dueAt"},      {"Tehnik", "assignedToName"}, {"Stranka", "customerName"},
};
// Lists open tickets only. No row actions are given, so tickets can be read and added on this page
// but not edited or closed.
inline constexpr TabDescriptor tickets_tabs[] = {
    {"Zahtevki", "/api/tickets?status=open", tickets_columns, {}},
};
inline constexpr FieldDescriptor ticket_new_fields[] = {
    {"title", "Naslov", "text", ""},
    {"description", "Opis", "multi", ""},
    {"customerId", "Stranka", "customer", ""},
    {"deviceId", "", "const", ""},
    {"priority", "Prednost", "pick:low=Nizka|normal=Običajna|high=Visoka|urgent=Nujna", "normal"},
};
inline constexpr ActionDescriptor tickets_actions[] = {
    {.label = "Nov zahtevek …", .method = "POST", .path = "/api/tickets", .fields = ticket_new_fields},
};

// ---- monitoring: "Nadzor" ----
inline constexpr ColumnDescriptor monitoring_columns[] = {
    {"Naprava", "displayName"}, {"Stranka", "customerName"}, {"Stanje", "state"},
    {"Procesor", "cpuPercent"}, {"RAM", "ramPercent"},       {"Nazadnje viden", "lastSeenAt"},
};
// These rows are devices, so their own id is the one to open. Wall and alert rows are something
// else and name the computer in deviceId; mixing up the two placeholders would open the wrong
// record or none.
inline constexpr ActionDescriptor open_device_by_id[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{id}", .flags = opens_device},
};
// Both tabs read the device list and differ only in the health filter. A device in neither state
// is on neither tab, and each tab asks for 200 devices.
inline constexpr TabDescriptor monitoring_tabs[] = {
    {"Kritično", "/api/devices?health=Critical&pageSize=200&sort=health", monitoring_columns, open_device_by_id},
    {"Opozorilo", "/api/devices?health=Warning&pageSize=200&sort=health", monitoring_columns, open_device_by_id},
};

// ---- alerts: "Opozorila" ----
inline constexpr ColumnDescriptor alerts_active_columns[] = {
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"}, {"Opozorilo", "ruleName"},
    {"Podrobnosti", "detail"},    {"Od", "since"},
};
// Checking again works on the computer, not on the single alert: two alerts of one device lead to
// the same request, whichever row is selected.
inline constexpr ActionDescriptor alerts_active_actions[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
    {.label = "Preveri znova", .method = "POST", .path = "/api/alerts/recheck/{deviceId}", .flags = row_result},
};
// The threshold is a bare number whose unit depends on the kind: 10 means ten percent for
// DiskFull, ten hours for Offline and ten days for WarrantyExpiring. Read the two columns
// together.
inline constexpr ColumnDescriptor alert_rules_columns[] = {
    {"Pravilo", "name"}, {"Kaj opazuje", "kind"}, {"Prag", "threshold"},
    {"Kritično", "critical"}, {"Aktivnih", "activeCount"},
};
// "Uredi" and "Novo pravilo …" share these seven fields, in this order.
inline constexpr FieldDescriptor alert_rule_fields[] = {
    {"kind", "Vrsta",
     "pick:DiskFull=Poln disk|SsdWear=Obraba SSD|DiskFailure=Okvara diska (SMART)|AntivirusOff=Protivirusna zaščita "
     "izklopljena|BatteryWeak=Slaba baterija|Offline=Brez povezave|WarrantyExpiring=Garancija poteka",
     "DiskFull"},
    {"threshold", "Prag: pri disku, SSD in bateriji v %, pri »Brez povezave« v urah, pri garanciji v dneh", "int", "0"},
    {"customerId", "Stranka", "customer", ""},
    {"groupId", "Skupina", "group", ""},
    {"critical", "Kritično: pošlji tudi po e-pošti in na telefon", "bool", "0"},
    {"enabled", "Vklopljeno", "bool", "1"},
    {"name", "Ime pravila (prazno = vrsta opozorila)", "text", ""},
};
// alert_rule_fields has no hidden field for the id, so the rule being edited is named by the path
// alone.
inline constexpr ActionDescriptor alert_rules_actions[] = {
    {.label = "Uredi",
     .method = "PUT",
     .path = "/api/alert-rules/{id}",
     .permission = "settings.manage",
     .fields = alert_rule_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/alert-rules/{id}",
     .confirm = "Izbrišem pravilo?",
     .flags = row_destructive},
};
// The rows of the two tabs are different things, alerts and rules, so each tab has its own columns
// and actions. The first fills paths from deviceId, the second from id.
inline constexpr TabDescriptor alerts_tabs[] = {
    {"Dejavna", "/api/alerts", alerts_active_columns, alerts_active_actions},
    {"Pravila", "/api/alert-rules", alert_rules_columns, alert_rules_actions},
};
// "Preveri zdaj" posts without a body form or a selected row, unlike the check of one computer in
// alerts_active_actions, and shows what the server answers.
inline constexpr ActionDescriptor alerts_actions[] = {
    {.label = "Preveri zdaj", .method = "POST", .path = "/api/alert-rules/check", .flags = result},
    {.label = "Novo pravilo …",
     .method = "POST",
     .path = "/api/alert-rules",
     .permission = "settings.manage",
     .fields = alert_rule_fields},
};

// An entry is filled by position: key, PageKind, title, description, tabs, page-wide actions.
// Empty braces at the end mean that the page has no buttons of its own, as for the wall. Key and
// PageKind name the same page twice, so keep them paired and unique when adding an entry.
inline constexpr PageDescriptor people_pages[] = {
    {"routers", PageKind::Routers, "Usmerjevalniki",
     "Usmerjevalniki strank (MikroTik, FRITZ!Box, OpenWrt, Ubiquiti, TP-Link ...), prek katerih se računalniki "
     "prebudijo (Wake-on-LAN) tudi od daleč.",
     routers_tabs, routers_actions},
    {"subs", PageKind::Subscriptions, "Naročnine",
     "Stranke z dostopom od doma. Ko datum poteče, se dostop sam zapre. Datum in ceno uredite pri uporabniku.",
     subs_tabs, {}},
    {"download", PageKind::Download, "Namestitveni programi",
     "Namestitvene kode in povezave: stranka prenese program, ki se sam prijavi pod izbrano stranko.", download_tabs,
     download_actions},
    {"sessions", PageKind::Sessions, "Seje",
     "Vse oddaljene seje: kdo, kdaj in kako dolgo.", sessions_tabs, sessions_actions},
    {"files", PageKind::Files, "Datoteke",
     "Prenosi datotek med tem računalnikom in računalniki strank.", files_tabs, {}},
    {"wall", PageKind::Wall, "Stena", "Vsi računalniki na enem pogledu.", wall_tabs, {}},
    {"customers", PageKind::Customers, "Stranke",
     "Stranke, njihova podjetja in kontakti.", customers_tabs, customers_actions},
    {"groups", PageKind::Groups, "Skupine", "Skupine računalnikov.", groups_tabs, groups_actions},
    {"service", PageKind::Service, "Servis",
     "Naprave, ki jih stranke prinesejo v popravilo: prevzem, stanje, ponudba in predaja. Fotografije in postavke "
     "ponudbe urejate v spletnem skrbniku (tudi s telefonom); stranka ponudbo odobri v svojem portalu.",
     service_tabs, service_actions},
    {"tickets", PageKind::Tickets, "Zahtevki", "Prošnje strank za pomoč.", tickets_tabs, tickets_actions},
    {"monitoring", PageKind::Monitoring, "Nadzor",
     "Stanje računalnikov, ki potrebujejo pozornost.", monitoring_tabs, {}},
    {"alerts", PageKind::Alerts, "Opozorila", "Dejavna opozorila in pravila zanje.", alerts_tabs, alerts_actions},
};

}  // namespace vv::pages::table_data
