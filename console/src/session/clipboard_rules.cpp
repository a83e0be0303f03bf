/*
 * Holds the clipboard rules that need no system call: which text is sent, how a customer's copied
 * file list is read, and how the files are named and offered locally. For files,
 * parse_copied_files turns the list text into paths and sizes, copied_total adds up the sizes, and
 * copied_local_names and copy_folder_name give the local names. drop_files_bytes then encodes
 * local paths as a file drop, and the notice functions word the result. No function keeps state
 * between calls.
 */
#include "session/clipboard_rules.h"

#include <map>

#include "base/file_names.h"
#include "base/hash.h"
#include "base/utf.h"

namespace vv::session {
namespace {

bool absolute_customer_path(std::string_view p) {
  // The length test comes first because p[0] to p[2] are read after it. "C:" and "C:file" are not
  // absolute; "C:\file" and "C:/file" are.
  const bool letter = p.size() >= 3 && ((p[0] >= 'a' && p[0] <= 'z') || (p[0] >= 'A' && p[0] <= 'Z'));
  if (letter && p[1] == ':' && (p[2] == '\\' || p[2] == '/')) return true;
  return p.starts_with("\\\\");  // UNC and device paths
}

// Decimal digits with an optional "+"; none when it is no such number or too large.
std::uint64_t parse_size(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, so v never wraps. With v at 1844674407370955161 a further digit 5
    // still fits and gives the largest 64-bit value, while a 6 returns 0.
    if (v > (UINT64_MAX - d) / 10) return 0;
    v = v * 10 + d;
  }
  return v;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first: 20 becomes 14 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::string last_component(std::string_view path) {
  // Only a backslash separates here, so a path written with forward slashes comes back whole.
  const std::size_t sep = path.rfind('\\');
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

}  // namespace

std::uint64_t pixels_hash(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
  // The size goes into the start value because the pixel bytes alone don't tell shapes apart: 8 x
  // 2 and 4 x 4 pictures of one colour have the same bytes.
  const std::uint64_t start = fnv1a64_basis ^ ((static_cast<std::uint64_t>(width) << 32) | height);
  return fnv1a64(std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()), start);
}

bool text_to_send(std::string_view text, std::string_view last_text) {
  return !text.empty() && text.size() <= clipboard_text_limit && text != last_text;
}

std::vector<CopiedFile> parse_copied_files(std::string_view text) {
  std::vector<CopiedFile> out;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // A last line without a line end is still read; the empty rest then ends the loop.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t tab = line.find('\t');
    const std::string_view path = line.substr(0, tab);
    // This also skips blank lines, since an empty path is not absolute.
    if (!absolute_customer_path(path)) continue;
    // The size ends at the next TAB: later fields of the line are not part of it.
    const std::string_view rest = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    out.push_back({std::string(path), parse_size(rest.substr(0, rest.find('\t')))});
  }
  return out;
}

std::uint64_t copied_total(const std::vector<CopiedFile>& files) {
  std::uint64_t sum = 0;
  // Once the sum reaches the largest value it stays there, so an oversized list cannot wrap round
  // to a small total.
  for (const auto& f : files) sum = sum > UINT64_MAX - f.size ? UINT64_MAX : sum + f.size;
  return sum;
}

std::string copy_folder_name(std::string_view list_text, std::uint32_t process_id) {
  // The hash is cut to its low 32 bits before the XOR, so the same list gives different names in
  // processes with different ids.
  const auto low = static_cast<std::uint32_t>(fnv1a64(list_text)) ^ process_id;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out(8, '0');
  // Fills from the right, four bits a digit, which keeps leading zeros: 0x1a2b gives "00001a2b".
  for (int i = 7, v = 0; i >= 0; --i, ++v) out[static_cast<std::size_t>(i)] = digits[(low >> (4 * v)) & 0xF];
  return out;
}

std::vector<std::string> copied_local_names(const std::vector<CopiedFile>& files) {
  std::vector<std::string> out;
  std::map<std::string, unsigned> used;  // lower-case name -> times taken
  for (const auto& f : files) {
    const std::string base = files::safe_base_name(last_component(f.path), "datoteka");
    std::string name = base;
    // Names are compared in lower case but keep their own spelling: after "a.txt", "A.TXT" is
    // taken as a duplicate and tried with number 2, then 3, until one is free.
    for (unsigned n = 2; used.contains(ascii_lower(name)); ++n) name = files::numbered_name(base, n);
    // The final name is recorded, not the base, so a later file that really bears a numbered name
    // is moved on too.
    used[ascii_lower(name)] = 1;
    out.push_back(std::move(name));
  }
  return out;
}

std::vector<std::uint8_t> drop_files_bytes(const std::vector<std::wstring>& paths) {
  std::vector<std::uint8_t> out;
  // Five 4-byte fields make up these 20 bytes, so the list starts right behind them. The path
  // "C:\a" gives 20 + 10 + 2 = 32 bytes in all.
  put_u32(out, 20);  // offset of the list
  put_u32(out, 0);   // drop point x
  put_u32(out, 0);   // drop point y
  put_u32(out, 0);   // non-client
  put_u32(out, 1);   // wide names
  auto unit = [&](wchar_t c) {
    out.push_back(static_cast<std::uint8_t>(c & 0xFF));
    out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
  };
  for (const auto& p : paths) {
    for (wchar_t c : p) unit(c);
    unit(0);
  }
  // The extra zero ends the list; a reader would otherwise run on past the last path.
  unit(0);
  return out;
}

bool picture_file_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Only the part after the last dot counts, in any case: "scan.old.PNG" passes, and a bare "png"
  // does not.
  const std::string ext = ascii_lower(name.substr(dot + 1));
  return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "bmp" || ext == "gif";
}

std::string armed_files_notice(std::size_t count) {
  const std::string what = count == 1 ? std::string("je 1 datoteka") : "so datoteke (" + std::to_string(count) + ")";
  return "V odložišču " + what + ": Ctrl+V jih prilepi pri stranki (v mapo ali na namizje, kjer je odprto).";
}

std::string pasted_notice(const std::vector<std::string>& remote_paths) {
  if (remote_paths.size() == 1) return "Prilepljeno pri stranki: " + last_component(remote_paths[0]);
  return "Prilepljeno pri stranki: " + std::to_string(remote_paths.size()) + " datotek";
}

std::string delivered_notice(const std::vector<std::wstring>& local_paths) {
  if (local_paths.size() == 1) {
    const std::wstring& p = local_paths[0];
    // Local paths may use either separator, unlike the customer's paths in last_component.
    const std::size_t sep = p.find_last_of(L"\\/");
    return narrow(sep == std::wstring::npos ? std::wstring_view(p) : std::wstring_view(p).substr(sep + 1)) +
           " je v vašem odložišču: Ctrl+V jo prilepi na tem računalniku.";
  }
  return std::to_string(local_paths.size()) +
         " datotek stranke je v vašem odložišču: Ctrl+V jih prilepi na tem računalniku.";
}

}  // namespace vv::session
