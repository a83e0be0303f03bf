/*
 * Describes ten console pages as constant data: table headings and row keys, form fields, the
 * requests behind the buttons and the path each tab lists. The data nests upwards: columns and row
 * actions make a tab, tabs and page actions make a page, and fleet_pages at the end collects the
 * pages. Row actions carry a flag that needs a selected row, and names in braces in their paths
 * stand for values of that row; page actions work without one. An array must be declared before
 * the one that names it. Nothing here runs, so a misspelt key or path still compiles.
 */
#pragma once
// Page table, first ten pages: fleet care (Windows updates, software
// deployment, security baseline, automatic repairs, system manager, customer
// printers, licences, scripts, installed software, customer network).
#include "pages/page_table_data.h"

namespace vv::pages::table_data {

// Shared by several pages.
inline constexpr ActionDescriptor open_device_by_device_id[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
};

// ---- patches: "Posodobitve Windows" ----
inline constexpr ColumnDescriptor patches_devices_columns[] = {
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"},   {"Stanje", "compliance"},
    {"Čaka", "pending"},          {"Varnostne", "securityPending"}, {"Ponovni zagon", "rebootRequired"},
    {"Prebrano", "scannedAt"},    {"Pravilo", "policyName"},
};
// A blank answer has a meaning here: with no ids given, the install covers everything that is
// pending. Field records put the key first and the label second, the reverse of column records.
// Both places take string literals, so a swapped pair still compiles.
inline constexpr FieldDescriptor patches_install_fields[] = {
    {"updateIds", "Samo te (ID-ji, prazno = vse)", "text", ""},
};
// Scan and install find the computer through {deviceId}, so the rows need that value although no
// column shows it. The scan only reports that it has started; the install asks first, because it
// changes the computer. Designated initializers must follow the order in which the members are
// declared, so new entries keep the sequence seen here: label, method, path, permission, message,
// fields, flags.
inline constexpr ActionDescriptor patches_devices_actions[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
    {.label = "Preberi posodobitve",
     .method = "POST",
     .path = "/api/devices/{deviceId}/patches/scan",
     .permission = "patches.manage",
     .success = "Branje teče (do 4 minute).",
     .flags = row},
    {.label = "Namesti vse",
     .method = "POST",
     .path = "/api/devices/{deviceId}/patches/install",
     .permission = "patches.manage",
     .confirm = "Namestim vse čakajoče posodobitve? Nameščanje teče v ozadju, stranka je obveščena.",
     .fields = patches_install_fields,
     .flags = row},
};
// One row is one update counted over the fleet, so there is a number of computers and no single
// computer to open. The row also needs updateId, which the action below puts in its path.
inline constexpr ColumnDescriptor patches_updates_columns[] = {
    {"Posodobitev", "title"}, {"KB", "kb"},           {"Vrsta", "category"},
    {"Resnost", "severity"},  {"Računalnikov", "devices"}, {"Odločitev", "decision"},
};
// A pick list is a series of value=label pairs divided by bars. Choosing "Zavrni" gives the value
// declined; the last pair has nothing before its equals sign, so clearing a decision gives an
// empty value. The starting value is written as the value, approved, and not as its label.
inline constexpr FieldDescriptor patches_decision_fields[] = {
    {"decision", "Odločitev", "pick:approved=Odobri|declined=Zavrni|=Brez odločitve", "approved"},
};
// The button is labelled for the usual case, but its form covers all three outcomes: approve,
// decline or clear. All go to the same address as a PUT, so a later choice replaces the earlier
// one.
inline constexpr ActionDescriptor patches_updates_actions[] = {
    {.label = "Odobri",
     .method = "PUT",
     .path = "/api/patches/updates/{updateId}/decision",
     .permission = "patches.manage",
     .fields = patches_decision_fields,
     .flags = row},
};
// Only part of a policy is visible in the table. The switches for definitions, quality updates,
// drivers and feature updates, the weekdays, the end hour and the restart rule appear only in the
// form.
inline constexpr ColumnDescriptor patches_policies_columns[] = {
    {"Ime", "name"},           {"Stranka", "customerName"},  {"Skupina", "groupName"},
    {"Vklopljeno", "enabled"}, {"Varnostne", "autoSecurity"}, {"Kritične", "autoCritical"},
    {"Zamik (dni)", "deferDays"}, {"Okno", "windowStartHour"}, {"Računalnikov", "devices"},
};
// "Uredi …" and "Novo pravilo …" share these fifteen fields.
inline constexpr FieldDescriptor patch_policy_fields[] = {
    {"name", "Ime", "text", ""},
    {"customerId", "Stranka", "customer", ""},
    {"enabled", "Vklopljeno", "bool", "1"},
    {"autoSecurity", "Samodejno varnostne", "bool", "1"},
    {"autoCritical", "Samodejno kritične", "bool", "1"},
    {"autoDefinitions", "Samodejno definicije", "bool", "1"},
    {"autoQuality", "Samodejno kakovostne", "bool", ""},
    {"autoDrivers", "Samodejno gonilniki", "bool", ""},
    {"autoFeature", "Samodejno nove različice", "bool", ""},
    {"deferDays", "Zamik (dni)", "int", "0"},
    {"windowDays", "Dnevi (bitna maska, 127 = vsak dan)", "int", "127"},
    {"windowStartHour", "Okno od (ura)", "int", "18"},
    {"windowEndHour", "Okno do (ura)", "int", "23"},
    {"reboot", "Ponovni zagon", "pick:when-nobody=Ko nihče ne dela|ask=Vprašaj|never=Nikoli", "when-nobody"},
    {"autoUpdatePrograms", "Posodabljaj tudi programe", "bool", ""},
};
// Edit and delete share one address and differ by method, both using the id of the policy row. The
// delete text states the consequence: the computers are not left without a policy but fall back to
// the general one.
inline constexpr ActionDescriptor patches_policies_actions[] = {
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/patch-policies/{id}",
     .permission = "patches.manage",
     .fields = patch_policy_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/patch-policies/{id}",
     .permission = "patches.manage",
     .confirm = "Računalniki tega pravila potem sledijo splošnemu pravilu.",
     .flags = row_destructive},
};
// A tab ties together a heading, a list path, the columns and the row actions. The last two must
// fit the rows that the path returns: here the actions need deviceId, updateId and id in turn, and
// pairing the wrong sets would still compile.
inline constexpr TabDescriptor patches_tabs[] = {
    {"Računalniki", "/api/patches", patches_devices_columns, patches_devices_actions},
    {"Posodobitve na floti", "/api/patches/updates", patches_updates_columns, patches_updates_actions},
    {"Pravila", "/api/patch-policies", patches_policies_columns, patches_policies_actions},
};
// A new policy starts with security, critical and definition updates on and the other switches
// except "Vklopljeno" off, no delay, and a window from 18 to 23. The weekday mask starts at 127,
// which is 1+2+4+8+16+32+64, one bit for each of the seven days; clearing one bit removes one day.
inline constexpr ActionDescriptor patches_actions[] = {
    {.label = "Novo pravilo …",
     .method = "POST",
     .path = "/api/patch-policies",
     .permission = "patches.manage",
     .fields = patch_policy_fields},
};

// ---- deploy: "Namestitev programov" ----
inline constexpr ColumnDescriptor deploy_catalog_columns[] = {
    {"Program", "name"},       {"Winget ID", "wingetId"}, {"Kategorija", "category"},
    {"Nameščen", "installed"}, {"Zastarel", "outdated"},  {"Pravil", "assignments"},
};
// The devices type is for choosing several computers, unlike the device type in the network forms,
// which fills a single id. The choice of action is a one-time order and leaves no lasting rule
// behind.
inline constexpr FieldDescriptor deploy_install_fields[] = {
    {"deviceIds", "Računalniki", "devices", ""},
    {"action", "Dejanje", "pick:install=Namesti|upgrade=Posodobi|uninstall=Odstrani", "install"},
};
// Unlike an install, this sets a lasting rule for a customer. The three modes exclude each other:
// a program is required, kept up to date or forbidden, and the form starts at required.
inline constexpr FieldDescriptor deploy_assign_fields[] = {
    {"packageId", "ID programa", "text", ""},
    {"customerId", "Stranka", "customer", ""},
    {"mode", "Način", "pick:required=Obvezen|keep-updated=Vedno posodobljen|forbidden=Prepovedan", "required"},
};
// The install message says only that jobs are queued, not that anything is installed; how they end
// is seen in the jobs tab. Deletion concerns the catalogue entry, as its confirmation says, and
// uses the id of that entry.
inline constexpr ActionDescriptor deploy_catalog_actions[] = {
    {.label = "Namesti na …",
     .method = "POST",
     .path = "/api/software-deploy",
     .permission = "software.deploy",
     .success = "Opravila so v vrsti.",
     .fields = deploy_install_fields,
     .flags = row},
    {.label = "Dodeli stranki",
     .method = "POST",
     .path = "/api/software-assignments",
     .permission = "software.deploy",
     .fields = deploy_assign_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/software-catalog/{id}",
     .permission = "software.deploy",
     .confirm = "Program izbrišem iz kataloga?",
     .flags = row_destructive},
};
// Program and customer are shown by name, while the form that creates a rule sends packageId and
// customerId. The two sets of keys are therefore not interchangeable.
inline constexpr ColumnDescriptor deploy_assignments_columns[] = {
    {"Program", "packageName"}, {"Stranka", "customerName"}, {"Skupina", "groupName"},
    {"Način", "mode"},          {"Skladni", "compliant"},    {"Manjka", "missing"},
};
// There is no confirmation text here, so besides the method only the destructive flag marks this
// as a deletion. The id is that of the rule, not of the program it names.
inline constexpr ActionDescriptor deploy_assignments_actions[] = {
    {.label = "Odstrani",
     .method = "DELETE",
     .path = "/api/software-assignments/{id}",
     .permission = "software.deploy",
     .flags = row_destructive},
};
inline constexpr ColumnDescriptor deploy_bundles_columns[] = {
    {"Paket", "name"}, {"Programi", "wingetIds"},
};
inline constexpr ActionDescriptor deploy_bundles_actions[] = {
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/software-bundles/{id}",
     .permission = "software.deploy",
     .flags = row_destructive},
};
// One row pairs one computer with one program that departs from a rule, so the rows can use the
// shared action that opens a computer by deviceId.
inline constexpr ColumnDescriptor deploy_compliance_columns[] = {
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"}, {"Vrsta", "kind"}, {"Program", "packageName"},
};
// Queued work is followed here: the state shows how far a job has come and the error column why it
// failed. The kind column tells different sorts of jobs apart, as the list comes from the general
// management path and not from the deployment one.
inline constexpr ColumnDescriptor deploy_jobs_columns[] = {
    {"Računalnik", "deviceName"}, {"Vrsta", "kind"},          {"Dejanje", "action"},       {"Cilji", "targets"},
    {"Stanje", "state"},          {"Zahteval", "requestedBy"}, {"Ustvarjeno", "createdAt"}, {"Napaka", "error"},
};
// The empty braces give the jobs tab no row actions, so it is for reading only. The deviations tab
// borrows the shared list, which works only while its rows carry deviceId.
inline constexpr TabDescriptor deploy_tabs[] = {
    {"Katalog", "/api/software-catalog", deploy_catalog_columns, deploy_catalog_actions},
    {"Pravila po strankah", "/api/software-assignments", deploy_assignments_columns, deploy_assignments_actions},
    {"Paketi", "/api/software-bundles", deploy_bundles_columns, deploy_bundles_actions},
    {"Odstopanja", "/api/software-compliance", deploy_compliance_columns, open_device_by_device_id},
    {"Opravila", "/api/management/jobs", deploy_jobs_columns, {}},
};
inline constexpr FieldDescriptor deploy_add_program_fields[] = {
    {"wingetId", "Winget ID (npr. Google.Chrome)", "text", ""},
    {"name", "Ime", "text", ""},
    {"category", "Kategorija", "text", ""},
};
// Several programs go into one text value with commas between them, so a bundle of two is entered
// as first.id,second.id. The bundles table reads the same wingetIds key back.
inline constexpr FieldDescriptor deploy_bundle_fields[] = {
    {"name", "Ime paketa", "text", ""},
    {"wingetIds", "Winget ID-ji, ločeni z vejico", "text", ""},
};
// The local: prefix stands where other actions have a server path, so this text is not an address
// and must stay in step with the code that recognises it. Being constexpr, the record can be
// copied into the action arrays of both the deployment and the scripts page, which keeps the two
// buttons identical. It needs the scripts permission on both pages, also where its neighbours need
// software.deploy.
inline constexpr ActionDescriptor script_file_action = {.label = "Dodaj skripto iz računalnika (.cmd, .bat, .ps1) …",
                                                       .method = "POST",
                                                       .path = "local:script-file",
                                                       .permission = "scripts.manage"};
// The last entry reaches all computers at once and has neither a row nor a form, so the
// confirmation is the only step between the click and the request. Its result flag has the answer
// shown afterwards.
inline constexpr ActionDescriptor deploy_actions[] = {
    {.label = "Dodaj program …",
     .method = "POST",
     .path = "/api/software-catalog",
     .permission = "software.deploy",
     .fields = deploy_add_program_fields},
    {.label = "Nov paket …",
     .method = "POST",
     .path = "/api/software-bundles",
     .permission = "software.deploy",
     .fields = deploy_bundle_fields},
    script_file_action,
    {.label = "Posodobi vse zastarele",
     .method = "POST",
     .path = "/api/software-deploy/upgrade-all",
     .permission = "software.deploy",
     .confirm = "Posodobim vse zastarele programe na vseh računalnikih?",
     .flags = result},
};

// ---- baseline: "Varnostna osnova" ----
inline constexpr ColumnDescriptor baseline_devices_columns[] = {
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"}, {"Ocena", "score"},     {"Napak", "failed"},
    {"Opozoril", "warnings"},     {"Sistem", "osCaption"},     {"Pregledano", "checkedAt"},
};
// Two requests look alike but differ in effect: the GET reads the checks already stored for the
// computer, while the POST starts a new one and therefore names a permission. Both show their
// answer.
inline constexpr ActionDescriptor baseline_devices_actions[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
    {.label = "Preverjanja", .method = "GET", .path = "/api/devices/{deviceId}/security", .flags = row_result},
    {.label = "Preglej zdaj",
     .method = "POST",
     .path = "/api/devices/{deviceId}/security/check",
     .permission = "security.manage",
     .flags = row_result},
};
// One row is one change of one check on one computer, with the state before it in from and the
// state after it in to. A check that changed twice would thus take two rows.
inline constexpr ColumnDescriptor baseline_changes_columns[] = {
    {"Računalnik", "deviceName"}, {"Kdaj", "at"}, {"Preverjanje", "title"},
    {"Prej", "from"},             {"Zdaj", "to"}, {"Podrobnosti", "detail"},
};
inline constexpr ColumnDescriptor baseline_exceptions_columns[] = {
    {"Preverjanje", "title"}, {"Stranka", "customerName"}, {"Računalnik", "deviceName"},
    {"Razlog", "reason"},     {"Kdo", "createdBy"},
};
inline constexpr ActionDescriptor baseline_exceptions_actions[] = {
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/security/exceptions/{id}",
     .permission = "security.manage",
     .flags = row_destructive},
};
// The period of 14 days is written twice in the changes tab, in the heading and in the query, and
// both must be changed together. That tab has no row actions, since its rows are history.
inline constexpr TabDescriptor baseline_tabs[] = {
    {"Računalniki", "/api/security", baseline_devices_columns, baseline_devices_actions},
    {"Spremembe v 14 dneh", "/api/security/changes?days=14", baseline_changes_columns, {}},
    {"Izjeme", "/api/security/exceptions", baseline_exceptions_columns, baseline_exceptions_actions},
};

// ---- healing: "Samodejna popravila" ----
inline constexpr ColumnDescriptor healing_rules_columns[] = {
    {"Ime", "name"},        {"Vklopljeno", "enabled"},       {"Ko", "triggerText"},
    {"Naredi", "actionText"}, {"Način", "mode"},              {"Stranka", "customerName"},
    {"Premor (h)", "cooldownHours"}, {"Izvedb v 30 dneh", "runsLast30Days"},
};
// "Uredi …" and "Novo pravilo …" share these fields.
inline constexpr FieldDescriptor healing_rule_fields[] = {
    {"name", "Ime", "text", ""},
    {"trigger", "Ko (npr. disk-full, offline, service-stopped)", "text", ""},
    {"action", "Naredi (npr. cleanup-temp, restart-service)", "text", ""},
    {"mode", "Način", "pick:approve=Počakaj odobritev|auto=Samodejno", "approve"},
    {"customerId", "Stranka", "customer", ""},
    {"cooldownHours", "Premor (ur)", "int", "24"},
    {"enabled", "Vklopljeno", "bool", "1"},
};
// The table shows readable text from triggerText and actionText, but the form works with the codes
// in trigger and action, such as disk-full and cleanup-temp. Keys copied from the columns would
// not fit the form.
inline constexpr ActionDescriptor healing_rules_actions[] = {
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/automation/rules/{id}",
     .permission = "automation.manage",
     .fields = healing_rule_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/automation/rules/{id}",
     .permission = "automation.manage",
     .confirm = "Izbrišem pravilo?",
     .flags = row_destructive},
};
// A run keeps the reason it was triggered, its output and who decided on it, so the table also
// serves as a record of past approvals.
inline constexpr ColumnDescriptor healing_runs_columns[] = {
    {"Pravilo", "ruleName"}, {"Računalnik", "deviceName"}, {"Kdaj", "at"},          {"Zakaj", "triggerDetail"},
    {"Stanje", "state"},     {"Izpis", "output"},          {"Odločil", "decidedBy"},
};
// The id in the first two paths is that of the run, not of its rule, while the last action needs
// deviceId; a row must carry both. Approving shows the answer, dismissing does not. These
// decisions matter for rules in approve mode, since an auto rule does not wait.
inline constexpr ActionDescriptor healing_runs_actions[] = {
    {.label = "Odobri",
     .method = "POST",
     .path = "/api/automation/runs/{id}/approve",
     .permission = "automation.manage",
     .flags = row_result},
    {.label = "Zavrni",
     .method = "POST",
     .path = "/api/automation/runs/{id}/dismiss",
     .permission = "automation.manage",
     .flags = row},
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
};
inline constexpr TabDescriptor healing_tabs[] = {
    {"Pravila", "/api/automation/rules", healing_rules_columns, healing_rules_actions},
    {"Izvedbe", "/api/automation/runs", healing_runs_columns, healing_runs_actions},
};
// The suggested rules are added without a form and the answer is shown. A rule made by hand starts
// enabled, but waits for approval and pauses for 24 hours, so automatic action has to be chosen on
// purpose.
inline constexpr ActionDescriptor healing_actions[] = {
    {.label = "Dodaj priporočena",
     .method = "POST",
     .path = "/api/automation/rules/suggested",
     .permission = "automation.manage",
     .flags = result},
    {.label = "Novo pravilo …",
     .method = "POST",
     .path = "/api/automation/rules",
     .permission = "automation.manage",
     .fields = healing_rule_fields},
};

// ---- system: "Upravitelj sistema" ----
inline constexpr ColumnDescriptor system_devices_columns[] = {
    {"Računalnik", "displayName"}, {"Stranka", "customerName"}, {"Stanje", "state"}, {"Sistem", "osName"},
};
// The rows are the devices themselves, so their key is {id} and not {deviceId} as in the other
// tables. That is why this list has its own open action instead of the shared one. The other
// entries fetch one kind of information each and show the answer.
inline constexpr ActionDescriptor system_devices_actions[] = {
    {.label = "Odpri", .method = "GET", .path = "{id}", .flags = opens_device},
    {.label = "Diagnoza", .method = "GET", .path = "/api/devices/{id}/diagnosis", .flags = row_result},
    {.label = "Zagonski programi", .method = "GET", .path = "/api/devices/{id}/system/startup", .flags = row_result},
    {.label = "Opravila", .method = "GET", .path = "/api/devices/{id}/system/tasks", .flags = row_result},
    {.label = "Računi", .method = "GET", .path = "/api/devices/{id}/system/users", .flags = row_result},
    {.label = "Tiskalniki", .method = "GET", .path = "/api/devices/{id}/system/printers", .flags = row_result},
    {.label = "Preberi licence", .method = "POST", .path = "/api/devices/{id}/licenses/read", .flags = row_result},
};
// The page size is part of the list path, so the number of rows requested at once, 1000, is
// changed here.
inline constexpr TabDescriptor system_tabs[] = {
    {"Računalniki", "/api/devices?pageSize=1000", system_devices_columns, system_devices_actions},
};

// ---- printers: "Tiskalniki" ----
inline constexpr ColumnDescriptor printers_columns[] = {
    {"Ime", "name"},        {"Stranka", "customerName"}, {"Naslov", "address"},
    {"Gonilnik", "driver"}, {"Za nove računalnike", "forNewComputers"},
};
// The path names only the printer, yet the request reaches all computers of the customer it
// belongs to. This is why a single row action asks for confirmation and shows what came of it.
inline constexpr ActionDescriptor printers_row_actions[] = {
    {.label = "Namesti na vse",
     .method = "POST",
     .path = "/api/customer-printers/{id}/deploy",
     .permission = "devices.services",
     .confirm = "Namestim tiskalnik na vse računalnike te stranke?",
     .flags = row_result},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/customer-printers/{id}",
     .permission = "devices.services",
     .confirm = "Izbrišem tiskalnik?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor printers_tabs[] = {
    {"Tiskalniki strank", "/api/customer-printers", printers_columns, printers_row_actions},
};
// The driver is given by the name Windows knows it by, not as a file. The switch for new computers
// starts on, so a printer also reaches computers added later unless it is cleared.
inline constexpr FieldDescriptor printer_fields[] = {
    {"customerId", "Stranka", "customer", ""},
    {"name", "Ime", "text", ""},
    {"address", "IP naslov", "text", ""},
    {"driver", "Gonilnik (ime iz Windows)", "text", ""},
    {"forNewComputers", "Namesti tudi na nove računalnike", "bool", "1"},
};
inline constexpr ActionDescriptor printers_actions[] = {
    {.label = "Nov tiskalnik …",
     .method = "POST",
     .path = "/api/customer-printers",
     .permission = "devices.services",
     .fields = printer_fields},
};

// ---- licenses: "Licence" ----
inline constexpr ColumnDescriptor licenses_columns[] = {
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"}, {"Windows", "windows"},
    {"Stanje", "windowsText"},    {"Vrsta", "windowsChannel"}, {"Ključ", "partialKey"},
    {"Office", "office"},         {"Ključ v BIOS-u", "firmwareKey"}, {"Prebrano", "readAt"},
};
// The second action calls the same endpoint as "Preberi licence" on the system page, only with
// {deviceId} in place of {id}. A change to that endpoint concerns both tables.
inline constexpr ActionDescriptor licenses_row_actions[] = {
    {.label = "Odpri računalnik", .method = "GET", .path = "{deviceId}", .flags = opens_device},
    {.label = "Preberi znova", .method = "POST", .path = "/api/devices/{deviceId}/licenses/read", .flags = row_result},
};
inline constexpr TabDescriptor licenses_tabs[] = {
    {"Licence", "/api/licenses", licenses_columns, licenses_row_actions},
};

// ---- scripts: "Skripte" ----
inline constexpr ColumnDescriptor scripts_columns[] = {
    {"Ime", "name"},            {"Opis", "description"},              {"Odobrena", "approved"},
    {"Odobril", "approvedBy"},  {"Omejitev (s)", "timeoutSeconds"},   {"Spremenjena", "updatedAt"},
};
// "Uredi" and "Nova skripta …" share these fields.
inline constexpr FieldDescriptor script_fields[] = {
    {"name", "Ime", "text", ""},
    {"description", "Opis", "text", ""},
    {"content", "PowerShell ali .cmd (za .cmd naj bo prva vrstica ::cmd); teče kot SYSTEM", "multi", ""},
    {"timeoutSeconds", "Omejitev (s)", "int", "300"},
};
// Saving an edit removes the approval, as the success message says, so the order is edit first and
// approve afterwards: a script approved, then edited, must be approved again before it can run.
// The approval asks for confirmation because the script then runs as SYSTEM. The time limit in the
// form starts at 300 seconds, which is five minutes.
inline constexpr ActionDescriptor scripts_row_actions[] = {
    {.label = "Uredi",
     .method = "PUT",
     .path = "/api/scripts/{id}",
     .permission = "scripts.manage",
     .success = "Shranjeno; odobritev je odstranjena.",
     .fields = script_fields,
     .flags = row},
    {.label = "Odobri",
     .method = "POST",
     .path = "/api/scripts/{id}/approve",
     .permission = "scripts.manage",
     .confirm = "Odobrena skripta teče kot SYSTEM na računalnikih strank. Odobrim?",
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/scripts/{id}",
     .permission = "scripts.manage",
     .confirm = "Skripta bo izbrisana iz knjižnice.",
     .flags = row_destructive},
};
// The table lists the scripts of a profile by name through scriptNames, while the form below works
// with their ids in scriptIds.
inline constexpr ColumnDescriptor script_profiles_columns[] = {
    {"Ime", "name"}, {"Opis", "description"}, {"Skripte", "scriptNames"}, {"Pripravljen", "runnable"},
};
// "Uredi …" and "Nov profil …" share these fields.
inline constexpr FieldDescriptor script_profile_fields[] = {
    {"name", "Ime", "text", ""},
    {"description", "Opis", "text", ""},
    {"scriptIds", "Skripte v profilu", "many:/api/scripts|id", ""},
};
// The form behind the edit action has a field of the many type, whose text holds a list path and,
// after the bar, the key taken from each chosen row. Here the choices come from /api/scripts and
// their id values are collected.
inline constexpr ActionDescriptor script_profiles_actions[] = {
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/script-profiles/{id}",
     .permission = "scripts.manage",
     .fields = script_profile_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/script-profiles/{id}",
     .permission = "scripts.manage",
     .flags = row_destructive},
};
// The path of the first tab is also the source of choices in the profile form, so a change to the
// rows of that list, above all to their id, affects both.
inline constexpr TabDescriptor scripts_tabs[] = {
    {"Skripte", "/api/scripts", scripts_columns, scripts_row_actions},
    {"Profili za nove računalnike", "/api/script-profiles", script_profiles_columns, script_profiles_actions},
};
// The digest ties the entry to one exact file: if the content behind the link changes, its SHA-256
// no longer matches. It is 32 bytes long, so 64 characters when written in hexadecimal. The
// arguments are meant for switches such as those for a silent install.
inline constexpr FieldDescriptor script_program_fields[] = {
    {"name", "Ime programa", "text", ""},
    {"url", "Povezava https://… do .exe, .msi, .cmd ali .bat", "text", ""},
    {"sha256", "SHA-256 datoteke (obvezno)", "text", ""},
    {"args", "Argumenti (npr. /S ali /quiet)", "text", ""},
};
// A program added from a link is stored among the scripts, and its message sends the user to that
// list to approve it. Adding it therefore does not run it. The shared file action is copied in
// here as on the deployment page.
inline constexpr ActionDescriptor scripts_actions[] = {
    {.label = "Nov profil …",
     .method = "POST",
     .path = "/api/script-profiles",
     .permission = "scripts.manage",
     .fields = script_profile_fields},
    {.label = "Nova skripta …",
     .method = "POST",
     .path = "/api/scripts",
     .permission = "scripts.manage",
     .fields = script_fields},
    script_file_action,
    {.label = "Nov program ali .cmd s povezave …",
     .method = "POST",
     .path = "/api/scripts/program",
     .permission = "scripts.manage",
     .success = "Shranjeno. Odobrite ga v seznamu skript.",
     .fields = script_program_fields},
};

// ---- software: "Programi" ----
inline constexpr ColumnDescriptor software_outdated_columns[] = {
    {"Program", "name"},         {"Različica", "version"},     {"Novejša", "availableVersion"},
    {"Založnik", "publisher"},   {"Računalnik", "deviceName"}, {"Stranka", "customerName"},
};
// A row is an event and not a current state: it has an old and a new version, and the kind says
// which sort of change it was.
inline constexpr ColumnDescriptor software_changes_columns[] = {
    {"Kdaj", "at"},      {"Računalnik", "deviceName"}, {"Sprememba", "kind"},
    {"Program", "name"}, {"Prej", "oldVersion"},       {"Zdaj", "newVersion"},
};
// The keys match those of the outdated table, except that scope takes the place of
// availableVersion.
inline constexpr ColumnDescriptor software_all_columns[] = {
    {"Program", "name"},          {"Različica", "version"},     {"Založnik", "publisher"},
    {"Računalnik", "deviceName"}, {"Stranka", "customerName"},  {"Za", "scope"},
};
// The first and last tabs read the same endpoint, and only the outdated=true query narrows the
// first. The 7 days of the middle tab stand in both its heading and its query and must change
// together. All three rely on deviceId in their rows for the shared open action.
inline constexpr TabDescriptor software_tabs[] = {
    {"Zastareli programi", "/api/software?outdated=true", software_outdated_columns, open_device_by_device_id},
    {"Spremembe v 7 dneh", "/api/software/changes?days=7", software_changes_columns, open_device_by_device_id},
    {"Vsi programi", "/api/software", software_all_columns, open_device_by_device_id},
};

// ---- network: "Omrežje" (the sidebar entry has a drawer of its own) ----
inline constexpr ColumnDescriptor network_sites_columns[] = {
    {"Lokacija", "name"},         {"Stranka", "customerName"},  {"Bralnik", "probeName"},
    {"Vklopljeno", "enabled"},    {"Privolitev", "consentMethod"}, {"Naprav", "deviceCount"},
    {"Ključnih ne dela", "keyDown"}, {"Pregledano", "lastScanAt"},
};
// One form serves both directions: it starts ticked to switch the site on, and clearing it
// switches the site off.
inline constexpr FieldDescriptor network_enable_fields[] = {
    {"enabled", "Vklopljeno", "bool", "1"},
};
// Consent is recorded as how it was given and by whom. The form starts at consent given during
// installation; written consent has to be chosen.
inline constexpr FieldDescriptor network_consent_fields[] = {
    {"method", "Kako", "pick:installer=Ob namestitvi|written=Pisno", "installer"},
    {"by", "Kdo je privolil", "text", ""},
};
// The probe is a single computer that does the scanning from inside the network. The multi type is
// used for the IP plan and the notes, which can run over several lines.
inline constexpr FieldDescriptor network_site_fields[] = {
    {"customerId", "Stranka", "customer", ""},
    {"name", "Ime lokacije", "text", ""},
    {"probeDeviceId", "Bralnik (računalnik, ki pregleduje omrežje)", "device", ""},
    {"ipPlan", "Načrt IP", "multi", ""},
    {"vlans", "VLAN-i", "text", ""},
    {"notes", "Opombe", "multi", ""},
};
// Showing the devices, editing and deleting use the same site address and differ only by method.
// Switching on and recording consent have endpoints of their own, and the edit form holds neither
// value, so changing a name or a plan does not send them. A scan shows its answer, while the check
// of key devices does not.
inline constexpr ActionDescriptor network_sites_actions[] = {
    {.label = "Preglej zdaj",
     .method = "POST",
     .path = "/api/network-sites/{id}/scan",
     .permission = "network.manage",
     .flags = row_result},
    {.label = "Preveri ključne",
     .method = "POST",
     .path = "/api/network-sites/{id}/check",
     .permission = "network.manage",
     .flags = row},
    {.label = "Naprave", .method = "GET", .path = "/api/network-sites/{id}", .flags = row_result},
    {.label = "Vklopi / izklopi",
     .method = "POST",
     .path = "/api/network-sites/{id}/enable",
     .permission = "network.manage",
     .fields = network_enable_fields,
     .flags = row},
    {.label = "Privolitev stranke",
     .method = "POST",
     .path = "/api/network-sites/{id}/consent",
     .permission = "network.manage",
     .fields = network_consent_fields,
     .flags = row},
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/network-sites/{id}",
     .permission = "network.manage",
     .fields = network_site_fields,
     .flags = row},
    {.label = "Izbriši",
     .method = "DELETE",
     .path = "/api/network-sites/{id}",
     .permission = "network.manage",
     .confirm = "Izbrišem lokacijo in njene naprave?",
     .flags = row_destructive},
};
inline constexpr TabDescriptor network_tabs[] = {
    {"Lokacije", "/api/network-sites", network_sites_columns, network_sites_actions},
};
inline constexpr FieldDescriptor network_quick_fields[] = {
    {"deviceId", "Kateri računalnik naj pregleda omrežje?", "device", ""},
};
// This is the first of two steps: the request creates a site from the chosen computer, and the
// scan is then started from the new row, as the message says. It needs no selected row, so it also
// works while the list is empty.
inline constexpr ActionDescriptor network_actions[] = {
    {.label = "Preglej omrežje računalnika …",
     .method = "POST",
     .path = "/api/network-sites/quick",
     .permission = "network.manage",
     .success = "Lokacija je ustvarjena; zaženite »Preglej zdaj«.",
     .fields = network_quick_fields},
};

// Each entry gives a key, a kind, a title, a description, the tabs and the page actions, in that
// order. Nothing but the entry itself ties a kind to its tables, so the two must be matched by
// hand. Empty braces mean no page actions, as for baseline, system, licenses and software.
// Adjacent string literals are joined without a space, so a description split over lines needs one
// at the end of each piece but the last.
inline constexpr PageDescriptor fleet_pages[] = {
    {"patches", PageKind::Patches, "Posodobitve Windows",
     "Posodobitve Windows na vseh računalnikih: kaj čaka, kaj je kritično, pravila za samodejno nameščanje. Stranka "
     "vidi obvestilo, ko se nameščanje začne (razen pri računalnikih s tiho privolitvijo).",
     patches_tabs, patches_actions},
    {"deploy", PageKind::Deploy, "Namestitev programov",
     "Katalog programov (winget), paketi za nove računalnike, pravila po strankah in nameščanje na več računalnikov "
     "naenkrat.",
     deploy_tabs, deploy_actions},
    {"baseline", PageKind::Baseline, "Varnostna osnova",
     "Varnostni pregled vsakega računalnika (požarni zid, BitLocker, posodobitve, gesla ...) z oceno 0–100. Popravke "
     "izvede računalnik, stranka je obveščena.",
     baseline_tabs, {}},
    {"healing", PageKind::Healing, "Samodejna popravila",
     "Pravila »ko se zgodi X, naredi Y« (npr. poln disk -> počisti začasne datoteke). Pravilo lahko čaka vašo "
     "odobritev.",
     healing_tabs, healing_actions},
    {"system", PageKind::System, "Upravitelj sistema",
     "Brez seje: zagonski programi, opravila, računi, diagnoza okvar in licence izbranega računalnika. Spremembe "
     "naredite na strani računalnika.",
     system_tabs, {}},
    {"printers", PageKind::Printers, "Tiskalniki",
     "Mrežni tiskalniki strank: dodate jih enkrat, namestijo se na vse njene računalnike (in na nove samodejno).",
     printers_tabs, printers_actions},
    {"licenses", PageKind::Licenses, "Licence",
     "Licence Windows in Office na vseh računalnikih: izdaja, aktivacija, vrsta ključa in zadnjih 5 znakov.",
     licenses_tabs, {}},
    {"scripts", PageKind::Scripts, "Skripte",
     "Preverjene skripte PowerShell. Na računalniku se izvede samo odobrena skripta, katere besedilo se od odobritve "
     "ni spremenilo; stranka vidi obvestilo (razen pri računalnikih s tiho privolitvijo).",
     scripts_tabs, scripts_actions},
    {"software", PageKind::Software, "Programi",
     "Nameščeni programi na vseh računalnikih in kje je na voljo novejša različica (winget). Seznam se osveži enkrat "
     "na dan.",
     software_tabs, {}},
    {"network", PageKind::Network, "Omrežje",
     "Naprave v lokalnem omrežju stranke (usmerjevalnik, tiskalniki, NAS, kamere), ki jih prebere program na enem od "
     "njenih računalnikov. Samo s privolitvijo stranke; samo branje.",
     network_tabs, network_actions},
};

}  // namespace vv::pages::table_data
