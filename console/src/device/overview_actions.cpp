/*
 * Holds the overview's buttons as constant tables, one per group, and gathers them into one array
 * at the end. The card builders pick a group by its index in that array and derive widget ids from
 * an action's position or label, so order and wording here are more than presentation. Hidden
 * fields supply the request bodies of the agent commands that need an args entry.
 */
#include "device/overview_actions.h"

namespace vv::device {
namespace {

// Commands without arguments still send {"args": null}.
constexpr FieldDescriptor no_args[] = {{"args", "", "const", ""}};
// The dotted key nests the value: the body gets an args object with a password member, where
// no_args sends args itself as null.
constexpr FieldDescriptor forget_password_args[] = {{"args.password", "", "const", ""}};

// Has no fields, so no args entry is declared for it. Its button appears only when the device
// record marks a technician's workstation.
constexpr ActionDescriptor console_group[] = {
    {.label = "Namesti konzolo …",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/console.install",
     .permission = "devices.enroll",
     .confirm = "Namestim podpisano konzolo v trenutno prijavljeni Windows račun? Prijava v konzolo poteka z računom "
                "tehnika.",
     .success = "Reriziv je nameščena v meniju Start na izbranem računalniku."},
};

// Order matters: the remote card gives the first entry the printer's own id and numbers the rest
// by position, so "dev.rm.1" is the password entry and "dev.rm.2" the disconnect. A new entry in
// between would shift those ids.
constexpr ActionDescriptor session_group[] = {
    {.label = "Preveri in popravi tiskalnik",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/printer.status",
     .fields = no_args,
     .flags = {.show_result = true}},
    {.label = "Pozabi Windows geslo",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/signin.password",
     .permission = "devices.connect",
     .success = "Windows geslo je pozabljeno na računalniku; samodejne prijave ni več.",
     .fields = forget_password_args},
    {.label = "Zapri oddaljeni zaslon",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/session.disconnect",
     .permission = "devices.disconnect",
     .success = "Oddaljeni zaslon na napravi je zaprt.",
     .fields = no_args,
     .flags = {.destructive = true}},
};

// The first entry has a "tool:" path in place of a server route, so it carries no fields or
// success text. Labels become part of the widget ids ("dev.pw." and the label) and must stay
// distinct within the group. The destructive flag is set where running work ends: restart,
// shutdown and sign-out, but not sleep or lock.
constexpr ActionDescriptor power_group[] = {
    {.label = "Varen ponovni zagon …", .method = "GET", .path = "tool:reboot", .permission = "devices.reboot"},
    {.label = "Ponovni zagon",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/power.reboot",
     .confirm = "Računalnik se bo znova zagnal. Nadaljujem?",
     .success = "Ukaz poslan.",
     .fields = no_args,
     .flags = {.destructive = true}},
    {.label = "Izklopi",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/power.shutdown",
     .confirm = "Računalnik se bo izklopil. Nadaljujem?",
     .success = "Ukaz poslan.",
     .fields = no_args,
     .flags = {.destructive = true}},
    {.label = "Spanje",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/power.sleep",
     .confirm = "Računalnik bo šel v spanje. Nadaljujem?",
     .success = "Ukaz poslan.",
     .fields = no_args},
    {.label = "Zakleni",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/session.lock",
     .confirm = "Zaslon računalnika se bo zaklenil. Nadaljujem?",
     .success = "Ukaz poslan.",
     .fields = no_args},
    {.label = "Odjavi uporabnika",
     .method = "POST",
     .path = "/api/devices/{dev}/commands/session.logoff",
     .confirm = "Uporabnik se bo odjavil in izgubil neshranjeno delo. Nadaljujem?",
     .success = "Ukaz poslan.",
     .fields = no_args,
     .flags = {.destructive = true}},
};

// Two entries share one label on purpose, and the agent card shows just one of them, told apart by
// whether the path ends in "/enable". Both would otherwise carry the same widget id. A change to
// that label or to the path's ending must be made in the card builder too, or both buttons appear.
constexpr ActionDescriptor agent_group[] = {
    {.label = "Posodobi agenta",
     .method = "POST",
     .path = "/api/devices/{dev}/agent-update",
     .permission = "devices.update",
     .confirm = "Posodobim agenta? Računalnik prenese podpisan paket, preveri podpis in se znova zažene; če nova "
                "različica ne deluje, se sam vrne na prejšnjo.",
     .success = "Posodobitev je zahtevana."},
    {.label = "Onemogoči / omogoči",
     .method = "POST",
     .path = "/api/devices/{dev}/disable",
     .permission = "devices.edit",
     .confirm = "Program na napravi se odklopi in se ne more znova povezati, dokler naprave ne omogočite.",
     .success = "Naprava je onemogočena."},
    {.label = "Onemogoči / omogoči",
     .method = "POST",
     .path = "/api/devices/{dev}/enable",
     .permission = "devices.edit",
     .success = "Naprava je omogočena."},
    {.label = "Prekliči poverilnico",
     .method = "POST",
     .path = "/api/devices/{dev}/revoke",
     .permission = "devices.delete",
     .confirm = "Trajno prekliče poverilnico naprave in shranjeno geslo za oddaljeni zaslon. Za ponovno povezavo je "
                "treba program znova namestiti.",
     .success = "Poverilnica je preklicana.",
     .flags = {.destructive = true}},
};

// Kept apart from the agent group but drawn on the same card right after it, under the same
// "dev.ag." id prefix; its label must therefore differ from the labels there and in the console
// group.
constexpr ActionDescriptor removal_group[] = {
    {.label = "Odstrani",
     .method = "POST",
     .path = "/api/devices/{dev}/uninstall",
     .permission = "devices.delete",
     .confirm = "Program Velostran Vuvi bo odstranjen z naprave.",
     .success = "Odstranitev je zahtevana. Naprava se odklopi, ko konča.",
     .flags = {.destructive = true}},
};

}  // namespace

// The index is the contract with the card builders: 0 console, 1 session, 2 power, 3 agent, 4
// removal. The spans point at static arrays and are set at compile time, so other static
// initialisers can read them already.
constinit const std::array<std::span<const ActionDescriptor>, 5> overview_actions = {
    console_group, session_group, power_group, agent_group, removal_group};

}  // namespace vv::device
