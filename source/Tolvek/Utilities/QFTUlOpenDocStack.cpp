/*
 * Owns the stacked records through raw pointers: Push allocates, Pop deletes the newest, and the
 * destructor deletes those still left.
 */
#include "Utilities/QFTUlOpenDocStack.h"

CQFTUlOpenDocStack::~CQFTUlOpenDocStack() {
  for (CQFTUlOpenDocStackItem* item : m_items) delete item;
}

void CQFTUlOpenDocStack::Push(const CQFTString& fileName, bool merge, bool reference) {
  m_items.push_back(new CQFTUlOpenDocStackItem(fileName, merge, reference));
}

bool CQFTUlOpenDocStack::Pop() {
  if (m_items.empty()) return false;
  delete m_items.back();
  m_items.pop_back();
  return true;
}
