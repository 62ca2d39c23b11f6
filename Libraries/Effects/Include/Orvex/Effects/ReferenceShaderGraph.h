#pragma once
// A shader below a graph's root that owns a graph of the graph's type, seen
// from the outer graph: the outer graph's module receives declarations of
// the inner root shader's methods only (their code comes with the inner
// graph, which the outer graph attaches to every program it is attached to,
// compiling it first when it has no usable API shader), applying the outer
// graph applies the inner graph, and the inner graph's value uploads are
// handed on to the outer graph.

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IImplReferenceShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class FunctionPrototype;

class ReferenceShaderGraph : public IImplReferenceShader {
 public:
  ReferenceShaderGraph() = default;
  ~ReferenceShaderGraph() override;
  ReferenceShaderGraph(const ReferenceShaderGraph&) = delete;
  ReferenceShaderGraph& operator=(const ReferenceShaderGraph&) = delete;

  // Stores both, listens to the inner graph and registers the declarations,
  // the attachment of the inner code and the inner graph's apply with the
  // outer graph; true.
  bool Init(IGraph* inner, IGraph* outer);
  void Shutdown();
  // Always -1.
  int GetIndex() const { return -1; }

  bool Release() override { return false; }
  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  // Declarations of every method of the inner root shader.
  bool CollectShader(Module* module) override;
  bool CollectDeclarationMethod(Module* module, const std::string& method) override;
  bool HasMethod(const std::string& method) const override;
  std::string GetMethodMangled(const std::string& method) override;
  bool IsComplete() const override { return true; }
  bool HasConstructor() const override { return false; }
  std::string GetConstructor() override { return "ReferenceShaderGraph"; }
  // The inner graph's values; false without an inner graph.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  bool AddListenerChangeValue(Listener& listener) override;
  bool RemoveListenerChangeValue(Listener& listener) override;
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  bool AddListenerChangeImpl(ListenerImpl& listener) override;
  bool RemoveListenerChangeImpl(ListenerImpl& listener) override;
  IReferenceParameter* GetParameter(const std::string&) override { return nullptr; }
  bool VisitParameters(VisitorParameter&) const override { return true; }
  int GetCountParameters() const override { return 0; }
  IReferenceMember* GetMember(const std::string&) override { return nullptr; }
  bool VisitMembers(VisitorMember&) const override { return true; }
  int GetCountMembers() const override { return 0; }
  IReferenceParameter* GetCoord(const std::string&) override { return nullptr; }
  bool VisitCoords(VisitorParameter&) const override { return true; }
  int GetCountCoords() const override { return 0; }
  IShader* GetShader() override;
  ReferencePrototypeShader* GetReferencePrototype() override { return nullptr; }
  IGraph* GetGraph() override { return _pOuter; }

 private:
  bool _CollectShader(Module* module) { return CollectShader(module); }
  bool _OnMethod(FunctionPrototype* method);
  bool _OnDeleteInner(IGraph* inner);
  bool _OnChangeValueInner(IGraph* inner, IGraph::DelegateApply& update);
  bool _OnWithdrawValueInner(IGraph* inner, IGraph::DelegateApply& update);
  bool _OnChangeStructureInner(IGraph* inner);
  bool _AttachInner(IQVProgram* program, Result* result);

  IGraph* _pInner = nullptr;
  IGraph* _pOuter = nullptr;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<Listener> _setListenersChangeValue;
  ListenerSet<Listener> _setListenersChangeStructure;
  ListenerSet<ListenerImpl> _setListenersChangeImpl;
  Module* _pCollecting = nullptr;
  bool _bCollected = true;
  fastdelegate::FastDelegate1<Module*, bool> _dCollectShader{this, &ReferenceShaderGraph::_CollectShader};
  IGraph::DelegateAttach _dAttachInner{this, &ReferenceShaderGraph::_AttachInner};
  IGraph::DelegateApply _dApply{this, &ReferenceShaderGraph::Apply};
  IGraph::Listener _dOnDeleteInner{this, &ReferenceShaderGraph::_OnDeleteInner};
  IGraph::ListenerChangeValue _dOnChangeValueInner{this, &ReferenceShaderGraph::_OnChangeValueInner};
  IGraph::ListenerChangeValue _dOnWithdrawValueInner{this, &ReferenceShaderGraph::_OnWithdrawValueInner};
  IGraph::Listener _dOnChangeStructureInner{this, &ReferenceShaderGraph::_OnChangeStructureInner};
};

}  // namespace Effects
}  // namespace Orvex
