#pragma once
// A record for every document being opened (opens nest: merges, references).
// The document event watcher pushes one when an open begins, reads the top
// record's flags and pops it when the open ends.

#include <vector>

#include <ui/Guid.h>

#include "Utilities/QFTString.h"

class CQFTUlOpenDocStackItem {
 public:
  struct UuidPair {
    UUID first;
    UUID second;
  };
  CQFTUlOpenDocStackItem(const CQFTString& fileName, bool merge, bool reference)
      : m_fileName(fileName), m_firstFlag(false), m_merge(merge), m_reference(reference), m_fourthFlag(false) {}

  CQFTString m_fileName;
  std::vector<UUID> m_firstUuids;
  std::vector<UUID> m_secondUuids;
  std::vector<UuidPair> m_uuidPairs;
  bool m_firstFlag;
  bool m_merge;
  bool m_reference;
  bool m_fourthFlag;
};

class CQFTUlOpenDocStack {
 public:
  CQFTUlOpenDocStack() = default;
  virtual ~CQFTUlOpenDocStack();
  CQFTUlOpenDocStack(const CQFTUlOpenDocStack&) = delete;
  CQFTUlOpenDocStack& operator=(const CQFTUlOpenDocStack&) = delete;

  void Push(const CQFTString& fileName, bool merge, bool reference);
  // False on an empty stack.
  bool Pop();
  // The top record, or null on an empty stack.
  CQFTUlOpenDocStackItem* Top() const { return m_items.empty() ? nullptr : m_items.back(); }
  int Count() const { return static_cast<int>(m_items.size()); }

 private:
  std::vector<CQFTUlOpenDocStackItem*> m_items;
};
