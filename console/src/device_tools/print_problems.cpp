/*
 * Turns the findings of a printer check into problems with steps and fixes, and builds the
 * PowerShell script for a chosen fix. Findings are recognised by exact title or title prefix, then
 * by phrases in the rest of the title or in the detail. Whether the spooler is down is settled
 * first, because it changes what the other findings yield. Each problem has a key, by which two
 * checks can be compared. A fix carries its kind and, where needed, the printer's name, which
 * fix_script turns into script text.
 */
#include "device_tools/print_problems.h"

#include "net/ws_frames.h"

namespace vv::device_tools {
namespace {

using checks::FindingLevel;
using checks::ScriptFinding;

// These texts are compared byte for byte with the findings' titles; a change of wording on either
// side makes the finding drop out silently.
constexpr std::string_view spooler_title = "Tiskalniški spooler";
constexpr std::string_view printer_prefix = "Tiskalnik ";
constexpr std::string_view spool_folder_title = "Mapa spoolerja";
constexpr std::string_view repeated_error_prefix = "Ponavljajoča napaka tiskanja: ";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

PrintProblem spooler_problem(const ScriptFinding& f) {
  return {f.title,
          "Spooler ne teče: tiskanje na tem računalniku ne deluje",
          {"Zaženite storitev Spooler.",
           "Če se takoj znova ustavi, je vzrok najpogosteje gonilnik (dogodek 808 v pregledu): odstranite zadnji "
           "nameščeni gonilnik ali ga zamenjajte z univerzalnim."},
          {{PrintFixKind::StartSpooler, {}}},
          FindingLevel::Napaka};
}

// The level is set to Opoz here whatever the finding's own level, unlike printer_problem, which
// passes it on.
PrintProblem stuck_queue_problem(const ScriptFinding& f) {
  return {f.title,
          "Zataknjena vrsta: " + f.detail,
          {"V mapi spoolerja so datoteke, ki jim ne pripada nobeno opravilo; tiskanje se lahko ustavi na njih.",
           "Počistite vrsto (spooler se za nekaj sekund ustavi) in ponovite pregled."},
          {{PrintFixKind::ClearStuckQueue, {}}},
          FindingLevel::Opoz};
}

// The caller has checked the prefix, so the cut is within the title. The specific openings are
// tested before the word \"gonilnik\", since a title such as \"spooler ni naložil gonilnika\" also
// contains it and would otherwise get the installation advice.
PrintProblem repeated_error_problem(const ScriptFinding& f) {
  const std::string_view rest = std::string_view(f.title).substr(repeated_error_prefix.size());
  std::vector<std::string> steps;
  if (rest.starts_with("spooler ni naložil")) {
    steps = {"Spooler ne more naložiti dela gonilnika. V Upravljanju tiskanja (printmanagement.msc) nastavite "
             "izolacijo gonilnika na »Izolirano« ali gonilnik zamenjajte.",
             "Po zamenjavi gonilnika ponovite pregled."};
  } else if (rest.starts_with("dokument se ni natisnil")) {
    steps = {"Isti dokument ali program se ponavljajoče ne natisne. Preverite v podrobnostih, kateri program in "
             "tiskalnik.",
             "Namestite gonilnik proizvajalca (PCL6 ali univerzalni) namesto samodejnega in poskusite z manjšim "
             "dokumentom."};
  } else if (contains(rest, "gonilnik")) {
    steps = {"Gonilnik se ni namestil ali prevedel. Prenesite gonilnik za to različico sistema s strani "
             "proizvajalca in ga namestite znova."};
  } else {
    steps = {"Preverite podrobnosti dogodka: " + f.detail + "."};
  }
  // The count in parentheses changes between checks; the identity does not.
  const std::size_t cut = f.title.find(" (");
  // \"…: dokument se ni natisnil (3)\" and the same title with (5) both give the key \"…: dokument
  // se ni natisnil\", so names_not_in sees one problem. Without a parenthesis cut is npos and the
  // whole title stays.
  return {f.title.substr(0, cut), f.detail, std::move(steps), {}, FindingLevel::Opoz};
}

// The blocks below add up: a printer that is both unreachable and marked offline gets the steps of
// both. The phrases are case-sensitive and must match the check's detail text.
PrintProblem printer_problem(const ScriptFinding& f, bool spooler_down) {
  const std::string name = f.title.substr(printer_prefix.size());
  const std::string_view d = f.detail;
  PrintProblem p{f.title, f.title + ": " + f.detail, {}, {}, f.level};
  if (contains(d, "NISO dosegljiva") || contains(d, "NI dosegljiv")) {
    p.steps.push_back(
        "Tiskalnik se ne odziva na svojem naslovu. Preverite pri stranki, ali je prižgan, ni v varčevalnem načinu in "
        "ima omrežni kabel oziroma Wi-Fi.");
    p.steps.push_back(
        "Na zaslonu ali poročilu o konfiguraciji tiskalnika preverite naslov IP. Če se je spremenil, v orodju "
        "»Popis tiskalnikov« poiščite stari naslov in popravite vrata; na usmerjevalniku nastavite stalen zakup "
        "DHCP.");
    p.steps.push_back("Ko je dosegljiv, ponovite pregled in natisnite testno stran.");
  }
  if (contains(d, "Uporabi brez povezave")) {
    p.steps.push_back("Windows ima tiskalnik označen kot »brez povezave«, zato opravila čakajo v vrsti.");
    p.fixes.push_back({PrintFixKind::ClearOffline, name});
  }
  // One branch at most runs, so the cancel fix is offered once even when the detail mentions both
  // failed and waiting jobs. Waiting jobs alone count only at level Opoz.
  if (contains(d, " z napako")) {
    p.steps.push_back("V vrsti so opravila z napako; dokler je prvo zataknjeno, se naslednja ne natisnejo.");
    p.fixes.push_back({PrintFixKind::CancelPrinterJobs, name});
  } else if (f.level == FindingLevel::Opoz && contains(d, "opravil v vrsti")) {
    p.steps.push_back("V vrsti čaka več opravil. Če se ne premaknejo, jih prekličite.");
    p.fixes.push_back({PrintFixKind::CancelPrinterJobs, name});
  }
  // No known phrase matched, so the detail itself becomes the step and the list is never empty.
  if (p.steps.empty()) p.steps.push_back("Pregled poroča: " + f.detail + ".");
  // A test page needs a running spooler, so it is left out while the spooler is down.
  if (!spooler_down) p.fixes.push_back({PrintFixKind::PrintTestPage, name});
  return p;
}

// ---- repair scripts ----

// The printer's name is decoded on the device from base64, then looked up by
// comparison, never spliced into a literal or a WQL filter.
std::string printer_lookup(std::string_view name) {
  // Base64 has no quote character, so a name like O'Brien cannot end the literal. The lines leave
  // $n (the name) and $p (the printer) for the body that follows; when the printer is gone, return
  // ends the script before that body.
  return "$n = [Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" + net::base64_encode(name) +
         "'))\n"
         "$p = Get-WmiObject -Class Win32_Printer | Where-Object { $_.Name -eq $n } | Select-Object -First 1\n"
         "if (-not $p) { Kx 'NAPAKA' ('Tiskalnik ' + $n) 'ni ga več na računalniku'; return }\n";
}

// Windows refuses to start a disabled service, so the start mode is changed first. The
// three-second wait gives a spooler that fails soon after starting time to stop, and the service
// is queried again because the first $s holds the old state.
constexpr std::string_view start_spooler_body = R"PS($s = Get-WmiObject -Class Win32_Service -Filter "Name='Spooler'"
if ($s -and $s.StartMode -eq 'Disabled') {
  [void]$s.ChangeStartMode('Automatic')
  Kx 'INFO' 'Spooler' 'zagon nastavljen na samodejno'
}
try {
  Start-Service -Name Spooler -ErrorAction Stop
  Start-Sleep -Seconds 3
} catch { Kx 'NAPAKA' 'Spooler se ni zagnal' $_.Exception.Message; return }
$s = Get-WmiObject -Class Win32_Service -Filter "Name='Spooler'"
if ($s.State -eq 'Running') { Kx 'OK' 'Spooler' 'teče' } else { Kx 'NAPAKA' 'Spooler' ('stanje po zagonu: ' + $s.State + ' (pogosto pokvarjen gonilnik, dogodek 808)') }
)PS";

// WMI names a job by printer and job number, separated by a comma, so the part before the comma is
// compared with $n. Failed deletions are swallowed in the loop; the second query finds what is
// still queued, including jobs that arrived meanwhile.
constexpr std::string_view cancel_jobs_body = R"PS($jobs = @(Get-WmiObject -Class Win32_PrintJob | Where-Object { ([string]$_.Name).Split(',')[0] -eq $n })
$gone = 0
foreach ($j in $jobs) { try { $j.Delete(); $gone++ } catch {} }
$left = @(Get-WmiObject -Class Win32_PrintJob | Where-Object { ([string]$_.Name).Split(',')[0] -eq $n }).Count
if ($left -gt 0) { Kx 'OPOZ' ('Tiskalnik ' + $n) ('preklicanih ' + $gone + ', ostalo ' + $left + ' (morda se prav tiskajo; poskusite »Počisti zataknjeno vrsto«)') } else { Kx 'OK' ('Tiskalnik ' + $n) ('preklicanih opravil: ' + $gone) }
)PS";

// Put writes the changed property back through WMI; without it only the local object would change.
constexpr std::string_view clear_offline_body = R"PS(try {
  $p.WorkOffline = $false
  [void]$p.Put()
  Kx 'OK' ('Tiskalnik ' + $n) 'ni več označen kot brez povezave'
} catch { Kx 'NAPAKA' ('Tiskalnik ' + $n) $_.Exception.Message }
)PS";

// The spooler must stop before the deletion, because it keeps job files open; if it does not stop,
// nothing is deleted. A file that cannot be removed does not prevent the restart, and the count
// shows it: \"3 od 5\" means two files remained.
constexpr std::string_view clear_queue_body = R"PS($dir = Join-Path $env:SystemRoot 'System32\spool\PRINTERS'
try { Stop-Service -Name Spooler -Force -ErrorAction Stop } catch { Kx 'NAPAKA' 'Spooler se ni ustavil' $_.Exception.Message; return }
$files = @(Get-ChildItem -LiteralPath $dir -File -Force -ErrorAction SilentlyContinue)
$gone = 0
foreach ($f in $files) { try { Remove-Item -LiteralPath $f.FullName -Force -ErrorAction Stop; $gone++ } catch {} }
try { Start-Service -Name Spooler -ErrorAction Stop } catch { Kx 'NAPAKA' 'Spooler se ni znova zagnal' $_.Exception.Message; return }
Kx 'OK' 'Mapa spoolerja' ('izbrisanih datotek: ' + $gone + ' od ' + $files.Count + '; spooler teče')
)PS";

// A return value of 0 means that Windows accepted the page, not that it came out on paper, hence
// the request to check.
constexpr std::string_view test_page_body = R"PS(try {
  $r = $p.PrintTestPage()
  if ($r.ReturnValue -eq 0) { Kx 'OK' ('Tiskalnik ' + $n) 'testna stran je poslana; preverite pri stranki, ali je natisnjena' } else { Kx 'NAPAKA' ('Tiskalnik ' + $n) ('testna stran ni poslana (koda ' + $r.ReturnValue + ')') }
} catch { Kx 'NAPAKA' ('Tiskalnik ' + $n) $_.Exception.Message }
)PS";

}  // namespace

// Indexed by the numeric value of PrintFixKind, so the order must follow the enum. A forgotten
// last entry would still compile and give an empty label.
const std::array<std::string_view, print_fix_kind_count> fix_labels = {
    "Zaženi spooler", "Prekliči opravila tega tiskalnika", "Izklopi »Uporabi brez povezave«",
    "Počisti zataknjeno vrsto", "Natisni testno stran"};

// Same order as fix_labels; each text must keep up with what its script does, such as clearing the
// queue for all printers.
const std::array<std::string_view, print_fix_kind_count> fix_confirmations = {
    "Zažene storitev Spooler in jo nastavi na samodejni zagon, če je bila onemogočena.",
    "Izbriše vsa čakajoča opravila tega tiskalnika, tudi drugih uporabnikov. Uporabnike obvestite, da natisnejo "
    "znova.",
    "Tiskalnik ne bo več označen kot »brez povezave«; čakajoča opravila se začnejo tiskati.",
    "Za nekaj sekund ustavi Spooler, izbriše datoteke v mapi spool\\PRINTERS (vsa čakajoča opravila vseh "
    "tiskalnikov) in ga znova zažene.",
    "Na tiskalniku pri stranki se natisne testna stran."};

std::string_view fix_label(PrintFixKind kind) { return fix_labels[static_cast<std::size_t>(kind)]; }
std::string_view fix_confirmation(PrintFixKind kind) { return fix_confirmations[static_cast<std::size_t>(kind)]; }

// The same three kinds get printer_lookup in fix_script; a new kind that uses $n or $p belongs in
// both places.
bool fix_needs_printer(PrintFixKind kind) {
  return kind == PrintFixKind::CancelPrinterJobs || kind == PrintFixKind::ClearOffline ||
         kind == PrintFixKind::PrintTestPage;
}

std::vector<PrintProblem> problems_from_findings(const std::vector<ScriptFinding>& findings) {
  // A separate pass, because the spooler's finding may come after the printers whose fixes depend
  // on it.
  bool spooler_down = false;
  for (const ScriptFinding& f : findings)
    if (f.title == spooler_title && f.level == FindingLevel::Napaka) spooler_down = true;

  std::vector<PrintProblem> problems;
  for (const ScriptFinding& f : findings) {
    const std::string_view t = f.title;
    if (t == spooler_title && f.level == FindingLevel::Napaka) {
      problems.push_back(spooler_problem(f));
    } else if (t.size() < 10) {
      // The printer prefix is 10 bytes long, so a shorter title cannot match it or the longer
      // titles below.
      continue;
    } else if (t.starts_with(printer_prefix)) {
      if (f.level != FindingLevel::Ok) problems.push_back(printer_problem(f, spooler_down));
    } else if (t == spool_folder_title) {
      // With the spooler down, the folder gets no entry of its own, so its clearing fix is not
      // offered beside the start fix.
      if (!spooler_down) problems.push_back(stuck_queue_problem(f));
    } else if (t.starts_with(repeated_error_prefix) && f.level == FindingLevel::Opoz) {
      problems.push_back(repeated_error_problem(f));
    }
  }
  return problems;
}

// Keys of first that second lacks, in first's order. With A, B before and B, C after, (before,
// after) gives A, which is gone, and (after, before) gives C, which is new. An empty second
// returns every key of first.
std::vector<std::string> names_not_in(const std::vector<PrintProblem>& first, const std::vector<PrintProblem>& second) {
  std::vector<std::string> keys;
  for (const PrintProblem& a : first) {
    bool found = false;
    for (const PrintProblem& b : second) found = found || a.key == b.key;
    if (!found) keys.push_back(a.key);
  }
  return keys;
}

// The lookup must precede the body, which relies on its variables. The two spooler fixes act on
// the whole service and ignore fix.printer.
std::string fix_script(const PrintFix& fix) {
  switch (fix.kind) {
    case PrintFixKind::StartSpooler: return std::string(start_spooler_body);
    case PrintFixKind::ClearStuckQueue: return std::string(clear_queue_body);
    case PrintFixKind::CancelPrinterJobs: return printer_lookup(fix.printer) + std::string(cancel_jobs_body);
    case PrintFixKind::ClearOffline: return printer_lookup(fix.printer) + std::string(clear_offline_body);
    case PrintFixKind::PrintTestPage: return printer_lookup(fix.printer) + std::string(test_page_body);
  }
  // Reached only by a value outside the listed kinds; the caller then gets an empty script.
  return {};
}

}  // namespace vv::device_tools
