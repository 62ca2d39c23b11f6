#pragma once
// The record of one interface inside one graph: the records of the classes
// in the graph that implement it. Made on first request by its interface
// and kept until the interface shuts down.

#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class IGraph;
class IPrototypeInterface;
class ReferencePrototypeShader;

class ReferencePrototypeInterface {
 public:
  ReferencePrototypeInterface() = default;
  ~ReferencePrototypeInterface() { Shutdown(); }
  ReferencePrototypeInterface(const ReferencePrototypeInterface&) = delete;
  ReferencePrototypeInterface& operator=(const ReferencePrototypeInterface&) = delete;

  // Stores both; true.
  bool Init(IPrototypeInterface* interface, IGraph* graph);
  void Shutdown();
  bool AddReferencePrototypeShader(ReferencePrototypeShader* record);
  // False, with a debug line, for a record that is not listed.
  bool RemoveReferencePrototypeShader(ReferencePrototypeShader* record);
  const std::vector<ReferencePrototypeShader*>& GetReferencePrototypeShaders() const { return _vecRecords; }
  std::string GetMethodNameMangled(const std::string& method);
  IPrototypeInterface* GetPrototypeInterface() const { return _pInterface; }
  IGraph* GetGraph() const { return _pGraph; }

 private:
  IPrototypeInterface* _pInterface = nullptr;
  IGraph* _pGraph = nullptr;
  std::vector<ReferencePrototypeShader*> _vecRecords;
};

}  // namespace Effects
}  // namespace Orvex
