/*
 * Turns server reports into status lines, tolerating fields that are absent or of another type.
 * quality_lines and printer_lines walk the arrays through member and text_of, which give null or
 * an empty text where a plain lookup would throw, and build each detail with join, which drops
 * empty parts. So an incomplete record still gives a line, only a shorter one. Times are formatted
 * by the function the caller passes in.
 */
#include "checks/report_lines.h"

#include <cmath>
#include <cstdio>

#include "present/white_space.h"

namespace vv::checks {
namespace {

using json = nlohmann::json;

std::string text_of(const json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The pointer leads into object and is good only as long as that lives. A key holding JSON null is
// found, so callers test the type as well.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Separators stand only between parts that have text: "A", "" and "B" give "A · B".
void join(std::string& out, std::string_view part) {
  if (part.empty()) return;
  if (!out.empty()) out += " · ";
  out += part;
}

// The views returned are of literals, so they outlive the local path.
std::string_view path_text(const json& item) {
  const std::string path = text_of(item, "path");
  if (path == "p2p") return "Neposredna slika";
  if (path == "relay") return "Slika prek strežnika";
  if (path == "mixed") return "Neposredno in prek strežnika";
  return "Pot slike ni izmerjena";
}

// A missing or unknown level becomes Info, so it never looks like a warning or a pass.
FindingLevel advice_level(const json& advice) {
  const std::string level = text_of(advice, "Raven");
  if (level == "V redu") return FindingLevel::Ok;
  if (level == "Opozorilo") return FindingLevel::Opoz;
  return FindingLevel::Info;
}

}  // namespace

std::string one_decimal(double value) {
  // NaN and infinity have no useful decimal form and give an empty text.
  if (!std::isfinite(value)) return {};
  // Room for the widest double: 309 digits, a sign and ".0".
  char buf[320];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

std::vector<ScriptFinding> quality_lines(const json& result, JsonTimeText time_text) {
  std::vector<ScriptFinding> lines;
  if (const json* advice = member(result, "advice"); advice && advice->is_array())
    for (const json& a : *advice)
      lines.push_back({text_of(a, "Ugotovitev"), text_of(a, "Zakaj"), advice_level(a)});
  if (const json* items = member(result, "items"); items && items->is_array())
    for (const json& item : *items) {
      std::string detail(path_text(item));
      static constexpr std::pair<const char*, const char*> figures[] = {
          {"rttAvg", "ms do strežnika"}, {"fpsAvg", "sl./s"}, {"mbpsAvg", "Mbit/s"}, {"reconnects", "ponovnih povezav"}};
      // Figures follow in table order and one that is not a number is skipped: rttAvg 42 without
      // the others adds just "42.0 ms do strežnika".
      for (const auto& [key, unit] : figures)
        if (const json* v = member(item, key); v && v->is_number())
          join(detail, one_decimal(v->get<double>()) + " " + unit);
      if (const json* ice = member(item, "ice"); ice && ice->is_object())
        if (const json* state = member(*ice, "state"); state && state->is_string())
          join(detail, "ICE " + state->get<std::string>());
      // An item that is not an object still gets its line; time_text is then handed an empty
      // object, so it always receives one.
      const std::string at = item.is_object() ? time_text(item, "at") : time_text(json::object(), "at");
      lines.push_back({at + " · " + text_of(item, "by"), std::move(detail), FindingLevel::Info});
    }
  return lines;
}

std::vector<ScriptFinding> printer_lines(const json& result, JsonTimeText time_text) {
  const json* taken = member(result, "takenAt");
  // Without a time there is no snapshot, which is told apart from a snapshot that lists no
  // printers.
  if (!taken || taken->is_null())
    return {{"Še ni posnetka", "Za zajem izberite »Preberi na napravi«.", FindingLevel::Info}};
  std::vector<ScriptFinding> lines{{"Zadnji posnetek", time_text(result, "takenAt"), FindingLevel::Info}};
  if (const json* printers = member(result, "printers"); printers && printers->is_array())
    for (const json& p : *printers) {
      std::string title = text_of(p, "name");
      // The type is tested first because get<bool> throws on a value that is not a boolean.
      if (const json* d = member(p, "isDefault"); d && d->is_boolean() && d->get<bool>()) title += " · privzeti";
      std::string detail;
      // Trimming removes the blank left over when the driver or its version is missing; with both
      // missing, join adds nothing.
      join(detail, present::trim_white(text_of(p, "driver") + " " + text_of(p, "driverVersion")));
      const json* ip = member(p, "ip");
      const json* host = member(p, "host");
      // The first text found wins, in the order ip, host, port. An ip that is an empty text still
      // counts as found, and join then drops it.
      if (ip && ip->is_string()) join(detail, ip->get<std::string>());
      else if (host && host->is_string()) join(detail, host->get<std::string>());
      else join(detail, text_of(p, "port"));
      join(detail, text_of(p, "status"));
      lines.push_back({std::move(title), std::move(detail), FindingLevel::Info});
    }
  // The snapshot line is already in the list, so a size of one means no printer followed.
  if (lines.size() == 1) lines.push_back({"Ni nameščenih tiskalnikov", "", FindingLevel::Info});
  return lines;
}

}  // namespace vv::checks
