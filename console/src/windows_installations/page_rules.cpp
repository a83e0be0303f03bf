// The installations page's decisions: replies, selection, refresh, form.
#include "windows_installations/page_rules.h"

#include "base/unicode_case.h"
#include "base/utf.h"
#include "present/value_text.h"
#include "present/white_space.h"
#include "windows_installations/installation_texts.h"

namespace vv::windows_installations {

using nlohmann::json;

// Makes the page's decisions from plain values and keeps no state of its own: the page passes in
// what it holds, the current time included, and applies the answer. A reply becomes an outcome to
// carry out, a reloaded list becomes an index to select, and the refresh check tells whether to
// start another read. The rest serves the form and the single notice line. Most functions test
// their cases in order and return at the first that fits, so the order is the priority.
ReplyOutcome action_reply_outcome(const json& reply) {
  ReplyOutcome out;
  if (!reply.is_object()) {
    out.notice = "Zahteva je obravnavana.";
    return out;
  }
  if (auto code = text_at(reply, "pairingCode")) {
    out.code = std::move(code);
    out.caption = "Koda za povezavo velja 30 minut.";
    out.close_form = true;
    out.notice = "Zahteva je pripravljena.";
  } else if (auto claim = text_at(reply, "claimCode")) {
    out.code = std::move(claim);
    out.caption = "Koda za prevzem načrta velja 10 minut.";
    out.clear_plan_choice = true;
    out.notice = "Načrt je podpisan.";
  } else if (auto approved = text_at(reply, "approvedId")) {
    out.notice = "Naprava PXE je odobrena.";
    out.open_live = std::move(approved);
  } else {
    const auto target = reply.find("targetDisk");
    out.notice = target != reply.end() && target->is_object() ? "Disk je izbran za načrt." : "Zahteva je obravnavana.";
  }
  return out;
}

std::optional<std::size_t> carried_selection(const std::vector<json>& old_list, std::optional<std::size_t> old_selected,
                                             const json& new_list) {
  if (!new_list.is_array()) return std::nullopt;
  if (old_selected && *old_selected < old_list.size()) {
    const json& old_row = old_list[*old_selected];
    // The contains check is required, because reading an absent key of a const object is
    // undefined. Ids compare as JSON values, so the number 7 and the text "7" differ.
    const json old_id = old_row.is_object() && old_row.contains("id") ? old_row["id"] : json();
    for (std::size_t i = 0; i < new_list.size(); ++i) {
      const json& row = new_list[i];
      const json id = row.is_object() && row.contains("id") ? row["id"] : json();
      if (id == old_id) return i;
    }
  }
  // Reached when nothing was selected, the old index lies past the list, or its id is gone.
  for (std::size_t i = 0; i < new_list.size(); ++i) {
    const json& row = new_list[i];
    if (!row.is_object()) continue;
    const auto pxe = row.find("pxe");
    if (pxe != row.end() && pxe->is_boolean() && pxe->get<bool>() && text_at(row, "status") == std::optional<std::string>("pending"))
      return i;
  }
  return std::nullopt;
}

bool list_read_due(const RefreshInput& in) {
  if (in.running) return false;
  if (in.reload || !in.listed_at) return true;
  // While the hub is live and the last read succeeded, time alone does not cause a read. Otherwise
  // one is due from exactly 15 seconds on; the line above has made sure listed_at is set.
  return (!in.hub_live || in.list_failed) && in.now - *in.listed_at >= list_poll_gap;
}

std::optional<std::string> usable_reference(std::string_view reference) {
  std::string trimmed = present::trim_white(reference);
  std::size_t chars = 0;
  // Steps by character, not byte: 120 times "č" is 240 bytes and still passes.
  for (std::size_t i = 0; i < trimmed.size(); i += utf8_char_len(trimmed, i)) ++chars;
  if (chars < 1 || chars > 120) return std::nullopt;
  return trimmed;
}

std::string site_label(const json& site) { return present::customer_label(site, "name"); }

std::vector<std::size_t> shown_sites(const std::vector<json>& sites, std::string_view search) {
  // Both sides are lowered before the search. The results index the full list, in its order, and
  // an empty search keeps every site.
  const std::string wanted = unicode_lower(search);
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < sites.size(); ++i)
    if (wanted.empty() || unicode_lower(site_label(sites[i])).find(wanted) != std::string::npos) out.push_back(i);
  return out;
}

std::string notice_line(const NoticeInput& in) {
  if (!in.notice.empty()) return std::string(in.notice);
  if (in.form_open) return "Izberite lokacijo in vnesite številko naloga ali soglasja.";
  if (in.list_running) return in.list_empty ? "Nalagam zahteve …" : "Izberite zahtevo za ogled popisa računalnika.";
  if (in.list_empty) return in.can_manage ? "Čakam na računalnike PXE. Zahtevo lahko dodate tudi ročno." : "Ni zahtev za namestitev.";
  return "Izberite zahtevo za ogled popisa računalnika.";
}

}  // namespace vv::windows_installations
