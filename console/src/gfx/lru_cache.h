#pragma once
// A bounded cache that lets the least recently used entries go first: bounded
// by the number of entries and by the sum of their costs (bytes, pixels).
// Free of system headers.
#include <cstddef>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

namespace vv::gfx {

template <class Key, class Value, class Hash>
struct LruCache {
  struct Entry {
    Key key;
    Value value;
    std::size_t cost = 0;
  };
  std::size_t max_entries = 0;
  std::size_t max_cost = 0;
  std::size_t cost = 0;
  std::list<Entry> order;  // most recently used first
  std::unordered_map<Key, typename std::list<Entry>::iterator, Hash> index;
};

// The entry's value, now the most recently used; null when absent.
template <class K, class V, class H>
V* lru_find(LruCache<K, V, H>& c, const K& key) {
  const auto it = c.index.find(key);
  if (it == c.index.end()) return nullptr;
  c.order.splice(c.order.begin(), c.order, it->second);
  return std::addressof(it->second->value);  // a value's own operator& (COM pointers) is not taken
}

// Adds or replaces an entry, then lets the least recently used go until both
// bounds hold. An entry costlier than the whole budget is not kept.
template <class K, class V, class H>
void lru_put(LruCache<K, V, H>& c, K key, V value, std::size_t cost) {
  if (const auto it = c.index.find(key); it != c.index.end()) {
    c.cost -= it->second->cost;
    c.order.erase(it->second);
    c.index.erase(it);
  }
  if (cost > c.max_cost || c.max_entries == 0) return;
  c.order.push_front({key, std::move(value), cost});
  c.index.emplace(std::move(key), c.order.begin());
  c.cost += cost;
  while (c.order.size() > c.max_entries || c.cost > c.max_cost) {
    c.cost -= c.order.back().cost;
    c.index.erase(c.order.back().key);
    c.order.pop_back();
  }
}

template <class K, class V, class H>
void lru_clear(LruCache<K, V, H>& c) {
  c.index.clear();
  c.order.clear();
  c.cost = 0;
}

}  // namespace vv::gfx
