#pragma once
// A shader compiled into one graph: it puts a copy of the shader's instance
// module into the graph's module, keeps the graph records of the shader's
// parameters, members and coordinate systems and applies the parameter and
// member records to each primitive (through its class record). It relays
// the shader's structure changes, its parameter records' structure changes
// and its coordinate records' value changes as changes of structure.

#include <Orvex/Effects/IImplReferenceShader.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IReferenceParameter.h>
#include <Orvex/ListenerSet.h>

#include <map>
#include <string>

namespace Orvex {
namespace Effects {

class ReferenceShaderNode : public IImplReferenceShader {
 public:
  ReferenceShaderNode() = default;
  ~ReferenceShaderNode() override;
  ReferenceShaderNode(const ReferenceShaderNode&) = delete;
  ReferenceShaderNode& operator=(const ReferenceShaderNode&) = delete;

  // Acquires the class record, registers the collect delegate, makes the
  // records; on failure the node is shut down.
  bool Init(IShader* shader, IGraph* graph);
  void Shutdown();

  bool Release() override;
  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  // The shader's instance module; an incomplete shader logs an error in the
  // module instead and answers false.
  bool CollectShader(Module* module) override;
  bool CollectDeclarationMethod(Module* module, const std::string& method) override;
  bool HasMethod(const std::string& method) const override;
  std::string GetMethodMangled(const std::string& method) override;
  bool IsComplete() const override;
  bool HasConstructor() const override;
  std::string GetConstructor() override;
  // Parameter records, then member records; false at the first failure.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  // A node never reports a change of value: nothing is kept.
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  bool AddListenerChangeImpl(ListenerImpl& listener) override;
  bool RemoveListenerChangeImpl(ListenerImpl& listener) override;
  IReferenceParameter* GetParameter(const std::string& name) override;
  bool VisitParameters(VisitorParameter& visitor) const override;
  int GetCountParameters() const override { return static_cast<int>(_mapParameters.size()); }
  IReferenceMember* GetMember(const std::string& name) override;
  bool VisitMembers(VisitorMember& visitor) const override;
  int GetCountMembers() const override { return static_cast<int>(_mapMembers.size()); }
  IReferenceParameter* GetCoord(const std::string& name) override;
  bool VisitCoords(VisitorParameter& visitor) const override;
  int GetCountCoords() const override { return static_cast<int>(_mapCoords.size()); }
  IShader* GetShader() override { return _pShader; }
  ReferencePrototypeShader* GetReferencePrototype() override { return _pReferencePrototype; }
  IGraph* GetGraph() override;

 private:
  bool _OnParameter(const std::string& name, IParameter* parameter);
  bool _OnMember(const std::string& name, IMember* member);
  bool _OnCoord(const std::string& name, IParameter* coord);
  bool _AddListenerCreateGraph();
  void _RemoveListenerCreateGraph();
  bool _FireChangeStructure() { return _setListenersChangeStructure.Fire(static_cast<IReferenceShader*>(this)); }
  bool _OnChangeStructureShader(IShader*) { return _FireChangeStructure(); }
  bool _OnChangeStructureRecord(IReferenceParameter*) { return _FireChangeStructure(); }
  bool _OnCreateGraph(IShader*, IGraph*) { return _setListenersChangeImpl.Fire(); }
  bool _CollectShader(Module* module) { return CollectShader(module); }

  ReferencePrototypeShader* _pReferencePrototype = nullptr;
  IShader* _pShader = nullptr;
  IGraph* _pGraph = nullptr;
  std::map<std::string, IReferenceParameter*> _mapParameters;
  std::map<std::string, IReferenceMember*> _mapMembers;
  std::map<std::string, IReferenceParameter*> _mapCoords;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<Listener> _setListenersChangeStructure;
  ListenerSet<ListenerImpl> _setListenersChangeImpl;
  bool _bInitFailed = false;
  // What Init registered, for Shutdown to undo exactly once.
  bool _bRegistered = false;
  bool _bAdded = false;

  fastdelegate::FastDelegate1<Module*, bool> _dCollectShader{this, &ReferenceShaderNode::_CollectShader};
  fastdelegate::FastDelegate1<IShader*, bool> _dOnChangeStructureShader{this,
                                                                        &ReferenceShaderNode::_OnChangeStructureShader};
  IReferenceParameter::Listener _dOnChangeStructureRecord{this, &ReferenceShaderNode::_OnChangeStructureRecord};
  fastdelegate::FastDelegate2<IShader*, IGraph*, bool> _dOnCreateGraph{this, &ReferenceShaderNode::_OnCreateGraph};
};

}  // namespace Effects
}  // namespace Orvex
