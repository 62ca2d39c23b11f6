#pragma once
// How nodes own their children and Strings, and how they stay known to the
// Module that made them.

#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/String.h>

namespace Orvex {
namespace Effects {

class NodeRegistry {
 public:
  static void Adopt(Module* module, Syntax* node) {
    if (module != nullptr) module->AdoptNode(node);
  }
  static void Forget(Module* module, Syntax* node) {
    if (module != nullptr) module->ForgetNode(node);
  }
  static bool MayDelete(const Module* module, const Syntax* node) {
    return module == nullptr || module->MayDeleteNode(node);
  }
};

// Deletes a child the node owns.
template <typename Node>
void DeleteChild(const Module* module, Node* child) {
  if (child != nullptr && NodeRegistry::MayDelete(module, child)) delete child;
}

// A replacing setter: deletes the child held so far and stores the new one.
// Handing in the child already held keeps it.
template <typename Node>
bool ReplaceChild(const Module* module, Node*& slot, Node* child) {
  if (slot != child) {
    DeleteChild(module, slot);
    slot = child;
  }
  return true;
}

template <typename List>
void DeleteFirstToLast(const Module* module, List& list) {
  for (auto* node : list) DeleteChild(module, node);
  list.clear();
}

template <typename List>
void DeleteLastToFirst(const Module* module, List& list) {
  for (auto it = list.rbegin(); it != list.rend(); ++it) DeleteChild(module, *it);
  list.clear();
}

// Deletes a String the node owns if it is still in its Module's table.
inline void ReleaseString(Module* module, String* string) {
  if (module != nullptr && string != nullptr) module->DestroyString(string);
}

}  // namespace Effects
}  // namespace Orvex
