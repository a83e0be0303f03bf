// Captions and cell texts of the installations page, read from the request
// records by key.
#include "windows_installations/installation_texts.h"

#include <cmath>
#include <cstdio>

#include "base/unicode_case.h"
#include "base/utf.h"
#include "net/url.h"
#include "present/value_text.h"

namespace vv::windows_installations {
namespace {

using nlohmann::json;

// Turns the JSON of an installation request into the captions, table cells and rows the page
// shows. Each key is looked up through the helpers below, which answer null or nothing for a
// missing key or a wrong kind, so the callers only choose a fallback text and need no error path.
// The disk functions build on one another: the inventory yields the rows, a row yields its cells,
// and the same naming serves both the cell and the danger question. Returned pointers, including
// those inside rows, point into the caller's JSON and hold only while it lives unchanged.
const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(std::string(key));
  return it == object.end() ? nullptr : &*it;
}

// The unsigned case comes first because the library counts an unsigned number as an integer too,
// and 9223372036854775808 read straight as signed would turn negative. Above INT64_MAX the answer
// is none; a fraction such as 3.0 is none as well.
std::optional<std::int64_t> whole_number(const json* value) {
  if (!value) return std::nullopt;
  if (value->is_number_unsigned()) {
    const auto u = value->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<std::int64_t>();
  return std::nullopt;
}

// A byte count that is a whole number of any size JSON carries, also one
// beyond the signed 64-bit range, as the double the GiB figure is made from.
std::optional<double> whole_bytes(const json* value) {
  // The integer test covers signed and unsigned numbers but not floats. A double is exact up to
  // 2^53; the rounding beyond that is far too small to show in one decimal of GiB.
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->get<double>();
}

// A whole number's decimal digits, whatever its size.
std::optional<std::string> whole_text(const json* value) {
  if (!value || !value->is_number_integer()) return std::nullopt;
  return value->dump();
}

std::string one_decimal(double value) {
  char buf[64];
  // A result longer than the buffer would be cut, not written past its end. The largest unsigned
  // 64-bit byte count makes 17179869184.0 GiB, 13 characters.
  std::snprintf(buf, sizeof buf, "%.1f", value);
  return buf;
}

// The separator is written only between two pieces, so a missing first or middle fact leaves no
// stray dot.
void join_piece(std::string& out, std::string_view piece) {
  if (piece.empty()) return;
  if (!out.empty()) out += " · ";
  out += piece;
}

}  // namespace

std::string request_path(std::string_view id, std::string_view word) {
  std::string path(base_path);
  path += '/';
  // Only the id is encoded. The word goes in as it stands, so it must already be fit for a path.
  path += net::percent_encode(id);
  if (!word.empty()) {
    path += '/';
    path += word;
  }
  return path;
}

std::optional<std::string> text_at(const json& object, std::string_view key) {
  const json* v = member(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::string_view status_caption(const json& status) {
  if (!status.is_string()) return "Neznano";
  // get_ref throws when the value is not a text, so the kind check above has to stay first.
  const std::string& s = status.get_ref<const std::string&>();
  if (s == "pending") return "Čaka na pregled";
  if (s == "expired") return "Koda je potekla";
  if (s == "prepared") return "Čaka na računalnik";
  if (s == "reviewed") return "Popis pregledan";
  if (s == "rejected") return "Zavrnjeno";
  return "Neznano";
}

std::string_view phase_caption(std::string_view phase) {
  // The array size must equal the number of entries: a spare slot would hold two empty texts and
  // match an empty phase.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> phases{{
      {"apply", "Zapisujem Windows"},
      {"bootloader", "Zagonski nalagalnik"},
      {"desktop", "Namizje je pripravljeno"},
      {"done", "Nameščeno"},
      {"download", "Prenašam sliko"},
      {"partition", "Pripravljam disk"},
      {"plan", "Preverjam načrt"},
      {"rebooting", "Ponovni zagon"},
      {"setup", "Priprava Windows"},
      {"winpe", "WinPE je pripravljen"},
  }};
  for (const auto& [word, caption] : phases)
    if (word == phase) return caption;
  // A word outside the table, the empty one included, shows as an error, so a new phase needs its
  // own entry.
  return "Napaka";
}

std::string site_cell(const json& request) { return present::customer_label(request, "site"); }

std::string computer_cell(const json& request) {
  const json* hw = member(request, "hardware");
  // A dash means there is no inventory; an inventory that names neither maker nor model gives
  // "Neznan model" instead.
  if (!hw || hw->is_null()) return "—";
  std::string out;
  for (const char* key : {"manufacturer", "model"}) {
    if (const auto t = text_at(*hw, key)) {
      if (!out.empty()) out += ' ';
      out += *t;
    }
  }
  return out.empty() ? "Neznan model" : out;
}

std::string state_cell(const json& request) {
  const json* progress = member(request, "progress");
  // A progress object with a phase text wins over the status, which is read only when either is
  // lacking.
  if (progress && progress->is_object()) {
    if (const auto phase = text_at(*progress, "phase")) {
      std::string out(phase_caption(*phase));
      const json* percent = member(*progress, "percent");
      if (percent && percent->is_number()) {
        const double p = percent->get<double>();
        // llround has no defined result for values outside its range, infinities or NaN, so these
        // drop the percentage and keep the phase. 41.6 becomes " · 42 %".
        if (std::isfinite(p) && std::fabs(p) < 1e15) out += " · " + std::to_string(std::llround(p)) + " %";
      }
      return out;
    }
  }
  const json* status = member(request, "status");
  // A missing status is passed as JSON null, which yields "Neznano". The temporary may go at once,
  // since the caption is a view of a literal and not of the JSON.
  return std::string(status_caption(status ? *status : json()));
}

std::string inventory_summary(const json& hardware) {
  std::string out;
  if (const auto t = text_at(hardware, "processor")) join_piece(out, *t);
  if (const auto t = text_at(hardware, "cpuArch")) join_piece(out, *t);
  if (const auto t = text_at(hardware, "firmware"); t && *t != "unknown")
    join_piece(out, unicode_upper(*t));
  // The divisor is 2^30: 17179869184 bytes gives "16.0 GiB RAM". Zero or a negative count adds
  // nothing.
  if (const auto ram = whole_bytes(member(hardware, "ramBytes")); ram && *ram > 0)
    join_piece(out, one_decimal(*ram / 1073741824.0) + " GiB RAM");
  if (const auto t = text_at(hardware, "tpm")) join_piece(out, "TPM " + *t);
  if (const json* sb = member(hardware, "secureBoot"); sb && sb->is_boolean())
    join_piece(out, sb->get<bool>() ? "Varni zagon vključen" : "Varni zagon izključen");
  return out;
}

std::string header_paragraph(const json& request) {
  std::string out;
  if (const auto code = text_at(request, "deviceCode"))
    out = "Koda naprave " + *code;
  else
    out = "Nalog ali soglasje " + text_at(request, "authorizationReference").value_or("");
  out += '\n';
  const json* hw = member(request, "hardware");
  // A null inventory is harmless here: each lookup in it finds nothing and the second line stays
  // empty.
  if (hw) out += inventory_summary(*hw);
  return out;
}

const json* disk_inventory(const json& request) {
  const json* hw = member(request, "hardware");
  const json* disks = hw ? member(*hw, "disks") : nullptr;
  return disks && disks->is_object() ? disks : nullptr;
}

// 500107862016 bytes gives 465.76, rounded to "465,8 GiB".
std::string format_gib(double bytes) {
  std::string text = one_decimal(bytes / 1073741824.0);
  for (char& c : text)
    if (c == '.') c = ',';
  return text + " GiB";
}

std::string value_text(std::string_view style, std::int64_t count) {
  return unicode_upper(style) + " · " + std::to_string(count);
}

std::vector<DiskRow> partition_rows(const json& items) {
  std::vector<DiskRow> rows;
  if (!items.is_array()) return rows;
  for (const json& disk : items) {
    // The disk's own row goes in even when the entry has no partition list. Two disks with three
    // and no partitions make five rows: disk, three partitions, disk.
    rows.push_back({&disk, nullptr});
    if (const json* parts = member(disk, "partitions"); parts && parts->is_array())
      for (const json& p : *parts) rows.push_back({&disk, &p});
  }
  return rows;
}

std::string disk_heading(const json& disks) {
  const json* items = member(disks, "items");
  if (!items || !items->is_array()) return {};
  // Comparing optionals makes a missing status unequal to "complete", so the inventory then counts
  // as incomplete.
  const bool complete = text_at(disks, "status") == std::optional<std::string>("complete");
  if (complete) return items->empty() ? "Računalnik ni zaznal diska." : "Diski v računalniku";
  return items->empty() ? "Popis diskov ni na voljo." : "Diski v računalniku · nepopoln popis";
}

std::string disk_name(const json& disk) {
  std::string out = "Disk " + whole_text(member(disk, "number")).value_or("0");
  const auto maker = text_at(disk, "manufacturer");
  const auto model = text_at(disk, "model");
  std::string name;
  // A maker equal to the model is left out so the name does not repeat it. With no model the two
  // differ, and the maker stands alone.
  if (maker && maker != model) name = *maker;
  if (model) {
    if (!name.empty()) name += ' ';
    name += *model;
  }
  if (!name.empty()) out += " · " + name;
  return out;
}

std::string disk_cell(const DiskRow& row, std::size_t column) {
  if (!row.disk) return {};
  if (row.partition) {
    const json* number = member(*row.partition, "number");
    // The number is dumped whatever its kind, on one line. The replace handler matters if it is a
    // text with invalid UTF-8, on which a plain dump would throw.
    if (column == 0) return "    Particija " + (number ? number->dump(-1, ' ', false, json::error_handler_t::replace) : "null");
    if (column == 1) return text_at(*row.partition, "sizeBytes").value_or("—") + " B";
    return {};
  }
  const json& disk = *row.disk;
  switch (column) {
    case 0:
      return disk_name(disk);
    case 1: {
      const auto size = whole_bytes(member(disk, "sizeBytes"));
      std::string out = size ? format_gib(*size) : "Zmogljivost neznana";
      if (const auto bus = text_at(disk, "bus")) {
        // A virtual bus has its own word and "other" adds nothing; the rest are shown in capitals.
        if (*bus == "virtual") out += " · navidezni";
        else if (*bus != "other") out += " · " + unicode_upper(*bus);
      }
      return out;
    }
    case 2: {
      const auto style = text_at(disk, "style");
      if (!style) return "—";
      // Raw is settled before the count is read, so a raw disk never shows one. For other styles
      // an unusable count leaves just the style.
      if (*style == "raw") return "Brez tabele particij";
      if (const auto count = whole_number(member(disk, "partitionCount"))) return value_text(*style, *count);
      return unicode_upper(*style);
    }
    case 3:
      return text_at(disk, "serial").value_or("—");
    default:
      return {};
  }
}

std::optional<std::string> target_fingerprint(const json& request) {
  const json* target = member(request, "targetDisk");
  return target ? text_at(*target, "deviceFingerprint") : std::nullopt;
}

TargetCell target_cell(const json& disk, const json& items, const std::optional<std::string>& current, bool choosable,
                       bool incomplete) {
  const auto fp = text_at(disk, "deviceFingerprint");
  if (!fp) return TargetCell::Empty;
  // Tested before the limits below, so the current choice stays marked even when choosing is not
  // allowed or the inventory is incomplete.
  if (current && *current == *fp) return TargetCell::Chosen;
  if (!choosable || incomplete) return TargetCell::NotOffered;
  // The disk itself is counted when it comes from the same list, so one means unique. Two disks
  // sharing a fingerprint give 2 and neither is offered, as the fingerprint could not tell them
  // apart.
  std::size_t same = 0;
  if (items.is_array())
    for (const json& d : items)
      if (text_at(d, "deviceFingerprint") == fp) ++same;
  return same == 1 ? TargetCell::Offered : TargetCell::NotOffered;
}

json target_body(const json& disk, const std::optional<std::string>& current) {
  const json* number = member(disk, "number");
  // The number is copied in whatever kind it has, and a missing one becomes null. The previous
  // fingerprint is likewise null when no disk was chosen before.
  return json{{"number", number ? *number : json()},
              {"deviceFingerprint", text_at(disk, "deviceFingerprint").value_or("")},
              {"previousFingerprint", current ? json(*current) : json()}};
}

std::string disk_identity(const json& disk) {
  // A missing serial or size is left out here, where the table cells would show a placeholder.
  std::string out = disk_name(disk);
  if (const auto serial = text_at(disk, "serial")) out += " · serijska številka " + *serial;
  if (const auto size = whole_bytes(member(disk, "sizeBytes"))) out += " · " + format_gib(*size);
  return out;
}

const json* disk_with_fingerprint(const json& request, std::string_view fingerprint) {
  const json* disks = disk_inventory(request);
  const json* items = disks ? member(*disks, "items") : nullptr;
  // The first match in list order wins. A disk without a fingerprint text compares as an empty
  // optional, so it does not match even an empty search.
  if (!items || !items->is_array()) return nullptr;
  for (const json& d : *items)
    if (text_at(d, "deviceFingerprint") == std::optional<std::string>(std::string(fingerprint))) return &d;
  return nullptr;
}

}  // namespace vv::windows_installations
