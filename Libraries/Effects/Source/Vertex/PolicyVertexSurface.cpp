/*
 * Connects the attributes of an effect's graph to the vertex shader generated for it. Init creates
 * the ShaderVertex and has to succeed before InitGraph, because attributes are refused without a
 * vertex. From then on the graph reports added and removed attributes through delegates, which
 * acquire or release them on the vertex and notify the change listeners. Shutdown takes these
 * links apart before it deletes the vertex.
 */
#include <Orvex/Effects/PolicyVertexSurface.h>

#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/NotifyListeners.h>
#include <Orvex/Effects/Profiler.h>
#include <Orvex/Effects/ShaderVertex.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>

#include "Manager/ResultScope.h"

namespace Orvex {
namespace Effects {

namespace {

const char* const kPolicyVertexSurfaceSource = "PolicyVertexSurface";

}  // namespace

PolicyVertexSurface::~PolicyVertexSurface() {
  Shutdown();
  // Cleared after Shutdown, because detaching the graph releases attributes and still notifies
  // these listeners.
  _setListenersChangeAttribute.Clear();
}

bool PolicyVertexSurface::Init(IEffect* owner, IQVProgram* program) {
  _pEffect = owner;
  ORVEX_ASSERT_AT(_pVertex == nullptr, "_pVertex == NULL", kPolicyVertexSurfaceSource, __LINE__, nullptr);
  if (_pVertex != nullptr) return false;
  _pVertex = new ShaderVertex();
  if (owner == nullptr || program == nullptr || !_pVertex->Init(owner->GetMgrEffects(), program)) return false;
  // Stored only after the vertex is ready, so that after an earlier failure Shutdown finds no
  // program to unlink from.
  _pProgram = program;
  _dOnProgramChange = IQVProgram::Listener(_pVertex, &ShaderVertex::OnProgramChange);
  program->AddListenerLink(_dOnProgramChange);
  if (!program->AttachShader(_pVertex->GetQVShader())) {
    if (IMgrConsole* console = GetMgrConsole()) console->Debug("PolicyVertexSurface::Init Add Shader\n");
    return false;
  }
  return true;
}

bool PolicyVertexSurface::SetName(const std::string& name) {
  return _pVertex != nullptr && _pVertex->SetName(name);
}

// Null only detaches. If the old graph reports a failed release, the new one is not attached,
// though the old one is already let go.
bool PolicyVertexSurface::InitGraph(IGraph* graph) {
  if (_pGraph != nullptr && !_DetachGraph()) return false;
  return graph == nullptr || _AttachGraph(graph);
}

bool PolicyVertexSurface::_AttachGraph(IGraph* graph) {
  ORVEX_ASSERT_AT(_pGraph == nullptr, "_pGraph == NULL", kPolicyVertexSurfaceSource, __LINE__, nullptr);
  _pGraph = graph;
  // Listening comes first: a graph kept must tell its deletion even when
  // one of its attributes was refused.
  graph->AddListenerDelete(_dOnDelete);
  graph->AddListenerAddAttribute(_dOnAcquire);
  graph->AddListenerRemoveAttribute(_dOnRelease);
  // Attributes the graph already has take the same path as those added later.
  return graph->VisitAttributes(_dOnAcquire);
}

bool PolicyVertexSurface::_DetachGraph() {
  ORVEX_ASSERT_AT(_pGraph != nullptr, "_pGraph != NULL", kPolicyVertexSurfaceSource, __LINE__, nullptr);
  if (_pGraph == nullptr) return false;
  _pGraph->RemoveListenerDelete(_dOnDelete);
  _pGraph->RemoveListenerAddAttribute(_dOnAcquire);
  _pGraph->RemoveListenerRemoveAttribute(_dOnRelease);
  // Not listening any more, the graph is let go of whatever the release
  // answers: it could be deleted unseen.
  IGraph* graph = _pGraph;
  _pGraph = nullptr;
  return graph->VisitAttributes(_dOnRelease);
}

bool PolicyVertexSurface::_OnAcquireAttribute(IGraph::Attribute attribute) {
  if (_pVertex == nullptr) return false;
  if (!_pVertex->AcquireAttribute(attribute.type, attribute.name, attribute.transformation)) return false;
  // Recorded only after the vertex accepted the attribute, as the release relies on this set.
  _setAcquired.insert(attribute.name);
  return NotifyListeners(_setListenersChangeAttribute, _pEffect);
}

bool PolicyVertexSurface::_OnReleaseAttribute(IGraph::Attribute attribute) {
  ORVEX_ASSERT_AT(_pVertex != nullptr, "_pVertex != NULL", kPolicyVertexSurfaceSource, __LINE__, nullptr);
  if (_pVertex == nullptr) return false;
  // A name that was refused is still reported on release and must not reach the vertex. Releasing
  // a refused "Position" would otherwise count down the entry that ShaderVertex made for itself.
  if (_setAcquired.erase(attribute.name) == 0) return true;
  if (!_pVertex->ReleaseAttribute(attribute.name)) return false;
  return NotifyListeners(_setListenersChangeAttribute, _pEffect);
}

// The graph gives its attributes back after telling its deletion; this
// policy lets go of them now and stops listening.
bool PolicyVertexSurface::_OnDeleteGraph(IGraph* graph) {
  // The deletion of a graph not held here needs no work and counts as success.
  if (_pGraph == nullptr || graph != _pGraph) return true;
  return _DetachGraph();
}

bool PolicyVertexSurface::Compile(Result* result) {
  ORVEX_ASSERT_AT(_pEffect != nullptr, "_pEffect != NULL", kPolicyVertexSurfaceSource, __LINE__, nullptr);
  if (_pEffect == nullptr || _pVertex == nullptr) return false;
  IMgrEffects* manager = _pEffect->GetMgrEffects();
  ProfilerScope scope(manager != nullptr ? manager->GetProfiler() : nullptr, "Effect::_CompileShaderVertex");
  // Both scopes last until the return and so span the whole compilation.
  ResultScope installed(manager, result);
  return _pVertex->Compile();
}

bool PolicyVertexSurface::VisitAttributes(IEffect::VisitorAttribute& visitor) {
  return _pVertex == nullptr || _pVertex->VisitAttributes(visitor);
}

// The order matters: releasing the graph's attributes needs the vertex and the effect, and the
// link listener is bound to the vertex, so it is removed before the delete. The cleared pointers
// make a second call, such as the one from the destructor, do nothing.
void PolicyVertexSurface::Shutdown() {
  if (_pGraph != nullptr) _DetachGraph();
  if (_pProgram != nullptr) _pProgram->RemoveListenerLink(_dOnProgramChange);
  _pProgram = nullptr;
  delete _pVertex;
  _pVertex = nullptr;
  _setAcquired.clear();
  _pEffect = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
