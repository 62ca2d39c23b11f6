// The effect template's operations and its three kinds.

#include <Orvex/Effects/Effect.h>

#include <algorithm>

#include <quarvel/quarvel.h>

#include <Orvex/Effects/CompileRun.h>
#include <Orvex/Effects/Graph.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Profiler.h>
#include <Orvex/Effects/ReferenceEffect.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVPrimitive.h>
#include <Orvex/IQVProgram.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/Result.h>

namespace Orvex {
namespace Effects {

namespace {

const char* const kEffectSource = "Effect";

// May be null. _CheckParameter and _CheckShader use it untested because the walk that reaches them
// starts in _CheckCompileProblems, which returns early without a console.
IMgrConsole* Console() { return GetMgrConsole(); }

// The line goes through "%s", so a percent sign in it is printed and not read as a format.
void Debug(const char* line) {
  if (IMgrConsole* console = Console()) console->Debug("%s", line);
}

}  // namespace

// After an explicit Shutdown this second one finds the delete listeners cleared, so nobody is told
// twice.
template <class V, class C>
Effect<V, C>::~Effect() {
  Shutdown();
}

// A null manager, a missing context and a failed CreateProgram all end in the same branch. Each
// failure runs Shutdown, which also forgets the manager, so SetRoot refuses until Init has
// succeeded.
template <class V, class C>
bool Effect<V, C>::Init(IMgrEffects* manager) {
  _pMgrEffects = manager;
  _sName = "Init";
  _bCompiled = false;
  IQuarvelContext* context = manager != nullptr ? manager->GetQuarvelContext() : nullptr;
  _pProgram = context != nullptr ? context->CreateProgram() : nullptr;
  if (_pProgram == nullptr) {
    Shutdown();
    Debug("Effect::Init CreateProgram\n");
    return false;
  }
  _pProgram->SetName(_sName);
  if (!_rPolicyVertex.Init(this, _pProgram)) {
    Shutdown();
    return false;
  }
  _rPolicyVertex.SetName(_sName);
  manager->AddListenerChangeOutputIndices(_dOnChangeOutputIndices);
  return true;
}

// The order matters: the compile run forgets the effect first, so its close cannot come back to
// it. Delete listeners are then told while graph, program and references still exist. References
// go before the graph that their shader lookup reads, and the manager is cleared last because the
// context that destroys the shader and program comes from it.
template <class V, class C>
void Effect<V, C>::Shutdown() {
  if (_pMgrEffects != nullptr)
    if (CompileRun* run = _pMgrEffects->GetCompileRun()) run->Forget(this);
  _setListenersDelete.Fire(static_cast<IEffect*>(this));
  _setListenersDelete.Clear();
  _ShutdownReferenceEffects();
  _setListenersApply.Clear();
  _setListenersUpdate.Clear();
  _rPolicyVertex.Shutdown();
  if (_pMgrEffects != nullptr) _pMgrEffects->RemoveListenerChangeOutputIndices(_dOnChangeOutputIndices);
  if (_pGraph != nullptr) _ShutdownGraph();
  // Without a manager or context nothing can be destroyed here, and the pointers are just dropped
  // below.
  if (_pMgrEffects != nullptr) {
    if (IQuarvelContext* context = _pMgrEffects->GetQuarvelContext()) {
      if (_pShaderRoot != nullptr) context->DestroyShader(_pShaderRoot);
      if (_pProgram != nullptr) context->DestroyProgram(_pProgram);
    }
  }
  _pShaderRoot = nullptr;
  _pProgram = nullptr;
  _bCompiled = false;
  _sName = "Shutdown";
  _pMgrEffects = nullptr;
}

// Passes the name to what exists now. A graph or root shader made later takes it from _sName, in
// _InitGraph and _Compile.
template <class V, class C>
bool Effect<V, C>::SetName(const std::string& name) {
  _sName = name;
  if (_pGraph != nullptr) _pGraph->SetName(name);
  if (_pShaderRoot != nullptr) _pShaderRoot->SetName(name);
  if (_pProgram != nullptr) _pProgram->SetName(name);
  _rPolicyVertex.SetName(name);
  return true;
}

template <class V, class C>
IGraph* Effect<V, C>::GetGraph() const {
  return _pGraph;
}

// Replaces the whole graph, even when the root is the same shader, and leaves compiling to the
// next Update. The old graph is gone before the new one is tried, so a failure cannot fall back on
// it: the effect is shut down completely and needs Init again.
template <class V, class C>
bool Effect<V, C>::SetRoot(IShader* root) {
  if (_pMgrEffects == nullptr) return false;
  if (_pGraph != nullptr) _ShutdownGraph();
  if (!_InitGraph(root)) {
    Shutdown();
    return false;
  }
  _bCompiled = false;
  _setListenersChangeStructure.Fire(static_cast<IEffect*>(this));
  return true;
}

// The graph stays in a local until its Init succeeds, so _pGraph is either null or an initialized
// graph. The listeners on the graph's reference are how its changes and finished compiles reach
// this effect.
template <class V, class C>
bool Effect<V, C>::_InitGraph(IShader* root) {
  ORVEX_ASSERT_AT(_pGraph == nullptr, "_pGraph == NULL", kEffectSource, __LINE__, nullptr);
  auto* graph = new Graph();
  if (!graph->Init(_pMgrEffects, C::kType, root, _sName)) {
    delete graph;
    return false;
  }
  _pGraph = graph;
  _pReferenceGraph = graph->CreateReference(this);
  if (_pReferenceGraph != nullptr) {
    _pReferenceGraph->AddListenerChangeValue(_dOnChangeValueGraph);
    _pReferenceGraph->AddListenerWithdrawValue(_dOnWithdrawValueGraph);
    _pReferenceGraph->AddListenerChangeStructure(_dOnChangeStructureGraph);
    _pReferenceGraph->AddListenerCompile(_dOnCompileGraph);
  }
  // The vertex program follows the graph's attributes. One it refuses (a
  // coordinate named like a built-in attribute, with a Debug line) does
  // not cost the effect its root: the link tells whether the program works.
  _rPolicyVertex.InitGraph(graph);
  return true;
}

// Both members are cleared before the delete, so anything that calls back during the destruction
// finds an effect without a graph. The reference came from the graph and is not deleted here.
template <class V, class C>
bool Effect<V, C>::_ShutdownGraph() {
  ORVEX_ASSERT_AT(_pGraph != nullptr, "_pGraph != NULL", kEffectSource, __LINE__, nullptr);
  Graph* graph = _pGraph;
  _pGraph = nullptr;
  _pReferenceGraph = nullptr;
  _bCompiled = false;
  delete graph;
  return true;
}

// Answers true even without a graph; the null root is what tells the caller.
template <class V, class C>
bool Effect<V, C>::GetRoot(IShader*& root) const {
  root = _pGraph != nullptr ? _pGraph->GetShader() : nullptr;
  return true;
}

// The effect owns the reference until DestroyReference or Shutdown. The lookup handed to it reads
// _pGraph at the time of each call, so a reference made before SetRoot finds the shaders of the
// graph set later.
template <class V, class C>
IReferenceEffect* Effect<V, C>::CreateReference(IQVPrimitive* primitive) {
  auto* reference = new ReferenceEffect();
  ReferenceEffect::LookupShader lookup(this, &Effect::_GetReferenceShader);
  if (!reference->Init(primitive, this, lookup)) {
    delete reference;
    return nullptr;
  }
  _vecReferences.push_back(reference);
  return reference;
}

// A pointer this effect did not hand out, or has already destroyed, is ignored. The entry leaves
// the list before the delete, so no loop over the references meets a dead one.
template <class V, class C>
void Effect<V, C>::DestroyReference(IReferenceEffect* reference) {
  auto found = std::find(_vecReferences.begin(), _vecReferences.end(), reference);
  if (found == _vecReferences.end()) return;
  _vecReferences.erase(found);
  delete reference;
}

// The list is emptied by the swap first: a destructor that leads back to DestroyReference finds
// nothing there, so there is no second delete and no iterator broken in the loop.
template <class V, class C>
void Effect<V, C>::_ShutdownReferenceEffects() {
  std::vector<IReferenceEffect*> references;
  references.swap(_vecReferences);
  for (IReferenceEffect* reference : references) delete reference;
}

template <class V, class C>
IReferenceShader* Effect<V, C>::_GetReferenceShader(IShader* shader) {
  return shader != nullptr && _pGraph != nullptr ? shader->GetReference(_pGraph) : nullptr;
}

// Runs in two passes when the graph is not compiled yet. The outer call compiles the graph, whose
// notification enters _OnCompileGraph and from there this method again; the inner call finds the
// graph compiled, builds the root shader and links.
template <class V, class C>
bool Effect<V, C>::_Compile(Result* result) {
  ProfilerScope scope(_pMgrEffects != nullptr ? _pMgrEffects->GetProfiler() : nullptr,
                      "Effect< PolicyVertex, PolicyCompiler >::_Compile");
  if (_pGraph == nullptr || !_pGraph->IsComplete()) {
    if (result != nullptr) result->Add("Graph is not complete\n");
    return false;
  }
  if (!_pGraph->IsCompiled()) {
    // A successful graph compile comes back here through its notification.
    if (!_pGraph->Compile(result)) {
      if (result != nullptr) result->Add("Compile failed\n");
      return false;
    }
    // The inner call has set this by now. A graph that compiled but whose program did not link
    // therefore gives false here.
    return _bCompiled;
  }
  IQuarvelContext* context = _pMgrEffects->GetQuarvelContext();
  // The root of the previous compile leaves the program before it is destroyed, so the new one
  // does not end up linked beside it.
  if (_pShaderRoot != nullptr) {
    _pProgram->DetachShader(_pShaderRoot);
    context->DestroyShader(_pShaderRoot);
    _pShaderRoot = nullptr;
  }
  // A shader that cannot be made or attached leaves the effect uncompiled;
  // the next Update tries again.
  _pShaderRoot = context->CreateShader(C::kType);
  if (_pShaderRoot == nullptr) {
    Debug("Effect::Init CreateShader\n");
    return false;
  }
  _pShaderRoot->SetName(_sName);
  if (!_pProgram->AttachShader(_pShaderRoot)) {
    Debug("Effect::Init AddShader\n");
    return false;
  }
  if (!_pGraph->AttachShaders(_pProgram, result)) {
    Debug("Effect::InitGraph AddShader\n");
    return false;
  }
  if (!C::CompileRoot(_pMgrEffects, _rPolicyVertex, _pReferenceGraph, _pShaderRoot, result)) return false;
  if (!_rPolicyVertex.Compile(result)) return false;
  // The program finds uniforms by the names the graph's text prints.
  _pProgram->SetNameTranslation(_pGraph->GetNameTranslation());
  // The inner block ends the profiler scope right after Link, which keeps fetching the log out of
  // the link's time.
  bool linked = false;
  {
    ProfilerScope linking(_pMgrEffects->GetProfiler(), "Effect Init CreateProgram");
    linked = _pProgram->Link();
  }
  if (!linked) {
    Debug("Effect::_Compile Link\n");
    if (result != nullptr) {
      const char* log = qvGetProgramString(_pProgram->GetQVProgram(), QV_PROGRAM_LOG);
      result->Add("%s", log != nullptr ? log : "");
    }
    return false;
  }
  // Set before the listeners are told, because Apply does nothing while it is false and a listener
  // may call it at once.
  _bCompiled = true;
  _setListenersCompile.Fire(static_cast<IEffect*>(this));
  return true;
}

// Runs inside the graph's Compile, whoever called it. Outside an Update _pResultCompile is null
// and the messages end with the local scratch Result.
template <class V, class C>
bool Effect<V, C>::_OnCompileGraph(IReferenceGraph* reference) {
  ORVEX_ASSERT_AT(reference->GetGraph()->IsComplete(), "pGraph->GetGraph()->IsComplete()", kEffectSource, __LINE__,
                  nullptr);
  ORVEX_ASSERT_AT(reference->GetGraph()->IsCompiled(), "pGraph->GetGraph()->IsCompiled()", kEffectSource, __LINE__,
                  nullptr);
  // The messages go to the Update that compiles, when there is one.
  Result scratch;
  return _Compile(_pResultCompile != nullptr ? _pResultCompile : &scratch);
}

// Only marks the effect and tells the listeners; the recompile waits for Update. The reference is
// not used, so Update can call this directly.
template <class V, class C>
bool Effect<V, C>::_OnChangeStructureGraph(IReferenceGraph*) {
  _bCompiled = false;
  _setListenersChangeStructure.Fire(static_cast<IEffect*>(this));
  return true;
}

// Wraps the graph's apply delegate with this effect, so listeners get one action that fits their
// level. The action is a local and ends when Fire has returned.
template <class V, class C>
bool Effect<V, C>::_OnChangeValueGraph(IReferenceGraph*, IReferenceGraph::DelegateApply& update) {
  ActionUpdate action(this, update);
  return _setListenersChangeValue.Fire(static_cast<IEffect*>(this), action);
}

template <class V, class C>
bool Effect<V, C>::_OnWithdrawValueGraph(IReferenceGraph*, IReferenceGraph::DelegateApply& update) {
  ActionUpdate action(this, update);
  return _setListenersWithdrawValue.Fire(static_cast<IEffect*>(this), action);
}

// Brings the effect to a compiled state if needed, then lets the update listeners upload. True can
// also mean that the compile was merely started and deferred to the open run; nothing is linked or
// uploaded at that point.
template <class V, class C>
bool Effect<V, C>::Update(Result* result) {
  // A graph whose attributes changed (a coordinate bound to another
  // varying) lost its compile without telling its listeners: the effect is
  // compiled again as after a structural change.
  if (_bCompiled && _pGraph != nullptr && !_pGraph->IsCompiled()) _OnChangeStructureGraph(_pReferenceGraph);
  if (!_bCompiled) {
    if (_pGraph == nullptr) {
      _CheckCompileProblems(result);
      return false;
    }
    // In an open compile run the graph's text is made and its compile
    // started; the run's close comes back here to finish it, compile the
    // root, link and upload (CompileRun.h).
    CompileRun* run = _pMgrEffects != nullptr ? _pMgrEffects->GetCompileRun() : nullptr;
    // The test for a started compile is what lets the run's close through: on that second Update
    // the graph counts as started, this branch is skipped and the compile is finished below.
    if (run != nullptr && run->IsOpen() && !_pGraph->IsCompiled() && !_pGraph->IsCompileStarted()) {
      if (_pGraph->CompileStart(result)) {
        run->Defer(this);
        return true;
      }
      _CheckCompileProblems(result);
      return false;
    }
    // Lends the caller's Result to _OnCompileGraph for the length of the compile. It is cleared
    // before any return, so a later notification cannot write to a Result that is gone.
    _pResultCompile = result;
    // A compiled graph is not compiled again: only its root and the link
    // are retried. A started compile is finished.
    const bool graphCompiled = _pGraph->IsCompiled() ? (_Compile(result), true) : _pGraph->Compile(result);
    _pResultCompile = nullptr;
    if (!graphCompiled) {
      _CheckCompileProblems(result);
      return false;
    }
  }
  // One failing primitive does not keep the others from their uploads.
  const bool updated = _setListenersUpdate.FireAll(static_cast<IEffect*>(this));
  return updated && _bCompiled;
}

// False once the effect is compiled, since then no started compile is left for Update to finish.
template <class V, class C>
bool Effect<V, C>::IsStartedCompileDone() const {
  return !_bCompiled && _pGraph != nullptr && _pGraph->IsCompileStartedDone();
}

// An uncompiled effect answers true and draws on nothing, even for a null primitive, because that
// test comes first. The program is put in use before the graph applies its values; if the graph
// fails, the output indices are not written.
template <class V, class C>
bool Effect<V, C>::Apply(IQVPrimitive* primitive, Result* result) {
  if (!_bCompiled) return true;
  if (primitive == nullptr) return false;
  ProfilerScope scope(_pMgrEffects->GetProfiler(), "Effect< PolicyVertex >::Apply");
  AutoBindQVPrimitive bind(primitive);
  qvUseProgram(_pProgram->GetQVProgram());
  if (!_pGraph->Apply(primitive, _pProgram, result)) return false;
  // While this is set, the attachment indices go to this primitive alone instead of to every
  // reference's primitive.
  _pPrimitiveCurrent = primitive;
  _OnChangeOutputIndices();
  _pPrimitiveCurrent = nullptr;
  return true;
}

// The work is left to the apply listeners, and the Result is not used. An uncompiled effect counts
// as success here too.
template <class V, class C>
bool Effect<V, C>::Apply(Result*) {
  if (!_bCompiled) return true;
  return _setListenersApply.Fire(static_cast<IEffect*>(this));
}

// Serves both the manager's notification, for all references, and Apply, for one primitive. The
// answer for a single output is ignored, so one the manager does not know leaves the others
// updated.
template <class V, class C>
bool Effect<V, C>::_OnChangeOutputIndices() {
  if (!_bCompiled || _pGraph == nullptr) return true;
  for (const std::string& output : _pGraph->GetOutputsUsed()) _UpdateOutputAttachmentIndexForOutput(output);
  return true;
}

// Sets the uniform that lowered accumulate calls name in place of the output: for "color" it is
// "__outputAttachmentIndex_color". The location comes from the program, the value is stored
// through the primitive.
template <class V, class C>
bool Effect<V, C>::_UpdateOutputAttachmentIndexForOutput(const std::string& output) {
  int index = -1;
  if (!_pMgrEffects->GetOutputAttachmentIndex(index, output)) return false;
  const std::string uniform = "__outputAttachmentIndex_" + output;
  const int location = _pProgram->GetUniformLocation(uniform.c_str());
  // A negative location means the linked program has no such active uniform, for example because
  // the call using it was optimized away. That is no failure.
  if (location < 0) return true;
  if (_pPrimitiveCurrent != nullptr) {
    _pPrimitiveCurrent->SetUniform(uniform, location, index);
    return true;
  }
  for (IReferenceEffect* reference : _vecReferences)
    if (IQVPrimitive* primitive = reference->GetQVPrimitive()) primitive->SetUniform(uniform, location, index);
  return true;
}

// Joins the parts as they are, since each brings its own punctuation: "Glass", ".lights", "[1]",
// "(Point)", ".color" give "Glass.lights[1](Point).color".
template <class V, class C>
std::string Effect<V, C>::_Path() const {
  std::string path;
  for (const std::string& part : _vecPath) path += part;
  return path;
}

// Explains on the console why an effect is not compiled, from the missing manager down to unset
// interface parameters. It changes nothing about the compile, and Update ignores its answer.
template <class V, class C>
bool Effect<V, C>::_CheckCompileProblems(Result*) {
  IMgrConsole* console = Console();
  if (console == nullptr) return _bCompiled;
  console->Debug("Effect::Apply Not Compiled for %s\n", _sName.c_str());
  if (_bCompiled) return true;
  if (_pMgrEffects == nullptr) console->Debug("MgrEffects pointer is NULL\n");
  if (_pGraph == nullptr) {
    console->Debug("There is no graph in Effect %s\n", _sName.c_str());
    return false;
  }
  IShader* root = nullptr;
  GetRoot(root);
  if (root == nullptr) {
    console->Debug("Effect %s doesn't have a root shader\n", _sName.c_str());
    return false;
  }
  // The path starts over with the effect's name; the checks below push a part on the way down and
  // pop it on the way up.
  _vecPath.assign(1, _sName);
  IShader::VisitorParameter check(this, &Effect::_CheckParameter);
  const bool clean = root->VisitParameters(check);
  _vecPath.clear();
  // Covers the parameter tree only. A compile or link error in otherwise complete shaders also
  // ends with this line.
  if (clean) console->Debug("Could not find any problems for the Effect %s\n", _sName.c_str());
  return clean;
}

// Looks into interface parameters alone; other kinds pass if the pointer is not null. There is no
// early return, so the part pushed here is popped on every path.
template <class V, class C>
bool Effect<V, C>::_CheckParameter(const std::string& name, IParameter* parameter) {
  _vecPath.push_back("." + name);
  bool clean = true;
  if (parameter == nullptr) {
    Console()->Debug("IParameter is NULL for %s\n", _Path().c_str());
    clean = false;
  } else if (parameter->GetClass() == IParameter::kClass_Interface) {
    if (parameter->IsArray()) {
      for (int i = 0; i < parameter->GetLength(); ++i) {
        _vecPath.push_back("[" + std::to_string(i) + "]");
        IShader* shader = nullptr;
        parameter->Get(shader, i);
        // The check stands left of && so that it runs for each element even after one has failed.
        // For an array whose elements 0 and 2 are empty, both are reported; an array of length 0
        // passes.
        clean = _CheckShader(shader) && clean;
        _vecPath.pop_back();
      }
    } else {
      // Starts as null, so a Get that delivers nothing is reported as a missing shader.
      IShader* shader = nullptr;
      parameter->Get(shader);
      clean = _CheckShader(shader);
    }
  }
  _vecPath.pop_back();
  return clean;
}

// Forms a recursion with _CheckParameter through VisitParameters and so follows shaders nested to
// any depth. The class name joins the path only after both null tests, so their messages end at
// the parameter that holds the shader.
template <class V, class C>
bool Effect<V, C>::_CheckShader(IShader* shader) {
  if (shader == nullptr) {
    Console()->Debug("Interface input doesn't have a shader attached for %s\n", _Path().c_str());
    return false;
  }
  IPrototypeShader* prototype = shader->GetPrototype();
  if (prototype == nullptr) {
    Console()->Debug("shader doesn't have a prototype for %s\n", _Path().c_str());
    return false;
  }
  _vecPath.push_back("(" + shader->GetClassName() + ")");
  IShader::VisitorParameter check(this, &Effect::_CheckParameter);
  const bool clean = shader->VisitParameters(check);
  _vecPath.pop_back();
  return clean;
}

// The method bodies are in this source, so only the combinations instantiated here can be linked
// against. Another pairing of vertex policy and compiler policy needs its own line.
template class Effect<PolicyVertexSurface, PolicyCompilerRay>;
template class Effect<PolicyVertexNull, PolicyCompilerFrame>;
template class Effect<PolicyVertexNull, PolicyCompilerPrefixRay>;

}  // namespace Effects
}  // namespace Orvex
