#pragma once
// One counted record per graph, kept in the order the records were made (so
// every walk over them is the same from run to run). Used by prototypes and
// shaders for their per-graph records.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orvex {
namespace Effects {

class IGraph;

template <class Record>
class GraphRecords {
 public:
  GraphRecords() = default;
  GraphRecords(const GraphRecords&) = delete;
  GraphRecords& operator=(const GraphRecords&) = delete;
  ~GraphRecords() { DeleteAll(); }

  // The graph's record with one more count; false (nothing changed) when
  // the graph has none.
  bool Acquire(IGraph* graph, Record*& record) {
    Entry* entry = _Find(graph);
    if (entry == nullptr) return false;
    ++entry->count;
    record = entry->record;
    return true;
  }
  // Enters a new record of the graph with a count of one.
  void Add(IGraph* graph, Record* record) { _vecEntries.push_back({graph, record, 1}); }
  Record* Get(IGraph* graph) const {
    const Entry* entry = const_cast<GraphRecords*>(this)->_Find(graph);
    return entry != nullptr ? entry->record : nullptr;
  }
  uint32_t GetCount(IGraph* graph) const {
    const Entry* entry = const_cast<GraphRecords*>(this)->_Find(graph);
    return entry != nullptr ? entry->count : 0;
  }
  // Takes one count of the graph's record back; at zero the record is
  // removed and deleted. False when the graph has no record.
  bool Release(IGraph* graph) {
    auto found = std::find_if(_vecEntries.begin(), _vecEntries.end(),
                              [graph](const Entry& entry) { return entry.graph == graph; });
    if (found == _vecEntries.end()) return false;
    if (--found->count > 0) return true;
    Record* record = found->record;
    _vecEntries.erase(found);
    delete record;
    return true;
  }
  // Takes the graph's record out whatever its count; the caller deletes it.
  // Null when the graph has none.
  Record* Take(IGraph* graph) {
    auto found = std::find_if(_vecEntries.begin(), _vecEntries.end(),
                              [graph](const Entry& entry) { return entry.graph == graph; });
    if (found == _vecEntries.end()) return nullptr;
    Record* record = found->record;
    _vecEntries.erase(found);
    return record;
  }
  // Calls f(graph, record) for every entry in order.
  template <class F>
  void ForEach(F f) const {
    for (const Entry& entry : _vecEntries) f(entry.graph, entry.record);
  }
  void DeleteAll() {
    for (Entry& entry : _vecEntries) delete entry.record;
    _vecEntries.clear();
  }

 private:
  struct Entry {
    IGraph* graph;
    Record* record;
    uint32_t count;
  };
  Entry* _Find(IGraph* graph) {
    for (Entry& entry : _vecEntries)
      if (entry.graph == graph) return &entry;
    return nullptr;
  }

  std::vector<Entry> _vecEntries;
};

}  // namespace Effects
}  // namespace Orvex
