#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Module.h>
#include <Orvex/Effects/ReferenceShaderGraph.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {
namespace Effects {

ReferenceShaderGraph::~ReferenceShaderGraph() { Shutdown(); }

bool ReferenceShaderGraph::Init(IGraph* inner, IGraph* outer) {
  _pInner = inner;
  _pOuter = outer;
  if (outer != nullptr) outer->AddDelegateCollectShader(_dCollectShader);
  return true;
}

void ReferenceShaderGraph::Shutdown() {
  _setListenersDelete.Fire(static_cast<IReferenceShader*>(this));
  _setListenersDelete.Clear();
  if (_pOuter != nullptr) _pOuter->RemoveDelegateCollectShader(_dCollectShader);
  _pInner = nullptr;
  _pOuter = nullptr;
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
