#pragma once
// CTolvekHashMap: the plug-in's fixed-size hash map. 256 buckets, never
// rehashed; nodes (next, key, value) come from zero-filled pools of 1024 that
// are released only all at once. A uuid key goes to the bucket of its first
// byte; a 32-bit key to the low byte of the host's CRC-16 (KV_CRC16, seed 0)
// of its four little-endian bytes. Values are stored by copy and never destroyed by the
// map: an owner of pointer values deletes them itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include <ulvane/KvBasics.h>

#include "Utilities/QFTUuid.h"

namespace tolvek_hash_detail {

inline unsigned Bucket(const UUID& key) { return QFTUuidHash(key); }

inline unsigned Bucket(uint32_t key) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(key), static_cast<unsigned char>(key >> 8),
                                  static_cast<unsigned char>(key >> 16), static_cast<unsigned char>(key >> 24)};
  return KV_CRC16(0, sizeof bytes, bytes) & 0xFF;
}

inline bool Equal(const UUID& a, const UUID& b) { return QFTUuidIsEqual(a, b); }
inline bool Equal(uint32_t a, uint32_t b) { return a == b; }

}  // namespace tolvek_hash_detail

template <typename Key, typename Value>
class CTolvekHashMap {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                "keys and values are stored by copy in zero-filled pools");

 public:
  static constexpr int kBuckets = 256;
  static constexpr int kPoolNodes = 1024;

  struct Node {
    Node* next;
    Key key;
    Value value;
  };

  CTolvekHashMap() = default;
  CTolvekHashMap(const CTolvekHashMap&) = delete;
  CTolvekHashMap& operator=(const CTolvekHashMap&) = delete;
  ~CTolvekHashMap() { RemoveAll(); }

  // Inserts or overwrites; always true.
  bool SetAt(const Key& key, const Value& value) {
    if (Node* node = FindNode(key)) {
      node->value = value;
      return true;
    }
    if (!m_free) AddPool();
    Node* node = m_free;
    m_free = node->next;
    node->key = key;
    node->value = value;
    Node*& head = m_buckets[tolvek_hash_detail::Bucket(key)];
    node->next = head;
    head = node;
    ++m_count;
    return true;
  }

  bool Lookup(const Key& key, Value& out) const {
    const Node* node = FindNode(key);
    if (!node) return false;
    out = node->value;
    return true;
  }

  // The stored value, to read or write in place; null when absent.
  Value* Find(const Key& key) {
    Node* node = FindNode(key);
    return node ? &node->value : nullptr;
  }

  bool RemoveKey(const Key& key) {
    Node** link = &m_buckets[tolvek_hash_detail::Bucket(key)];
    for (Node* node = *link; node; link = &node->next, node = node->next) {
      if (tolvek_hash_detail::Equal(node->key, key)) {
        *link = node->next;
        node->next = m_free;
        m_free = node;
        --m_count;
        return true;
      }
    }
    return false;
  }

  // Frees every pool and clears buckets, free list and count.
  void RemoveAll() {
    while (m_pools) {
      Pool* previous = m_pools->previous;
      std::free(m_pools);
      m_pools = previous;
    }
    std::memset(m_buckets, 0, sizeof m_buckets);
    m_free = nullptr;
    m_count = 0;
  }

  // Calls f(key, value) for buckets 0 to 255, each chain from its head.
  template <typename F>
  void ForEach(F&& f) const {
    for (const Node* head : m_buckets)
      for (const Node* node = head; node; node = node->next) f(node->key, node->value);
  }

  uint64_t GetCount() const { return m_count; }
  size_t PoolCount() const {
    size_t count = 0;
    for (const Pool* p = m_pools; p; p = p->previous) ++count;
    return count;
  }
  const Node* BucketHead(unsigned bucket) const { return m_buckets[bucket & 0xFF]; }

 private:
  struct Pool {
    Pool* previous;
    Node nodes[kPoolNodes];
  };

  Node* FindNode(const Key& key) const {
    for (Node* node = m_buckets[tolvek_hash_detail::Bucket(key)]; node; node = node->next)
      if (tolvek_hash_detail::Equal(node->key, key)) return node;
    return nullptr;
  }

  void AddPool() {
    auto* pool = static_cast<Pool*>(std::calloc(1, sizeof(Pool)));
    if (!pool) throw std::bad_alloc();
    pool->previous = m_pools;
    m_pools = pool;
    for (int i = 0; i < kPoolNodes; ++i) pool->nodes[i].next = i + 1 < kPoolNodes ? &pool->nodes[i + 1] : nullptr;
    m_free = &pool->nodes[0];
  }

  Node* m_buckets[kBuckets] = {};
  Node* m_free = nullptr;
  Pool* m_pools = nullptr;
  uint64_t m_count = 0;
};
