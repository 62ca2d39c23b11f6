#pragma once
// One linked program of the ray-tracing API around a root shader: its graph,
// the generated root shader and the program. Value and structure changes of
// the graph reach its listeners; reference effects bind it to primitives.

#include <string>

#include <Orvex/FastDelegate.h>
#include <Orvex/Effects/Key.h>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;
class Result;

namespace Effects {

class ActionUpdate;
class IAttributeVertex;
class IMgrEffects;
class IReferenceEffect;
class IShader;

class IEffect {
 public:
  using Listener = fastdelegate::FastDelegate1<IEffect*, bool>;
  using ListenerChangeValue = fastdelegate::FastDelegate2<IEffect*, ActionUpdate&, bool>;
  using DelegateStopCompile = fastdelegate::FastDelegate2<const Key&, const std::string&, bool>;
  using VisitorAttribute = fastdelegate::FastDelegate2<const std::string&, IAttributeVertex*, bool>;

  virtual ~IEffect() = default;

  virtual bool SetName(const std::string& name) = 0;
  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;
  virtual bool AddListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;

  // An effect keeps no stop-compile requests unless it says otherwise.
  virtual Key CreateStopCompile(const std::string&) { return Key::Null(); }
  virtual bool DestroyStopCompile(Key&) { return true; }
  virtual bool VisitStopsCompile(DelegateStopCompile&) { return true; }

  virtual bool AddListenerCompile(Listener& listener) = 0;
  virtual bool RemoveListenerCompile(Listener& listener) = 0;
  virtual bool IsCompiled() = 0;

  // The vertex attributes of surface effects; true for the other kinds.
  virtual bool VisitAttributes(VisitorAttribute& visitor) = 0;
  virtual bool AddListenerChangeAttribute(Listener& listener) = 0;
  virtual bool RemoveListenerChangeAttribute(Listener& listener) = 0;

  // A new graph over the root; nothing is compiled until the next Update.
  virtual bool SetRoot(IShader* root) = 0;
  virtual bool GetRoot(IShader*& root) const = 0;

  virtual IReferenceEffect* CreateReference(IQVPrimitive* primitive) = 0;
  virtual void DestroyReference(IReferenceEffect* reference) = 0;

  virtual bool AddListenerApply(Listener& listener) = 0;
  virtual bool RemoveListenerApply(Listener& listener) = 0;
  // Binds the primitive, makes the program current and uploads every value
  // and the output attachment indices; true without doing anything while
  // not compiled.
  virtual bool Apply(IQVPrimitive* primitive, Result* result) = 0;
  // Tells the apply listeners while compiled.
  virtual bool Apply(Result* result) = 0;

  virtual bool AddListenerUpdate(Listener& listener) = 0;
  virtual bool RemoveListenerUpdate(Listener& listener) = 0;
  // Compiles what is not compiled, then tells every update listener (the
  // reference effects), also after one of them failed; false when the
  // effect stays uncompiled or any listener failed. In an open compile run
  // (CompileRun.h) an uncompiled graph's compile is only started: true, and
  // the run's close updates the effect again.
  virtual bool Update(Result* result) = 0;

  virtual IQVProgram* GetQVProgram() = 0;
  virtual IMgrEffects* GetMgrEffects() const = 0;

  // Added after the published operations, which keep their slots.
  // Told when a pending upload is taken back because its record goes; the
  // action's delegate names the upload.
  virtual bool AddListenerWithdrawValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) = 0;
  // Whether the effect waits in a compile run with its graph's compile
  // started and done, so that the Update finishing it would not wait.
  virtual bool IsStartedCompileDone() const { return false; }
};

// One pending parameter upload of an effect.
class ActionUpdate {
 public:
  using DelegateApply = fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool>;

  ActionUpdate(IEffect* effect, const DelegateApply& apply) : _pEffect(effect), _dApply(apply) {}
  // True for an empty delegate; otherwise the delegate's answer for the
  // primitive and the effect's program.
  bool Execute(IQVPrimitive* primitive) {
    if (!_dApply) return true;
    return _dApply(primitive, _pEffect != nullptr ? _pEffect->GetQVProgram() : nullptr);
  }
  IEffect* GetEffect() const { return _pEffect; }
  const DelegateApply& GetDelegate() const { return _dApply; }

 private:
  IEffect* _pEffect;
  DelegateApply _dApply;
};

}  // namespace Effects
}  // namespace Orvex
