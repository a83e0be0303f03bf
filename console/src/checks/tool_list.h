#pragma once
// The rows under "ORODJA" in the checks tab: the ten device tools and the
// check plans, by position (selection 20 + k). One table for the tab and the
// tools' own heads; the tools sit above the checks and read it from here.
#include <array>
#include <cstddef>
#include <string_view>

namespace vv::checks {

struct ToolEntry {
  std::string_view title;
  std::string_view description;
};

inline constexpr std::size_t first_tool_selection = 20;
inline constexpr std::size_t tool_count = 11;
// Rows the checks tab draws itself.
inline constexpr std::size_t before_after_tool = 4, tech_sheet_tool = 6, quality_tool = 7, printers_tool = 8,
                             printer_repair_tool = 9, plans_tool = 10;

inline constexpr std::array<ToolEntry, tool_count> tool_list{{
    {"Varen ponovni zagon",
     "Pregled pred zagonom, ponovni zagon, čakanje na vrnitev in dokaz, da po zagonu teče vse, kar je teklo prej."},
    {"Primerjava z drugo napravo",
     "Strojna oprema, sistem in agent dveh naprav drug ob drugem; po želji še razlike v nameščenih programih."},
    {"Časovnica in dostopnost",
     "Dogodki, seje, ukazi, opombe in sporočila na eni časovnici ter koliko časa je bila naprava v zadnjih 30 dneh "
     "dosegljiva."},
    {"Posnetek nastavitev",
     "Omrežje, skrbniki, samodejne storitve, pravila požarnega zidu, zagonski programi, opravila, mape in programi; "
     "razlika od shranjenega izhodišča."},
    {"Pred in po posegu",
     "Shranite stanje vseh pregledov pred posegom; po posegu jih zaženite znova in dobite poročilo, kaj je "
     "popravljeno, kaj ostaja in kaj je novo."},
    {"Trend diska in obremenitve",
     "Zasedenost diska, procesor in pomnilnik iz shranjenih meritev (do 14 dni) z napovedjo, kdaj bo disk poln, ter "
     "zdravje in obraba diskov zdaj. Jasno loči meritve od ocen."},
    {"Tehnični list",
     "Živa dokumentacija naprave iz inventarja, zadnjega posnetka nastavitev in opomb: za stranko, za drugega tehnika "
     "ali za arhiv. Nič se ne zapiše samodejno."},
    {"Kakovost povezave", "Zgodovina meritev sej in razlogi za težave s povezavo."},
    {"Popis tiskalnikov", "Naslovi, vrata in gonilniki tiskalnikov na tem računalniku."},
    {"Vodeno popravilo tiskanja",
     "Poišče težave s tiskanjem, za vsako pove korake in ponudi varno popravilo (spooler, zataknjena opravila, »brez "
     "povezave«, testna stran). Po vsakem popravilu sam preveri znova."},
    {"Načrti pregledov", "Shranjen vrstni red bralnih pregledov za ponavljajoča se opravila."},
}};

}  // namespace vv::checks
