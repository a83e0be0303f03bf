/*
 * Builds the binary signalling message and reads the few parts of candidates and offers that the
 * peer side needs. For a server-reflexive candidate the text is normalised, wrapped in JSON and
 * then framed by encode_signal. An incoming trickle text that does not fit gives nullopt instead
 * of an exception. No state is kept between calls.
 */
#include "p2p/signalling.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "base/utf.h"

namespace vv::p2p {
namespace {

// Cuts at single spaces, so two in a row give an empty word. Stops after `limit` words and drops
// the rest. The views point into `t`, which must outlive them.
std::vector<std::string_view> split_spaces(std::string_view t, std::size_t limit) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (out.size() < limit) {
    const auto sp = t.find(' ', start);
    out.push_back(t.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
    if (sp == std::string_view::npos) break;
    start = sp + 1;
  }
  return out;
}

}  // namespace

std::string encode_signal(std::uint8_t kind, std::string_view text) {
  std::string m;
  m.reserve(2 + text.size());
  m.push_back(static_cast<char>(0xF2));
  m.push_back(static_cast<char>(kind));
  m.append(text);
  return m;
}

std::optional<std::string> trickle_candidate(std::string_view json_text) {
  // With exceptions off, a parse failure gives a discarded value, which is no object and fails the
  // next test.
  const auto v = nlohmann::json::parse(json_text, nullptr, false);
  if (!v.is_object()) return std::nullopt;
  const auto it = v.find("candidate");
  if (it == v.end() || !it->is_string()) return std::nullopt;
  std::string c = it->get<std::string>();
  if (c.empty() || c.size() > max_trickle_candidate) return std::nullopt;
  const auto words = split_spaces(c, 3);
  if (words.size() < 3 || !equal_ascii_case(words[2], "udp")) return std::nullopt;
  return c;
}

std::string trickle_log_words(std::string_view candidate) {
  const auto words = split_spaces(candidate, 9);
  std::string out;
  // A candidate of four words or fewer gives an empty text.
  for (std::size_t i = 4; i < words.size(); ++i) {
    if (!out.empty()) out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

std::string normalised_candidate(std::string_view sdp_text) {
  std::string t = trim_blanks(sdp_text);
  while (t.rfind("a=", 0) == 0) t.erase(0, 2);
  if (t.rfind("candidate:", 0) != 0) t = "candidate:" + t;
  return t;
}

std::string srflx_candidate_message(std::string_view sdp_text, std::string_view mid) {
  // nlohmann's object keeps its keys sorted: candidate, sdpMLineIndex, sdpMid.
  nlohmann::json j = {{"candidate", normalised_candidate(sdp_text)}, {"sdpMLineIndex", 0}, {"sdpMid", std::string(mid)}};
  return encode_signal(signal_candidate, j.dump());
}

std::string offer_mid(std::string_view offer) {
  std::size_t pos = 0;
  while (pos <= offer.size()) {
    std::size_t end = offer.find('\n', pos);
    if (end == std::string_view::npos) end = offer.size();
    const std::string line = trim_blanks(offer.substr(pos, end - pos));
    // An empty value after the prefix is returned as it is; "0" stands only for an offer without
    // such a line.
    if (line.rfind("a=mid:", 0) == 0) return line.substr(6);
    pos = end + 1;
  }
  return "0";
}

}  // namespace vv::p2p
