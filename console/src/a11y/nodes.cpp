/*
 * Turns one frame's widgets and recorded texts into the list of named nodes. build_nodes gathers
 * the texts that belong to a widget, puts them in reading order and lets join_texts make one name
 * of them. Widgets of unsuitable size, repeated ids and names that are empty or too long give no
 * node.
 */
#include "a11y/nodes.h"

#include <algorithm>

#include "base/utf.h"

namespace vv::a11y {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Drops U+E000..U+F8FF (three-byte sequences EE 80 80 .. EF A3 BF).
std::string without_private_use(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8_char_len(text, i);
    if (n == 3) {
      const auto b0 = static_cast<unsigned char>(text[i]), b1 = static_cast<unsigned char>(text[i + 1]),
                 b2 = static_cast<unsigned char>(text[i + 2]);
      // EE 80 80 gives 0xE << 12 = 0xE000, the first code point dropped.
      const std::uint32_t cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
      if (cp >= 0xE000 && cp <= 0xF8FF) {
        i += n;
        continue;
      }
    }
    out.append(text, i, n);
    i += n;
  }
  return out;
}

}  // namespace

std::string join_texts(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    const std::string clean = without_private_use(t);
    // Trimmed after the glyphs are gone, so the space between an icon and its label goes too.
    std::size_t a = 0, b = clean.size();
    while (a < b && is_space(clean[a])) ++a;
    while (b > a && is_space(clean[b - 1])) --b;
    if (a == b) continue;
    if (!out.empty()) out += ' ';
    out.append(clean, a, b - a);
  }
  return out;
}

std::vector<Node> build_nodes(const std::vector<WidgetAt>& widgets, const std::vector<TextAt>& texts) {
  std::vector<Node> nodes;
  std::vector<const TextAt*> inside;
  std::vector<std::string> parts;
  for (const WidgetAt& w : widgets) {
    if (w.rect.w < 4 || w.rect.h < 4 || static_cast<double>(w.rect.w) * w.rect.h > 600000.0) continue;
    // Compares with accepted nodes only: an id skipped earlier may still get its node from a later
    // widget.
    if (std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) { return n.id == w.id; })) continue;
    inside.clear();
    // A text belongs where its centre lies, so overlapping widgets can share it.
    for (const TextAt& t : texts)
      if (gfx::contains(w.rect, t.rect.x + t.rect.w / 2, t.rect.y + t.rect.h / 2)) inside.push_back(&t);
    // Top to bottom, then left to right; texts at the same spot keep their recorded order.
    std::stable_sort(inside.begin(), inside.end(), [](const TextAt* a, const TextAt* b) {
      return a->rect.y != b->rect.y ? a->rect.y < b->rect.y : a->rect.x < b->rect.x;
    });
    parts.clear();
    for (const TextAt* t : inside) parts.push_back(*t->text);
    std::string name = join_texts(parts);
    // Characters, not bytes.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < name.size(); i += utf8_char_len(name, i)) ++chars;
    // 160 characters still pass.
    if (name.empty() || chars >= 161) continue;
    nodes.push_back(Node{std::move(name), w.id, w.rect});
  }
  return nodes;
}

}  // namespace vv::a11y
