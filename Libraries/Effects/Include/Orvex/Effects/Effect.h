#pragma once
// The effect template: one program around a root shader, its graph, the
// generated root shader and the policies of its kind (vertex program,
// shader type and root compiler). Surface effects have a vertex program,
// renderer and prefix effects none.

#include <string>
#include <vector>

#include <Orvex/Effects/CompilerShaderRoot.h>
#include <Orvex/Effects/IEffect.h>
#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceGraph.h>
#include <Orvex/Effects/PolicyVertexSurface.h>
#include <Orvex/IQVShader.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class Graph;
class IParameter;
class IReferenceShader;

// No vertex program: renderer and prefix effects.
struct PolicyVertexNull {
  bool Init(IEffect*, IQVProgram*) { return true; }
  void SetName(const std::string&) {}
  bool InitGraph(IGraph*) { return true; }
  bool Compile(Result*) { return true; }
  void Shutdown() {}
  bool VisitAttributes(IEffect::VisitorAttribute&) { return true; }
  bool AddListenerChangeAttribute(IEffect::Listener&) { return true; }
  bool RemoveListenerChangeAttribute(IEffect::Listener&) { return true; }
};

// The shader type and root compiler of surface effects: the root declares
// the varyings of the vertex program.
struct PolicyCompilerRay {
  static constexpr IQVShader::Type kType = IQVShader::kType_Ray;
  static bool CompileRoot(IMgrEffects* manager, PolicyVertexSurface& vertex, IReferenceGraph* reference,
                          IQVShader* shader, Result* result) {
    return CompilerShaderRootRay(manager, vertex.GetShaderVertex(), reference, shader).Compile(result);
  }
};

// The shader type and root compiler of renderer effects.
struct PolicyCompilerFrame {
  static constexpr IQVShader::Type kType = IQVShader::kType_Frame;
  template <class PolicyVertex>
  static bool CompileRoot(IMgrEffects* manager, PolicyVertex&, IReferenceGraph* reference, IQVShader* shader,
                          Result* result) {
    return CompilerShaderRootFrame(manager, reference, shader).Compile(result);
  }
};

// The shader type and root compiler of prefix effects.
struct PolicyCompilerPrefixRay {
  static constexpr IQVShader::Type kType = IQVShader::kType_PrefixRay;
  template <class PolicyVertex>
  static bool CompileRoot(IMgrEffects* manager, PolicyVertex&, IReferenceGraph* reference, IQVShader* shader,
                          Result* result) {
    return CompilerShaderRootPrefixRay(manager, reference, shader).Compile(result);
  }
};

template <class PolicyVertex, class PolicyCompiler>
class Effect : public IEffect {
 public:
  Effect() = default;
  ~Effect() override;
  Effect(const Effect&) = delete;
  Effect& operator=(const Effect&) = delete;

  // Makes the program; false (shut down) when the context gives none.
  bool Init(IMgrEffects* manager);
  // Tells the delete listeners and lets go of graph, shaders and program.
  // Harmless twice.
  void Shutdown();

  bool SetName(const std::string& name) override;
  bool AddListenerDelete(Listener& listener) override { return _setListenersDelete.Add(listener), true; }
  bool RemoveListenerDelete(Listener& listener) override { return _setListenersDelete.Remove(listener), true; }
  bool AddListenerChangeValue(ListenerChangeValue& listener) override {
    return _setListenersChangeValue.Add(listener), true;
  }
  bool RemoveListenerChangeValue(ListenerChangeValue& listener) override {
    return _setListenersChangeValue.Remove(listener), true;
  }
  bool AddListenerWithdrawValue(ListenerChangeValue& listener) override {
    return _setListenersWithdrawValue.Add(listener), true;
  }
  bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) override {
    return _setListenersWithdrawValue.Remove(listener), true;
  }
  bool AddListenerChangeStructure(Listener& listener) override {
    return _setListenersChangeStructure.Add(listener), true;
  }
  bool RemoveListenerChangeStructure(Listener& listener) override {
    return _setListenersChangeStructure.Remove(listener), true;
  }
  bool AddListenerCompile(Listener& listener) override { return _setListenersCompile.Add(listener), true; }
  bool RemoveListenerCompile(Listener& listener) override { return _setListenersCompile.Remove(listener), true; }
  bool IsCompiled() override { return _bCompiled; }
  bool VisitAttributes(VisitorAttribute& visitor) override { return _rPolicyVertex.VisitAttributes(visitor); }
  bool AddListenerChangeAttribute(Listener& listener) override {
    return _rPolicyVertex.AddListenerChangeAttribute(listener);
  }
  bool RemoveListenerChangeAttribute(Listener& listener) override {
    return _rPolicyVertex.RemoveListenerChangeAttribute(listener);
  }
  bool SetRoot(IShader* root) override;
  bool GetRoot(IShader*& root) const override;
  // A new reference effect binding the primitive, owned by the effect.
  IReferenceEffect* CreateReference(IQVPrimitive* primitive) override;
  void DestroyReference(IReferenceEffect* reference) override;
  bool AddListenerApply(Listener& listener) override { return _setListenersApply.Add(listener), true; }
  bool RemoveListenerApply(Listener& listener) override { return _setListenersApply.Remove(listener), true; }
  bool Apply(IQVPrimitive* primitive, Result* result) override;
  bool Apply(Result* result) override;
  bool AddListenerUpdate(Listener& listener) override { return _setListenersUpdate.Add(listener), true; }
  bool RemoveListenerUpdate(Listener& listener) override { return _setListenersUpdate.Remove(listener), true; }
  bool Update(Result* result) override;
  bool IsStartedCompileDone() const override;
  IQVProgram* GetQVProgram() override { return _pProgram; }
  IMgrEffects* GetMgrEffects() const override { return _pMgrEffects; }

  // The effect's graph (null without a root).
  IGraph* GetGraph() const;
  std::string GetName() const { return _sName; }
  // The API shader of the generated root (null before the first compile).
  IQVShader* GetQVShaderRoot() const { return _pShaderRoot; }
  const PolicyVertex& GetPolicyVertex() const { return _rPolicyVertex; }

 protected:
  bool _InitGraph(IShader* root);
  bool _ShutdownGraph();
  void _ShutdownReferenceEffects();
  bool _Compile(Result* result);
  bool _OnCompileGraph(IReferenceGraph* reference);
  bool _OnChangeStructureGraph(IReferenceGraph* reference);
  bool _OnChangeValueGraph(IReferenceGraph* reference, IReferenceGraph::DelegateApply& update);
  bool _OnWithdrawValueGraph(IReferenceGraph* reference, IReferenceGraph::DelegateApply& update);
  bool _OnChangeOutputIndices();
  bool _UpdateOutputAttachmentIndexForOutput(const std::string& output);
  // Explains on the console why the effect is not compiled; false when it
  // found a problem.
  bool _CheckCompileProblems(Result* result);
  // The shader's record in this effect's graph.
  IReferenceShader* _GetReferenceShader(IShader* shader);

 private:
  bool _CheckParameter(const std::string& name, IParameter* parameter);
  bool _CheckShader(IShader* shader);
  std::string _Path() const;

  IMgrEffects* _pMgrEffects = nullptr;
  std::string _sName = "Constructor";
  std::vector<IReferenceEffect*> _vecReferences;
  PolicyVertex _rPolicyVertex;
  bool _bCompiled = false;
  Graph* _pGraph = nullptr;
  IReferenceGraph* _pReferenceGraph = nullptr;
  IQVShader* _pShaderRoot = nullptr;
  IQVProgram* _pProgram = nullptr;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<ListenerChangeValue> _setListenersChangeValue;
  ListenerSet<ListenerChangeValue> _setListenersWithdrawValue;
  ListenerSet<Listener> _setListenersChangeStructure;
  ListenerSet<Listener> _setListenersCompile;
  ListenerSet<Listener> _setListenersApply;
  ListenerSet<Listener> _setListenersUpdate;
  IQVPrimitive* _pPrimitiveCurrent = nullptr;
  // The Result of the Update compiling the graph, so that messages of the
  // root compile and the link reach the caller.
  Result* _pResultCompile = nullptr;
  // The path of inputs walked by _CheckCompileProblems.
  std::vector<std::string> _vecPath;

  IReferenceGraph::Listener _dOnCompileGraph{this, &Effect::_OnCompileGraph};
  IReferenceGraph::Listener _dOnChangeStructureGraph{this, &Effect::_OnChangeStructureGraph};
  IReferenceGraph::ListenerChangeValue _dOnChangeValueGraph{this, &Effect::_OnChangeValueGraph};
  IReferenceGraph::ListenerChangeValue _dOnWithdrawValueGraph{this, &Effect::_OnWithdrawValueGraph};
  fastdelegate::FastDelegate0<bool> _dOnChangeOutputIndices{this, &Effect::_OnChangeOutputIndices};
};

using EffectSurface = Effect<PolicyVertexSurface, PolicyCompilerRay>;
using EffectRenderer = Effect<PolicyVertexNull, PolicyCompilerFrame>;
using EffectPrefix = Effect<PolicyVertexNull, PolicyCompilerPrefixRay>;
extern template class Effect<PolicyVertexSurface, PolicyCompilerRay>;
extern template class Effect<PolicyVertexNull, PolicyCompilerFrame>;
extern template class Effect<PolicyVertexNull, PolicyCompilerPrefixRay>;

}  // namespace Effects
}  // namespace Orvex
