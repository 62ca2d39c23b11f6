/*
 * Holds an interface definition together with its library, and maps a graph to at most one
 * reference record.
 */
#pragma once

#include <map>
#include <string>

#include <Orvex/Effects/IPrototypeInterface.h>

namespace Orvex {
namespace Effects {

class Library;

class PrototypeInterface : public IPrototypeInterface {
 public:
  PrototypeInterface() = default;
  ~PrototypeInterface() override;
  // A copy would share the raw record pointers in the map with its original.
  PrototypeInterface(const PrototypeInterface&) = delete;
  PrototypeInterface& operator=(const PrototypeInterface&) = delete;

  // Always succeeds.
  bool Init(Library* library, InterfaceDefinition* definition);
  void Shutdown();

  ReferencePrototypeInterface* GetReference(IGraph* graph) override;
  // Null on a new object, until a definition is stored.
  const InterfaceDefinition* GetDefinition() const override { return _pDefinition; }
  std::string GetMethodNameMangled(const std::string& method) override;
  bool HasMethod(const std::string& method) const override;
  IMgrEffects* GetMgrEffects() const override;

  std::string GetName() const;

 private:
  Library* _pLibrary = nullptr;
  InterfaceDefinition* _pDefinition = nullptr;
  // Keyed by the graph's address, so an entry that outlived its graph could match a new graph
  // allocated there.
  std::map<IGraph*, ReferencePrototypeInterface*> _mapReferences;
};

}  // namespace Effects
}  // namespace Orvex
