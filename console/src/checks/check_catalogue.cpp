/*
 * Holds the fixed table of checks and finds a row by its id. The rest of the console mostly
 * carries a row's position: the run queue, results and snapshots store indices, and
 * start_check_run reads the script body and time limit from the row at that index. Ids are turned
 * into indices by check_index, which plans go through when they are validated. The table is
 * constant, so lookups need no locking and the views they return do not expire.
 */
#include "checks/check_catalogue.h"

#include "checks/script_texts.h"

namespace vv::checks {
namespace {

template <std::size_t N>
constexpr std::string_view body(const char (&text)[N]) {
  return {text, N};
}

}  // namespace

// Each row gives id, title, description, script body and time limit in seconds, in the order of
// the fields in CheckDefinition. The position of a row is its index: "pot" is 0, "skrbniki" is 6
// and "wifi" is 19, so moving a row changes what every index means. check_count must change
// together with the rows. One row too many does not compile, but one too few compiles and leaves
// an empty last entry, whose empty id check_index would then find. Ids must also stay distinct,
// because a lookup stops at the first match. The limits run from 60 to 150 seconds;
// start_check_run sends them along with the script as its timeout.
const std::array<CheckDefinition, check_count> check_catalogue = {{
    {"pot", "Pot do strežnika",
     "Omrežne kartice, prehod, DNS, TCP in TLS do strežnika Velostran Vuvi, ura proti strežniku, posrednik. Pred "
     "spremembo omrežja pokaže, katere poti res delujejo.",
     body(scripts::check_pot), 90},
    {"pred-zagonom", "Pred ponovnim zagonom",
     "Kaj čaka na ponovni zagon, ali poteka namestitev, kdo je prijavljen, ali se agent zažene sam in ali BitLocker "
     "ob zagonu čaka na PIN.",
     body(scripts::check_pred_zagonom), 60},
    {"po-zagonu", "Po zagonu",
     "Trajanje zagona in kaj ga upočasnjuje, samodejne storitve, ki ne tečejo, napake storitev od zagona, "
     "nepričakovani izklopi.",
     body(scripts::check_po_zagonu), 90},
    {"posodobitve", "Ovire za posodobitve",
     "Storitve Windows Update, pravilniki (WSUS, izklop, premor), prostor, zadnja uspešna in neuspele namestitve z "
     "razlago kod.",
     body(scripts::check_posodobitve), 150},
    {"opravila", "Načrtovana opravila",
     "Opravila izven Microsoftove mape: neuspeli zagoni, manjkajoči programi, podvojeni ukazi, onemogočena "
     "opravila.",
     body(scripts::check_opravila), 90},
    {"rdp", "Oddaljeno namizje (RDP)",
     "Ali je RDP vklopljen, NLA, varnostna plast, vrata, storitev, poslušanje, požarni zid in kdo sme dostopati.",
     body(scripts::check_rdp), 60},
    {"skrbniki", "Skrbniški računi",
     "Člani skupine Skrbniki, vgrajeni skrbnik in gost, lokalni računi brez obveznega gesla ali dolgo "
     "neuporabljeni.",
     body(scripts::check_skrbniki), 90},
    {"bitlocker", "BitLocker",
     "Šifriranje nosilcev, ustavljena zaščita in ali obstaja ključ za obnovitev. Ključa ne bere in ne prikaže.",
     body(scripts::check_bitlocker), 60},
    {"protokoli", "Stari protokoli",
     "SSL/TLS v SCHANNEL, TLS za .NET, NTLMv1, SMB1 na strežniku in odjemalcu, podpisovanje SMB.",
     body(scripts::check_protokoli), 60},
    {"mape", "Deljene mape in skeniranje",
     "Storitev za deljenje, vrsta omrežja, požarni zid, SMB1 za stare skenerje in preširoke pravice na deljenih "
     "mapah.",
     body(scripts::check_mape), 90},
    {"certifikati", "Certifikati",
     "Certifikati računalnika (osebni, oddaljeno namizje, spletni), ki so potekli ali potečejo v 30 dneh.",
     body(scripts::check_certifikati), 60},
    {"diski", "Zdravje diskov",
     "Zdravje in obraba fizičnih diskov, temperatura, SMART napoved okvare, prostor na nosilcih, napake diska v "
     "dnevniku.",
     body(scripts::check_diski), 90},
    {"tiskalniki", "Tiskalniki",
     "Spooler, tiskalniki in njihova vrata (TCP, IPP), opravila v vrsti z napako, zataknjena opravila, napake "
     "tiskanja.",
     body(scripts::check_tiskalniki), 90},
    {"profili", "Uporabniški profili",
     "Podvojeni (.bak) in začasni profili, profili brez mape, napake storitve uporabniških profilov.",
     body(scripts::check_profili), 60},
    {"vloge", "Vloge strežnika",
     "Domenski krmilnik (storitve, napake imenika, SYSVOL), DNS, obsegi DHCP, navidezni računalniki Hyper-V in "
     "kontrolne točke, SQL, IIS.",
     body(scripts::check_vloge), 120},
    {"gonilniki", "Gonilniki in naprave",
     "Naprave z napako v upravitelju naprav, nepodpisani in zelo stari gonilniki (omrežje, zaslon, diski, "
     "tiskalniki), opozorila Plug and Play.",
     body(scripts::check_gonilniki), 120},
    {"nadzor-aplikacij", "Nadzor aplikacij",
     "WDAC, HVCI, AppLocker, pametni nadzor aplikacij, pravila ASR in izjeme Defenderja: pripravljenost na politike "
     "nadzora programov.",
     body(scripts::check_nadzor_aplikacij), 90},
    {"kopije", "Varnostne kopije na računalniku",
     "Windows Server Backup, uspele in neuspele kopije, zgodovina datotek, obnovitvene točke, senčne kopije in "
     "zapisovalci VSS, znani programi za kopije.",
     body(scripts::check_kopije), 150},
    {"napajanje", "Napajanje in dosegljivost",
     "Spanje, hitri zagon, varčevanje omrežne kartice, Wake-on-LAN, baterija in UPS, nepričakovani izklopi: ali bo "
     "računalnik dosegljiv na daljavo.",
     body(scripts::check_napajanje), 90},
    {"wifi", "Wi-Fi",
     "Povezava, moč signala, kanal, dostopna točka, prekinitve in prehajanje med dostopnimi točkami v zadnjih treh "
     "dneh.",
     body(scripts::check_wifi), 60},
}};

// Walks the table from the front and compares whole ids, so "diski" gives 11 while "Diski" or
// "diski " gives nothing. A linear search is enough for twenty rows.
std::optional<std::size_t> check_index(std::string_view id) {
  for (std::size_t i = 0; i < check_count; ++i)
    if (check_catalogue[i].id == id) return i;
  // An unknown id is an ordinary outcome, not an error: validate_plan turns it into its own text,
  // and check_body into an empty view. Callers must test the result before using it as an index,
  // since 0 is a valid check.
  return std::nullopt;
}

// Returns a view into the script text the catalogue refers to, without copying it. An empty view
// means that no check has this id.
std::string_view check_body(std::string_view id) {
  const std::optional<std::size_t> index = check_index(id);
  return index ? check_catalogue[*index].body : std::string_view();
}

}  // namespace vv::checks
