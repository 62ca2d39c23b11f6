#pragma once
// A shader as seen from one graph. Made and counted by the shader
// (IShader::AcquireReference); it delegates to an implementation chosen at
// Init: a node (the shader's code compiled into the graph) or, for a shader
// below the root that owns a graph of the graph's type, that graph.

#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class IImplReferenceShader;

class ReferenceShader : public IReferenceShader {
 public:
  ReferenceShader() = default;
  ~ReferenceShader() override;
  ReferenceShader(const ReferenceShader&) = delete;
  ReferenceShader& operator=(const ReferenceShader&) = delete;

  // Chooses and initialises the implementation; false when it cannot be
  // initialised.
  bool Init(IShader* shader, IGraph* graph);
  // Tells the delete listeners, then destroys the implementation.
  void Shutdown();

  bool Release() override;
  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  bool CollectShader(Module* module) override;
  bool CollectDeclarationMethod(Module* module, const std::string& method) override;
  bool HasMethod(const std::string& method) const override;
  std::string GetMethodMangled(const std::string& method) override;
  bool IsComplete() const override;
  bool HasConstructor() const override;
  std::string GetConstructor() override;
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  IReferenceParameter* GetParameter(const std::string& name) override;
  bool VisitParameters(VisitorParameter& visitor) const override;
  int GetCountParameters() const override;
  IReferenceMember* GetMember(const std::string& name) override;
  bool VisitMembers(VisitorMember& visitor) const override;
  int GetCountMembers() const override;
  IReferenceParameter* GetCoord(const std::string& name) override;
  bool VisitCoords(VisitorParameter& visitor) const override;
  int GetCountCoords() const override;
  IShader* GetShader() override { return _pShader; }
  ReferencePrototypeShader* GetReferencePrototype() override;
  IGraph* GetGraph() override;

 private:
  bool _OnChangeValueImpl(IReferenceShader*) {
    return _setListenersChangeValue.Fire(static_cast<IReferenceShader*>(this));
  }
  bool _OnChangeStructureImpl(IReferenceShader*) {
    return _setListenersChangeStructure.Fire(static_cast<IReferenceShader*>(this));
  }

  IShader* _pShader = nullptr;
  IGraph* _pGraph = nullptr;
  IImplReferenceShader* _pImpl = nullptr;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<Listener> _setListenersChangeValue;
  ListenerSet<Listener> _setListenersChangeStructure;
  Listener _dOnChangeValueImpl{this, &ReferenceShader::_OnChangeValueImpl};
  Listener _dOnChangeStructureImpl{this, &ReferenceShader::_OnChangeStructureImpl};
};

}  // namespace Effects
}  // namespace Orvex
