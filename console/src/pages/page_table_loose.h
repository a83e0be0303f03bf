/*
 * Holds single actions and short lists that belong to particular buttons and menus rather than to
 * a table tab. Those for an open device page take the device from {dev} and need no selected row,
 * while the contact action takes {id} from the selected customer. The form fields stand before the
 * actions that use them.
 */
#pragma once
// Action records outside the page table: the access page's own action, the
// device page's menu and edit buttons, the customers page's contact button
// and the wake-up button. "{dev}" is the device whose page is open.
#include "pages/page_table_data.h"

namespace vv::pages::table_data {

// The web: prefix marks a page of the web console instead of an API call. The part after the hash
// selects the page and the tool within it.
inline constexpr ActionDescriptor approvals_action = {
    .label = "Odobritve v spletnem skrbniku",
    .method = "GET",
    .path = "web:/admin/#stran=insights&orodje=approvals",
    .permission = "users.manage"};

// The password type sets the secret apart from ordinary text. A blank account name means the
// default account.
inline constexpr FieldDescriptor windows_password_fields[] = {
    {"password", "Windows geslo", "password", ""},
    {"userName", "Windows račun (prazno = privzeti)", "text", ""},
};
// Chosen by menu id 1 to 4; the third is a separator and never runs.
inline constexpr ActionDescriptor device_menu[] = {
    {.label = "Shrani Windows geslo za samodejno prijavo …",
     .method = "POST",
     .path = "/api/devices/{dev}/windows-password",
     .permission = "devices.connect",
     .success = "Windows geslo je shranjeno.",
     .fields = windows_password_fields},
    {.label = "Pokaži shranjeno Windows geslo",
     .method = "GET",
     .path = "/api/devices/{dev}/windows-password",
     .permission = "devices.connect",
     .flags = result},
    {.label = "SEP", .method = "GET"},
    {.label = "Preveri pripravljenost za prebujanje (Wake-on-LAN)",
     .method = "GET",
     .path = "/api/devices/{dev}/wake",
     .flags = result},
};

inline constexpr FieldDescriptor device_edit_fields[] = {
    {"displayName", "Prikazno ime", "text", ""},
    {"customerId", "Stranka", "customer", ""},
    {"groupId", "Skupina", "group", ""},
};
// A blank address means it is found automatically, and tags are divided by spaces, so one tag
// cannot contain a space.
inline constexpr FieldDescriptor device_advanced_fields[] = {
    {"confirmConnect", "Stranka potrdi vsako povezavo (»Ali dovolite povezavo?«)", "bool", ""},
    {"unattended", "Nenadzorovan dostop brez obvestila (stranka je pisno seznanjena)", "bool", ""},
    {"tags", "Oznake (ločene s presledkom)", "text", ""},
    {"updateChannel", "Kanal posodobitev", "pick:Stable=Stabilni|Beta=Beta", "Stable"},
    {"primaryMac", "MAC za prebujanje (prazno = samodejno)", "text", ""},
};
// Both entries send a PUT to the same device address, but their forms share no key, so each sends
// a different part of the device's settings.
inline constexpr ActionDescriptor device_edit[] = {
    {.label = "Uredi …",
     .method = "PUT",
     .path = "/api/devices/{dev}",
     .permission = "devices.edit",
     .fields = device_edit_fields},
    {.label = "Napredno …",
     .method = "PUT",
     .path = "/api/devices/{dev}",
     .permission = "devices.edit",
     .fields = device_advanced_fields},
};

inline constexpr FieldDescriptor contact_fields[] = {
    {"name", "Ime", "text", ""},
    {"email", "E-pošta", "text", ""},
    {"phone", "Telefon", "text", ""},
    {"role", "Vloga", "text", ""},
    {"isPrimary", "Glavni kontakt", "bool", ""},
};
// The row flag is needed because {id} is the customer the contact is added to.
inline constexpr ActionDescriptor contact_action = {.label = "Nov kontakt",
                                                    .method = "POST",
                                                    .path = "/api/customers/{id}/contacts",
                                                    .permission = "customers.edit",
                                                    .fields = contact_fields,
                                                    .flags = row};

inline constexpr FieldDescriptor wake_fields[] = {
    {"provider", "", "const", ""},
};
// The address is the one the device menu reads to check readiness; here POST sends the packet. The
// message reports sending only, as the device still has to start.
inline constexpr ActionDescriptor wake = {.label = "Prebudi",
                                          .method = "POST",
                                          .path = "/api/devices/{dev}/wake",
                                          .permission = "devices.wake",
                                          .success = "Paket za prebujanje je poslan. Čakam, da se naprava zažene …",
                                          .fields = wake_fields};

}  // namespace vv::pages::table_data
