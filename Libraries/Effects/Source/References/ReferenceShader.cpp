/*
 * Stands for one use of a shader in a graph and hides which of two implementations does the work.
 * Init chooses a ReferenceShaderGraph when the shader has its own graph of the right type, and a
 * ReferenceShaderNode otherwise. Nearly all other calls are passed to that implementation, with a
 * fixed answer when there is none. Shutdown tells the delete listeners first and then deletes the
 * implementation, which this object owns.
 */
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IImplReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/ReferenceShader.h>
#include <Orvex/Effects/ReferenceShaderGraph.h>
#include <Orvex/Effects/ReferenceShaderNode.h>
#include <Orvex/IAssertHandler.h>

namespace Orvex {
namespace Effects {

namespace {

const char* const kReferenceShaderSource = "ReferenceShader";

// The shader's own graph of the graph's type; null when it has none. A
// graph of another type is a fault.
IGraph* OwnGraphOfType(IShader* shader, IGraph* graph) {
  // Only the ray, frame and prefix ray types are expected here; the assertion marks another type
  // as a fault before the shader is asked.
  const IQVShader::Type type = graph->GetType();
  ORVEX_ASSERT_AT(type == IQVShader::kType_Ray || type == IQVShader::kType_Frame || type == IQVShader::kType_PrefixRay,
                  "false", kReferenceShaderSource, __LINE__, nullptr);
  return shader->GetGraphOfType(type);
}

}  // namespace

ReferenceShader::~ReferenceShader() { Shutdown(); }

bool ReferenceShader::Init(IShader* shader, IGraph* graph) {
  _pShader = shader;
  _pGraph = graph;
  if (shader == nullptr || graph == nullptr) return false;
  // A graph that belongs to this same shader is not looked up, since it would be linked into
  // itself as its own inner graph; the shader then becomes a node.
  IGraph* own = graph->GetShader() == shader ? nullptr : OwnGraphOfType(shader, graph);
  // Init needs an object without an implementation. Shutdown must come between two Inits, or the
  // pointer to the first implementation would be overwritten and lost.
  ORVEX_ASSERT_AT(_pImpl == nullptr, "_pImpl == NULL", kReferenceShaderSource, __LINE__, nullptr);
  if (own != nullptr) {
    auto* inner = new ReferenceShaderGraph();
    // The result can be ignored because ReferenceShaderGraph::Init returns true in every case.
    inner->Init(own, graph);
    _pImpl = inner;
    return true;
  }
  auto* node = new ReferenceShaderNode();
  // A node that fails is deleted before _pImpl is set, so the object stays without an
  // implementation and the calls below give their fixed answers.
  if (!node->Init(shader, graph)) {
    delete node;
    return false;
  }
  node->AddListenerChangeValue(_dOnChangeValueImpl);
  node->AddListenerChangeStructure(_dOnChangeStructureImpl);
  _pImpl = node;
  return true;
}

void ReferenceShader::Shutdown() {
  // Fired while shader, graph and implementation are still in place, so a listener can still query
  // the reference. Clearing the set keeps the destructor's Shutdown from telling the same
  // listeners again.
  _setListenersDelete.Fire(static_cast<IReferenceShader*>(this));
  _setListenersDelete.Clear();
  if (_pImpl != nullptr) {
    // The listeners come off before the delete, so the implementation cannot call back into this
    // object while it is being destroyed.
    _pImpl->RemoveListenerChangeValue(_dOnChangeValueImpl);
    _pImpl->RemoveListenerChangeStructure(_dOnChangeStructureImpl);
    delete _pImpl;
    _pImpl = nullptr;
  }
  _pShader = nullptr;
  _pGraph = nullptr;
}

bool ReferenceShader::Release() { return _pShader != nullptr && _pShader->ReleaseReference(this); }

// The add and remove pairs answer true in every case, so the result does not tell whether a
// listener was registered.
bool ReferenceShader::AddListenerDelete(Listener& listener) {
  _setListenersDelete.Add(listener);
  return true;
}
bool ReferenceShader::RemoveListenerDelete(Listener& listener) {
  _setListenersDelete.Remove(listener);
  return true;
}
bool ReferenceShader::AddListenerChangeValue(Listener& listener) {
  _setListenersChangeValue.Add(listener);
  return true;
}
bool ReferenceShader::RemoveListenerChangeValue(Listener& listener) {
  _setListenersChangeValue.Remove(listener);
  return true;
}
bool ReferenceShader::AddListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Add(listener);
  return true;
}
bool ReferenceShader::RemoveListenerChangeStructure(Listener& listener) {
  _setListenersChangeStructure.Remove(listener);
  return true;
}

// The rest answers what the implementation answers (false, null or nothing
// without one).
bool ReferenceShader::CollectShader(Module* module) { return _pImpl != nullptr && _pImpl->CollectShader(module); }
bool ReferenceShader::CollectDeclarationMethod(Module* module, const std::string& method) {
  return _pImpl != nullptr && _pImpl->CollectDeclarationMethod(module, method);
}
bool ReferenceShader::HasMethod(const std::string& method) const {
  return _pImpl != nullptr && _pImpl->HasMethod(method);
}
// Without an implementation this gives the text "MethodNotFound", not an empty string, so a caller
// cannot test for failure with empty(). ReferenceShaderGraph gives the same text when it has no
// shader.
std::string ReferenceShader::GetMethodMangled(const std::string& method) {
  return _pImpl != nullptr ? _pImpl->GetMethodMangled(method) : "MethodNotFound";
}
bool ReferenceShader::IsComplete() const { return _pImpl != nullptr && _pImpl->IsComplete(); }
bool ReferenceShader::HasConstructor() const { return _pImpl != nullptr && _pImpl->HasConstructor(); }
std::string ReferenceShader::GetConstructor() { return _pImpl != nullptr ? _pImpl->GetConstructor() : ""; }
bool ReferenceShader::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  return _pImpl != nullptr && _pImpl->Apply(primitive, program);
}
IReferenceParameter* ReferenceShader::GetParameter(const std::string& name) {
  return _pImpl != nullptr ? _pImpl->GetParameter(name) : nullptr;
}
// Without an implementation the visits answer true, unlike the other calls that return bool: there
// is nothing to visit, so no visitor has stopped the walk.
bool ReferenceShader::VisitParameters(VisitorParameter& visitor) const {
  return _pImpl == nullptr || _pImpl->VisitParameters(visitor);
}
int ReferenceShader::GetCountParameters() const { return _pImpl != nullptr ? _pImpl->GetCountParameters() : 0; }
IReferenceMember* ReferenceShader::GetMember(const std::string& name) {
  return _pImpl != nullptr ? _pImpl->GetMember(name) : nullptr;
}
bool ReferenceShader::VisitMembers(VisitorMember& visitor) const {
  return _pImpl == nullptr || _pImpl->VisitMembers(visitor);
}
int ReferenceShader::GetCountMembers() const { return _pImpl != nullptr ? _pImpl->GetCountMembers() : 0; }
IReferenceParameter* ReferenceShader::GetCoord(const std::string& name) {
  return _pImpl != nullptr ? _pImpl->GetCoord(name) : nullptr;
}
bool ReferenceShader::VisitCoords(VisitorParameter& visitor) const {
  return _pImpl == nullptr || _pImpl->VisitCoords(visitor);
}
int ReferenceShader::GetCountCoords() const { return _pImpl != nullptr ? _pImpl->GetCountCoords() : 0; }
ReferencePrototypeShader* ReferenceShader::GetReferencePrototype() {
  return _pImpl != nullptr ? _pImpl->GetReferencePrototype() : nullptr;
}
// Falls back to the graph given to Init, so the graph is known even after an Init that failed to
// make a node.
IGraph* ReferenceShader::GetGraph() { return _pImpl != nullptr ? _pImpl->GetGraph() : _pGraph; }

}  // namespace Effects
}  // namespace Orvex
