/*
 * Parses, checks and writes URLs, and encodes text for use in them. parse_url cuts the text into
 * parts, sends the host through parse_host and the path through normalise_path, and stores each
 * part in its final spelling, so Url::serialize only joins them. validate_server_url relies on
 * that: it judges the canonical host and returns the serialised text as the server address. The
 * functions near the end work on plain text without a Url: one derives a second base address, two
 * encode, and one checks request paths.
 */
#include "net/url.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "base/try.h"
#include "base/utf.h"
#include "product_config.h"

namespace vv::net {
namespace {

constexpr const char* kNotUrl = "Naslov strežnika ni veljaven.";
constexpr const char* kNeedHttps = "Vpišite naslov HTTPS strežnika. HTTP je dovoljen samo za lokalni preizkus.";

bool is_special(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "ftp" ||
         scheme == "file";
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

void append_pct(std::string& out, unsigned char b) {
  static const char* digits = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(digits[b >> 4]);
  out.push_back(digits[b & 15]);
}

// Encodes bytes of the given set (plus controls and non-ASCII) as %XX.
std::string encode_set(std::string_view in, std::string_view set) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    // A percent sign passes unless the set names it, and no caller here names it, so escapes
    // already in the input are not encoded twice: "a%20b c" becomes "a%20b%20c".
    if (b < 0x21 || b > 0x7E || set.find(c) != std::string_view::npos) append_pct(out, b);
    else out.push_back(c);
  }
  return out;
}

std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // A percent sign without two hex digits behind it stays as it is. Decoding is done once only:
    // "%2541" gives "%41".
    if (in[i] == '%' && i + 2 < in.size() && is_hex(in[i + 1]) && is_hex(in[i + 2])) {
      out.push_back(static_cast<char>(hex_value(in[i + 1]) * 16 + hex_value(in[i + 2])));
      i += 2;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

// One part of a WHATWG IPv4 address: decimal, 0x hex or leading-zero octal.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // "0x10" gives 16 and "010" gives 8, while "08" is refused as octal; a single "0" stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  // Only a bare "0x" gets here, and it counts as zero.
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (radix == 16 && is_hex(c)) d = hex_value(c);
    else if (radix == 10 && is_digit(c)) d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    else return std::nullopt;
    v = v * radix + d;
    if (v > 0xFFFFFFFFull * 256) return std::nullopt;  // clearly too large; avoids overflow
  }
  return v;
}

// There is always at least one part, so callers may use back(): an empty text gives one empty
// part, and "a..b" gives "a", "" and "b".
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto pos = s.find(sep, start);
    parts.push_back(s.substr(start, pos == std::string_view::npos ? std::string_view::npos : pos - start));
    if (pos == std::string_view::npos) break;
    start = pos + 1;
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_digit)) return true;
  return last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X') &&
         std::all_of(last.begin() + 2, last.end(), is_hex);
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split(host, '.');
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> nums;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return std::nullopt;
    nums.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < nums.size(); ++i)
    if (nums[i] > 255) return std::nullopt;
  // The last part fills all bytes that the others leave free. For "127.1" there are two parts, so
  // the last may go up to 2^24 - 1, and 127 << 24 plus 1 prints as 127.0.0.1.
  const std::uint64_t limit = 1ull << (8 * (5 - nums.size()));
  if (nums.back() >= limit) return std::nullopt;
  std::uint64_t v = nums.back();
  for (std::size_t i = 0; i + 1 < nums.size(); ++i) v += nums[i] << (8 * (3 - i));
  char buf[20];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", unsigned(v >> 24), unsigned((v >> 16) & 255),
                unsigned((v >> 8) & 255), unsigned(v & 255));
  return std::string(buf);
}

// Fills the pieces from the left and notes in compress where "::" stood; the pieces after it are
// moved to the end once the whole text is read.
std::optional<std::array<std::uint16_t, 8>> parse_ipv6_pieces(std::string_view s) {
  std::array<std::uint16_t, 8> a{};
  int piece = 0;
  int compress = -1;
  std::size_t i = 0;
  if (s.substr(0, 1) == ":") {
    if (s.substr(0, 2) != "::") return std::nullopt;
    i = 2;
    compress = piece = 0;
    if (i == s.size()) return a;
  }
  while (i < s.size()) {
    if (piece == 8) return std::nullopt;
    if (s[i] == ':') {
      if (compress != -1) return std::nullopt;
      ++i;
      compress = piece;
      continue;
    }
    unsigned v = 0;
    int len = 0;
    while (len < 4 && i < s.size() && is_hex(s[i])) {
      v = v * 16 + hex_value(s[i]);
      ++i;
      ++len;
    }
    if (i < s.size() && s[i] == '.') {  // embedded IPv4 in the last two pieces
      if (len == 0 || piece > 6) return std::nullopt;
      i -= len;
      auto v4 = split(s.substr(i), '.');
      if (v4.size() != 4) return std::nullopt;
      unsigned bytes[4];
      for (int k = 0; k < 4; ++k) {
        if (v4[k].empty() || v4[k].size() > 3 || !std::all_of(v4[k].begin(), v4[k].end(), is_digit) ||
            (v4[k].size() > 1 && v4[k][0] == '0'))
          return std::nullopt;
        bytes[k] = static_cast<unsigned>(std::stoul(std::string(v4[k])));
        if (bytes[k] > 255) return std::nullopt;
      }
      a[piece++] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
      a[piece++] = static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
      i = s.size();
      break;
    }
    if (i < s.size() && s[i] == ':') {
      ++i;
      // A single colon at the end is refused; in "1::" a second colon follows, and the top of the
      // loop takes it.
      if (i == s.size()) return std::nullopt;
    } else if (i < s.size()) {
      return std::nullopt;
    }
    if (len == 0) return std::nullopt;
    a[piece++] = static_cast<std::uint16_t>(v);
  }
  if (compress != -1) {
    // For "1::2" the pieces are 1 and 2 with compress at 1, so one swap exchanges a[1] with the
    // zero in a[7]. Working from the back keeps the order of the moved pieces.
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(a[piece], a[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return a;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& a) {
  // Starting at 1 means that a lone zero piece is written out, and the strict comparison below
  // keeps the first of equally long runs: 2001:db8:0:0:1:0:0:1 becomes 2001:db8::1:0:0:1.
  int best = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (a[i] != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && a[j] == 0) ++j;
    if (j - i > best_len) { best = i; best_len = j - i; }
    i = j;
  }
  std::string out;
  char buf[8];
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      out += (i == 0) ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    std::snprintf(buf, sizeof buf, "%x", a[i]);
    out += buf;
    if (i != 7) out += ":";
  }
  return out;
}

Result<std::string> parse_host(std::string_view raw, bool special, bool& ipv6) {
  ipv6 = false;
  if (!raw.empty() && raw.front() == '[') {
    // This also shows that raw has at least two characters, which the size() - 2 below needs.
    if (raw.back() != ']') return make_error("neveljaven naslov IPv6");
    auto pieces = parse_ipv6_pieces(raw.substr(1, raw.size() - 2));
    if (!pieces) return make_error("neveljaven naslov IPv6");
    ipv6 = true;
    return serialize_ipv6(*pieces);
  }
  if (!special) return encode_set(raw, "");
  // Decoding comes before the checks, so an escaped "%2F" is refused like a plain slash, and
  // "0x7f.1" or "%3127.0.0.1" reaches the IPv4 step and comes out as 127.0.0.1.
  const std::string decoded = percent_decode(raw);
  for (char c : decoded) {
    const auto b = static_cast<unsigned char>(c);
    // Internationalised names would need IDNA mapping; the console only takes ASCII names.
    if (b >= 0x80) return make_error("ime strežnika sme vsebovati samo znake ASCII");
    if (b <= 0x20 || b == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos)
      return make_error("ime strežnika vsebuje nedovoljen znak");
  }
  std::string host = ascii_lower(decoded);
  if (host.empty()) return make_error("manjka naslov strežnika");
  if (ends_in_number(host)) {
    auto v4 = parse_ipv4(host);
    if (!v4) return make_error("neveljaven naslov IPv4");
    return *v4;
  }
  return host;
}

// Removes "." and ".." segments the WHATWG way.
std::string normalise_path(std::string_view path, bool special) {
  std::vector<std::string> out;
  // The path is empty or starts with a slash, which is skipped here so that no empty first segment
  // appears; "/a/./b/../c" becomes "/a/c".
  auto segments = split(path.substr(path.empty() ? 0 : 1), '/');
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string seg = ascii_lower(segments[i]);
    const bool last = i + 1 == segments.size();
    if (seg == ".." || seg == ".%2e" || seg == "%2e." || seg == "%2e%2e") {
      // At the root there is nothing to remove, so ".." never climbs above it.
      if (!out.empty()) out.pop_back();
      // A final dot segment leaves an empty one behind to keep the closing slash: "/a/b/.."
      // becomes "/a/".
      if (last) out.emplace_back();
    } else if (seg == "." || seg == "%2e") {
      if (last) out.emplace_back();
    } else {
      out.push_back(encode_set(segments[i], "\"#<>?`{}"));
    }
  }
  std::string joined;
  for (auto& s : out) joined += "/" + s;
  if (joined.empty() && special) joined = "/";
  return joined;
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::string Url::host_text() const { return ipv6 ? "[" + host + "]" : host; }

std::string Url::serialize() const {
  std::string out = scheme + ":";
  const bool authority = !host.empty() || scheme == "file" || is_special(scheme);
  if (authority) {
    out += "//";
    if (!username.empty() || has_password) {
      out += username;
      if (has_password) out += ":" + password;
      out += "@";
    }
    out += host_text();
    if (port) out += ":" + std::to_string(*port);
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<Url> parse_url(std::string_view text) {
  // Leading and trailing controls and blanks go; tabs and line breaks inside are dropped.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string in;
  for (char c : text)
    if (c != '\t' && c != '\n' && c != '\r') in.push_back(c);

  Url url;
  std::size_t i = 0;
  if (in.empty() || !is_alpha(in[0])) return make_error("naslovu manjka shema (na primer https://)");
  while (i < in.size() && (is_alpha(in[i]) || is_digit(in[i]) || in[i] == '+' || in[i] == '-' || in[i] == '.')) ++i;
  if (i == in.size() || in[i] != ':') return make_error("naslovu manjka shema (na primer https://)");
  url.scheme = ascii_lower(std::string_view(in).substr(0, i));
  std::string_view rest = std::string_view(in).substr(i + 1);
  const bool special = is_special(url.scheme);

  // Fragment and query come off the end first.
  if (auto h = rest.find('#'); h != std::string_view::npos) {
    // The fragment goes first because it may hold a question mark: in "/a#b?c" the fragment is
    // "b?c" and there is no query.
    url.fragment = encode_set(rest.substr(h + 1), "\"<>`");
    rest = rest.substr(0, h);
  }
  if (auto q = rest.find('?'); q != std::string_view::npos) {
    url.query = encode_set(rest.substr(q + 1), special ? "\"#<>'" : "\"#<>");
    rest = rest.substr(0, q);
  }

  const auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };
  bool has_authority = false;
  if (special) {
    while (!rest.empty() && is_slash(rest.front())) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    has_authority = true;
  }

  if (has_authority) {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest = rest.substr(end);
    // The last @ ends the user information, so in "a@b@host" the user is "a@b", kept as "a%40b",
    // and the host is what follows.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
      std::string_view info = authority.substr(0, at);
      authority = authority.substr(at + 1);
      if (auto c = info.find(':'); c != std::string_view::npos) {
        url.username = encode_set(info.substr(0, c), "\"#<>?`{}/:;=@[\\]^|");
        url.password = encode_set(info.substr(c + 1), "\"#<>?`{}/:;=@[\\]^|");
        url.has_password = true;
      } else {
        url.username = encode_set(info, "\"#<>?`{}/:;=@[\\]^|");
      }
    }
    std::string_view host_part = authority;
    std::string_view port_part;
    bool has_port = false;
    const auto close = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // Colons inside brackets belong to the IPv6 address: "[::1]" has no port, "[::1]:8443" has
    // one.
    if (colon != std::string_view::npos && (close == std::string_view::npos || colon > close)) {
      host_part = authority.substr(0, colon);
      port_part = authority.substr(colon + 1);
      has_port = true;
    }
    if (host_part.empty() && special && url.scheme != "file") return make_error("manjka naslov strežnika");
    if (has_port && !port_part.empty()) {
      if (!std::all_of(port_part.begin(), port_part.end(), is_digit) || port_part.size() > 5)
        return make_error("vrata strežnika niso število med 0 in 65535");
      const unsigned long p = std::stoul(std::string(port_part));
      if (p > 65535) return make_error("vrata strežnika niso število med 0 in 65535");
      // The scheme's own port is not stored, so ":443" on an https URL disappears when the URL is
      // serialised.
      if (default_port(url.scheme) != static_cast<std::uint16_t>(p)) url.port = static_cast<std::uint16_t>(p);
    }
    if (!host_part.empty()) {
      VV_TRY_LET(host, parse_host(host_part, special, url.ipv6));
      url.host = std::move(host.value());
    }
    std::string path(rest);
    if (special) std::replace(path.begin(), path.end(), '\\', '/');
    url.path = normalise_path(path, special);
  } else {
    url.path = encode_set(rest, "");  // opaque path, such as mailto:
  }
  return url;
}

Result<std::string> validate_server_url(std::string_view text) {
  // A pasted address may bring a no-break or wide space along.
  auto parsed = parse_url(trim_white_view(text));
  if (!parsed) return make_error(kNotUrl);
  const Url& url = parsed.value();
  // The host is canonical by now, so "127.1" has already become 127.0.0.1. Comparing with
  // parse_ipv4 keeps out names that merely start with the same digits, such as "127.example.org",
  // for which it gives none.
  const bool local = url.host == "localhost" || url.host == "::1" ||
                     (!url.ipv6 && url.host.rfind("127.", 0) == 0 && parse_ipv4(url.host) == url.host);
  // An empty query, fragment or password counts as present here too: a bare "?" already sets the
  // optional.
  if (url.host.empty() || !url.username.empty() || url.has_password || url.query || url.fragment ||
      !(url.scheme == "https" || (url.scheme == "http" && local)))
    return make_error(kNeedHttps);
  std::string out = url.serialize();
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

std::optional<std::string> alternative_base_url(std::string_view base) {
  if (base.substr(0, 8) != "https://") return std::nullopt;
  std::string_view rest = base.substr(8);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  const auto colon = rest.find(':');
  // Without a port the base already means 443, so there is nothing else to try.
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view host = rest.substr(0, colon);
  if (ascii_lower(host) != ascii_lower(VV_DEFAULT_SERVER_HOST)) return std::nullopt;
  if (rest.substr(colon + 1) == "443") return std::nullopt;
  return "https://" + std::string(host) + ":443";
}

// For one component, not a whole URL: a slash becomes %2F, a blank %20, and each byte of a
// non-ASCII UTF-8 character its own escape.
std::string percent_encode(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~') out.push_back(c);
    else append_pct(out, static_cast<unsigned char>(c));
  }
  return out;
}

std::string form_encode(const std::vector<std::pair<std::string, std::string>>& fields) {
  // Differs from percent_encode: a blank becomes "+", so a real plus must become %2B, and "~" is
  // escaped. The pair "a b" and "c&d" gives "a+b=c%26d".
  const auto enc = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c == ' ') out.push_back('+');
      else if (is_alpha(c) || is_digit(c) || c == '*' || c == '-' || c == '.' || c == '_') out.push_back(c);
      else append_pct(out, static_cast<unsigned char>(c));
    }
    return out;
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    out += enc(name) + "=" + enc(value);
  }
  return out;
}

// "//host/x" is refused because a leading double slash names a host rather than a path, and
// blanks, CR and LF because they would split the request line.
bool is_request_path(std::string_view path) {
  if (path.empty() || path[0] != '/' || (path.size() > 1 && path[1] == '/')) return false;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '\\') return false;
  }
  return true;
}

}  // namespace vv::net
