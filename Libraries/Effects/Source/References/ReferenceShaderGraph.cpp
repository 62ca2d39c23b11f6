#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ReferenceShaderGraph.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVShader.h>

namespace Orvex {
namespace Effects {

namespace {
const char* const kReferenceShaderGraphSource = "ReferenceShaderGraph";
}  // namespace

ReferenceShaderGraph::~ReferenceShaderGraph() { Shutdown(); }

bool ReferenceShaderGraph::Init(IGraph* inner, IGraph* outer) {
  _pInner = inner;
  _pOuter = outer;
  // The outer program declares the inner graph's methods and links its
  // code: both texts keep the key texts as made, the one name they share.
  if (inner != nullptr) inner->PrintKeysAsMade();
  if (outer != nullptr) outer->PrintKeysAsMade();
  if (inner != nullptr) inner->AddListenerDelete(_dOnDeleteInner);
  if (outer != nullptr) {
    outer->AddDelegateCollectShader(_dCollectShader);
    outer->AddDelegateAttach(_dAttachInner);
    outer->AddDelegateApply(_dApply);
  }
  if (inner != nullptr) {
    inner->AddListenerChangeValue(_dOnChangeValueInner);
    inner->AddListenerWithdrawValue(_dOnWithdrawValueInner);
    inner->AddListenerChangeStructure(_dOnChangeStructureInner);
  }
  return true;
}

void ReferenceShaderGraph::Shutdown() {
  _setListenersDelete.Fire(static_cast<IReferenceShader*>(this));
  _setListenersDelete.Clear();
  if (_pInner != nullptr) {
    _pInner->RemoveListenerChangeValue(_dOnChangeValueInner);
    _pInner->RemoveListenerWithdrawValue(_dOnWithdrawValueInner);
    _pInner->RemoveListenerChangeStructure(_dOnChangeStructureInner);
    _pInner->RemoveListenerDelete(_dOnDeleteInner);
  }
  if (_pOuter != nullptr) {
    _pOuter->RemoveDelegateCollectShader(_dCollectShader);
    _pOuter->RemoveDelegateAttach(_dAttachInner);
    _pOuter->RemoveDelegateApply(_dApply);
  }
  _pInner = nullptr;
  _pOuter = nullptr;
}

// The inner graph belongs to the shader, which outlives its references:
// its going first is a fault of the caller.
bool ReferenceShaderGraph::_OnDeleteInner(IGraph*) {
  ORVEX_ASSERT_AT(false, "false", kReferenceShaderGraphSource, __LINE__, nullptr);
  _pInner = nullptr;
  return _setListenersChangeImpl.Fire();
}

// An upload of the inner graph is one of the outer graph too. An empty
// delegate (the inner graph dropping its uploads) is not handed on: it would
// drop the outer graph's own uploads as well. The inner graph's records
// withdraw theirs one by one as they go (below).
bool ReferenceShaderGraph::_OnChangeValueInner(IGraph*, IGraph::DelegateApply& update) {
  if (!update) return true;
  _setListenersChangeValue.Fire(static_cast<IReferenceShader*>(this));
  return _pOuter == nullptr || _pOuter->AddDelegateUpdate(update);
}

// An inner record taking its upload back takes it back from the outer
// graph's queues too.
bool ReferenceShaderGraph::_OnWithdrawValueInner(IGraph*, IGraph::DelegateApply& update) {
  return _pOuter == nullptr || _pOuter->WithdrawDelegateUpdate(update);
}

bool ReferenceShaderGraph::_OnChangeStructureInner(IGraph*) {
  ORVEX_ASSERT_AT(false, "false", kReferenceShaderGraphSource, __LINE__, nullptr);
  return _setListenersChangeStructure.Fire(static_cast<IReferenceShader*>(this));
}

// A link deletes the API handle of a ray shader (the linked program keeps
// its code), so a program linked later needs a new compile of the inner
// graph; a program linked before keeps the code it has.
bool ReferenceShaderGraph::_AttachInner(IQVProgram* program, Result* result) {
  if (_pInner == nullptr) return false;
  IQVShader* shader = _pInner->GetQVShader();
  const bool usable = _pInner->IsCompiled() && shader != nullptr && shader->GetQVShader() != nullptr;
  if (!usable && !_pInner->Compile(result)) return false;
  return _pInner->AttachShaders(program, result);
}

bool ReferenceShaderGraph::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  return _pInner != nullptr && _pInner->Apply(primitive, program, nullptr);
}

IShader* ReferenceShaderGraph::GetShader() { return _pInner != nullptr ? _pInner->GetShader() : nullptr; }

bool ReferenceShaderGraph::CollectShader(Module* module) {
  IShader* shader = GetShader();
  if (shader == nullptr) return false;
  _pCollecting = module;
  _bCollected = true;
  IShader::VisitorMethod visit(this, &ReferenceShaderGraph::_OnMethod);
  shader->VisitMethodPrototypes(visit);
  _pCollecting = nullptr;
  return _bCollected;
}

bool ReferenceShaderGraph::_OnMethod(FunctionPrototype* method) {
  FunctionPrototype* copy = method != nullptr ? method->Clone(_pCollecting) : nullptr;
  if (copy == nullptr) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("CollectDeclarationsMethod Clone Failed\n");
    _bCollected = false;
    return false;
  }
  _pCollecting->AddFunctionDeclaration(copy);
  return true;
}

bool ReferenceShaderGraph::CollectDeclarationMethod(Module* module, const std::string& method) {
  IShader* shader = GetShader();
  return shader != nullptr && shader->CollectDeclarationMethod(module, method);
}

bool ReferenceShaderGraph::HasMethod(const std::string& method) const {
  IShader* shader = _pInner != nullptr ? _pInner->GetShader() : nullptr;
  return shader != nullptr && shader->HasMethod(method);
}

std::string ReferenceShaderGraph::GetMethodMangled(const std::string& method) {
  IShader* shader = GetShader();
  return shader != nullptr ? shader->GetMethodMangled(method) : "MethodNotFound";
}

#define ORVEX_REFERENCE_GRAPH_LISTENERS(Kind, Type)                 \
  bool ReferenceShaderGraph::AddListener##Kind(Type& listener) {    \
    _setListeners##Kind.Add(listener);                              \
    return true;                                                    \
  }                                                                 \
  bool ReferenceShaderGraph::RemoveListener##Kind(Type& listener) { \
    _setListeners##Kind.Remove(listener);                           \
    return true;                                                    \
  }
ORVEX_REFERENCE_GRAPH_LISTENERS(Delete, Listener)
ORVEX_REFERENCE_GRAPH_LISTENERS(ChangeValue, Listener)
ORVEX_REFERENCE_GRAPH_LISTENERS(ChangeStructure, Listener)
ORVEX_REFERENCE_GRAPH_LISTENERS(ChangeImpl, ListenerImpl)
#undef ORVEX_REFERENCE_GRAPH_LISTENERS

}  // namespace Effects
}  // namespace Orvex
