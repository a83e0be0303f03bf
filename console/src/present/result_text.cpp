/*
 * Makes a JSON reply readable as Slovene captions and indented lines. result_json_text walks an
 * object, drops nulls and identifier fields, captions each key and calls itself for nested
 * objects, while display_text writes the simple values. display_text in turn uses the caption and
 * identifier functions here for its object summaries, so a change to either shows in both places.
 * Lines are only appended, so what the caller already holds in the list stays.
 */
#include "present/result_text.h"

#include <algorithm>

#include "base/unicode_case.h"
#include "present/value_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

struct KeyCaption {
  std::string_view key, caption;
};

constexpr KeyCaption key_captions[] = {
    {"ok", "Uspešno"}, {"success", "Uspešno"}, {"url", "Naslov URL"}, {"name", "Ime"},
    {"displayName", "Ime"}, {"rows", "Postavke"}, {"items", "Postavke"}, {"data", "Podatki"},
    {"path", "Pot"}, {"size", "Velikost"}, {"type", "Vrsta"}, {"kind", "Vrsta"},
    {"title", "Naslov"}, {"state", "Stanje"}, {"status", "Stanje"}, {"count", "Število"},
    {"total", "Število"}, {"error", "Napaka"}, {"saved", "Shranjeno"}, {"email", "E-pošta"},
    {"owner", "Lastnik"}, {"ownerName", "Lastnik"}, {"value", "Vrednost"}, {"prefix", "Predpona"},
    {"result", "Rezultat"}, {"output", "Izpis"}, {"reason", "Razlog"}, {"message", "Sporočilo"},
    {"version", "Različica"}, {"revoked", "Preklican"}, {"enabled", "Vklopljeno"},
    {"isEnabled", "Vklopljeno"}, {"lastSeen", "Zadnjič videno"}, {"lastSeenAt", "Zadnjič videno"},
    {"username", "Uporabniško ime"}, {"hostname", "Ime računalnika"}, {"exitCode", "Izhodna koda"},
    {"timedOut", "Čas potekel"}, {"createdAt", "Ustvarjeno"}, {"updatedAt", "Spremenjeno"},
    {"expiresAt", "Poteče"}, {"lastUsedAt", "Zadnja uporaba"}, {"durationMs", "Trajanje (ms)"},
    {"permissions", "Dovoljenja"}, {"description", "Opis"},
};

bool is_upper_case_letter(char32_t cp) {
  // A letter whose lower-case form differs is an upper-case (or title-case) one.
  if (!is_unicode_letter(cp)) return false;
  std::string lower;
  append_lower(lower, cp);
  std::string same;
  append_utf8(same, cp);
  return lower != same;
}

}  // namespace

// Known keys are matched exactly. Others are split at underscores and capitals: "lastBootTime"
// becomes "Last boot time" and "user_name" becomes "User name". Each capital starts a word of its
// own, so "publicIP" becomes "Public i p".
std::string result_key_caption(std::string_view key) {
  for (const KeyCaption& k : key_captions)
    if (k.key == key) return std::string(k.caption);
  std::string out;
  bool first = true;
  for (std::size_t i = 0; i < key.size();) {
    std::size_t len = 1;
    const char32_t cp = utf8_code_point(key, i, len);
    if (first) {
      // The first character is tested before the others, so a leading capital gets no space in
      // front of it.
      append_upper(out, cp);
    } else if (cp == U'_') {
      out.push_back(' ');
    } else if (is_upper_case_letter(cp)) {
      out.push_back(' ');
      append_lower(out, cp);
    } else {
      out.append(key.substr(i, len));
    }
    first = false;
    i += len;
  }
  return out;
}

bool is_uuid_id_field(std::string_view key, const json& value) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // "id" itself, or any longer key ending in it.
  const bool id_key = key.size() >= 2 && lower(key[key.size() - 2]) == 'i' && lower(key[key.size() - 1]) == 'd';
  if (!id_key || !value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  // The ending alone would also match a key such as "paid", so the value decides: at least 32
  // bytes with exactly four hyphens. The digits themselves are not checked, and a UUID written
  // without hyphens stays visible.
  return s.size() >= 32 && std::count(s.begin(), s.end(), '-') == 4;
}

void result_json_text(const json& value, int level, std::vector<std::string>& lines) {
  // A negative level counts as 0; without that the cast would ask for an enormous string.
  const std::string prefix(static_cast<std::size_t>(std::max(level, 0)) * 4, ' ');
  if (!value.is_object()) {
    lines.push_back(prefix + display_text(value));
    return;
  }
  for (auto it = value.cbegin(); it != value.cend(); ++it) {
    const json& v = it.value();
    if (v.is_null() || is_uuid_id_field(it.key(), v)) continue;
    const std::string caption = result_key_caption(it.key());
    // One object among the elements is enough for a bulleted list; an array of simple values goes
    // to the last branch and is joined on one line.
    if (v.is_array() && std::any_of(v.begin(), v.end(), [](const json& e) { return e.is_object(); })) {
      lines.push_back(prefix + caption + " (" + std::to_string(v.size()) + "):");
      std::size_t n = 0;
      for (const json& e : v) {
        // At most 30 elements are listed, while the heading counts them all: 45 elements give
        // "(45):" and 30 bullets.
        if (n++ == 30) break;
        lines.push_back(prefix + "    • " + display_text(e));
      }
    } else if (v.is_object() && !v.empty()) {
      lines.push_back(prefix + caption + ":");
      result_json_text(v, level + 1, lines);
    } else {
      std::string text = display_text(v);
      // Values without text, such as an empty object or array, leave no caption behind.
      if (!text.empty()) lines.push_back(prefix + caption + ": " + text);
    }
  }
}

}  // namespace vv::present
