#pragma once
// One interface definition of an effect library, prepared for the classes
// and graphs that use it.

#include <string>

namespace Orvex {
namespace Effects {

class IGraph;
class IMgrEffects;
class InterfaceDefinition;
class ReferencePrototypeInterface;

class IPrototypeInterface {
 public:
  virtual ~IPrototypeInterface() = default;
  // The interface's record for the graph, made on first request.
  virtual ReferencePrototypeInterface* GetReference(IGraph* graph) = 0;
  virtual const InterfaceDefinition* GetDefinition() const = 0;
  // "_" + interface name + "__" + method, whether or not the method exists.
  virtual std::string GetMethodNameMangled(const std::string& method) = 0;
  virtual bool HasMethod(const std::string& method) const = 0;
  virtual IMgrEffects* GetMgrEffects() const = 0;
};

}  // namespace Effects
}  // namespace Orvex
