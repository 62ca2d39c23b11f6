#pragma once
// The vertex program of surface effects: owns the effect's ShaderVertex,
// attaches its API shader to the effect's program, keeps its attributes in
// step with the attributes of the effect's current graph (through the
// graph's listeners) and compiles it when the effect compiles. Only the
// effect calls it.

#include <set>
#include <string>

#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {

class Result;

namespace Effects {

class ShaderVertex;

class PolicyVertexSurface {
 public:
  PolicyVertexSurface() = default;
  ~PolicyVertexSurface();
  PolicyVertexSurface(const PolicyVertexSurface&) = delete;
  PolicyVertexSurface& operator=(const PolicyVertexSurface&) = delete;

  // Makes the vertex shader, registers it as the program's link listener
  // and attaches its API shader; false when either fails.
  bool Init(IEffect* owner, IQVProgram* program);
  bool SetName(const std::string& name);
  // Leaves the graph attached before (giving its attributes back) and
  // follows the new one (null: none).
  bool InitGraph(IGraph* graph);
  // Compiles the vertex shader; messages of a failed print or compile reach
  // the caller's Result.
  bool Compile(Result* result);
  bool VisitAttributes(IEffect::VisitorAttribute& visitor);
  bool AddListenerChangeAttribute(IEffect::Listener& listener) { return _setListenersChangeAttribute.Add(listener), true; }
  bool RemoveListenerChangeAttribute(IEffect::Listener& listener) {
    return _setListenersChangeAttribute.Remove(listener), true;
  }
  // Leaves the graph and deletes the vertex shader; harmless twice.
  void Shutdown();

  ShaderVertex* GetShaderVertex() const { return _pVertex; }
  IGraph* GetGraph() const { return _pGraph; }

 private:
  bool _AttachGraph(IGraph* graph);
  bool _DetachGraph();
  bool _OnAcquireAttribute(IGraph::Attribute attribute);
  bool _OnReleaseAttribute(IGraph::Attribute attribute);
  bool _OnDeleteGraph(IGraph* graph);

  IEffect* _pEffect = nullptr;
  IGraph* _pGraph = nullptr;
  ShaderVertex* _pVertex = nullptr;
  ListenerSet<IEffect::Listener> _setListenersChangeAttribute;
  // The graph's attributes the vertex shader took: only these are given
  // back, so a refused name never releases an attribute held otherwise
  // (a coordinate named "Normal" would take the built-in normal away).
  std::set<std::string> _setAcquired;
  // The program whose link listener the vertex shader is.
  IQVProgram* _pProgram = nullptr;

  IGraph::ListenerAttribute _dOnAcquire{this, &PolicyVertexSurface::_OnAcquireAttribute};
  IGraph::ListenerAttribute _dOnRelease{this, &PolicyVertexSurface::_OnReleaseAttribute};
  IGraph::Listener _dOnDelete{this, &PolicyVertexSurface::_OnDeleteGraph};
  IQVProgram::Listener _dOnProgramChange;
};

}  // namespace Effects
}  // namespace Orvex
