#pragma once
// The compiled form of one tree of shader instances: its root shader and
// every shader bound below it, compiled into one API shader. The per-graph
// records of shaders, prototypes, parameters and members register code,
// attributes, outputs and apply delegates with it, and relay value changes
// through it.

#include <functional>
#include <memory>
#include <set>
#include <string>

#include <Orvex/FastDelegate.h>
#include <Orvex/IQVShader.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/SyntaxEnums.h>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;
class Result;

namespace Effects {

class IEffect;
class IMgrEffects;
class IPrototypeInterface;
class IPrototypeShader;
class IReferenceGraph;
class IReferenceShader;
class IShader;
class KeyNames;
class Module;
class ReferencePrototypeInterface;
class ReferencePrototypeShader;

class IGraph {
 public:
  // A per-vertex attribute that the graph's code reads.
  struct Attribute {
    TypeSpecifier type = kType_Void;
    std::string name;
    TransformationCoord transformation = kTransformation_Coord;
  };

  using Listener = fastdelegate::FastDelegate1<IGraph*, bool>;
  using DelegateCollect = fastdelegate::FastDelegate1<Module*, bool>;
  using ListenerAttribute = fastdelegate::FastDelegate1<Attribute, bool>;
  using ListenerAddOutput = fastdelegate::FastDelegate2<TypeSpecifier, const std::string&, bool>;
  using ListenerRemoveOutput = fastdelegate::FastDelegate1<const std::string&, bool>;
  using DelegateStopCompile = fastdelegate::FastDelegate2<const Key&, const std::string&, bool>;
  // Applies something to one primitive drawn with the graph's program.
  using DelegateApply = fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool>;
  // Attaches the code of a graph that this graph's code calls to a program
  // (a shader's own graph bound below the root); compile messages go to the
  // Result.
  using DelegateAttach = fastdelegate::FastDelegate2<IQVProgram*, Result*, bool>;
  // Told of one pending upload: the graph and the delegate that performs it.
  using ListenerChangeValue = fastdelegate::FastDelegate2<IGraph*, DelegateApply&, bool>;

  virtual ~IGraph() = default;

  virtual bool SetName(const std::string& name) = 0;
  virtual std::string GetName() const = 0;
  // The name followed by the graph's key text.
  virtual std::string GetNameMangled() const = 0;
  virtual IShader* GetShader() const = 0;
  // The record of the graph's root shader; never null for a graph being compiled.
  virtual IReferenceShader* GetReferenceShader() const = 0;

  virtual IReferenceGraph* CreateReference(IEffect* effect) = 0;
  virtual bool DestroyReference(IReferenceGraph* reference) = 0;

  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;

  virtual bool AddReferencePrototypeShader(IPrototypeShader* prototype, ReferencePrototypeShader* reference) = 0;
  virtual bool RemoveReferencePrototypeShader(IPrototypeShader* prototype) = 0;
  virtual bool AddReferencePrototypeInterface(IPrototypeInterface* prototype,
                                              ReferencePrototypeInterface* reference) = 0;
  virtual bool RemoveReferencePrototypeInterface(IPrototypeInterface* prototype) = 0;

  virtual bool AddDelegateCollectShader(DelegateCollect& collect) = 0;
  virtual bool RemoveDelegateCollectShader(DelegateCollect& collect) = 0;

  // Acquires the per-vertex attribute of that name for the graph; each
  // acquisition is given back with ReleaseAttribute.
  virtual bool AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) = 0;
  virtual bool ReleaseAttribute(const std::string& name) = 0;
  virtual int GetCountAttributes() = 0;
  virtual bool AddListenerAddAttribute(ListenerAttribute& listener) = 0;
  virtual bool RemoveListenerAddAttribute(ListenerAttribute& listener) = 0;
  virtual bool AddListenerRemoveAttribute(ListenerAttribute& listener) = 0;
  virtual bool RemoveListenerRemoveAttribute(ListenerAttribute& listener) = 0;
  virtual bool VisitAttributes(ListenerAttribute& visitor) = 0;

  virtual bool AcquireOutput(TypeSpecifier type, const std::string& name) = 0;
  virtual bool ReleaseOutput(const std::string& name) = 0;
  virtual int GetCountOutputs() = 0;
  virtual const std::set<std::string>& GetOutputsUsed() const = 0;
  virtual bool AddListenerAddOutput(ListenerAddOutput& listener) = 0;
  virtual bool RemoveListenerAddOutput(ListenerAddOutput& listener) = 0;
  virtual bool AddListenerRemoveOutput(ListenerRemoveOutput& listener) = 0;
  virtual bool RemoveListenerRemoveOutput(ListenerRemoveOutput& listener) = 0;

  virtual bool Compile(Result* result) = 0;
  virtual bool AddListenerCompile(Listener& listener) = 0;
  virtual bool RemoveListenerCompile(Listener& listener) = 0;

  // A graph keeps no stop-compile requests unless it says otherwise.
  virtual Key CreateStopCompile(const std::string&) { return Key::Null(); }
  virtual bool DestroyStopCompile(Key&) { return true; }
  virtual bool VisitStopsCompile(DelegateStopCompile&) { return true; }

  virtual bool IsComplete() = 0;
  virtual bool IsCompiled() = 0;

  // The graph's two generated constructor functions: "_ctor_static" and
  // "_ctor_instance" followed by the graph's key text. A graph has both.
  virtual bool HasConstructorStatic() const = 0;
  virtual std::string GetConstructorStatic() const = 0;
  virtual bool CollectDeclarationConstructorStatic(Module* module) const = 0;
  virtual bool HasConstructor() const = 0;
  virtual std::string GetConstructor() const = 0;
  virtual bool CollectDeclarationConstructor(Module* module) const = 0;

  virtual bool AddDelegateApply(DelegateApply& apply) = 0;
  virtual bool RemoveDelegateApply(DelegateApply& apply) = 0;
  virtual bool Apply(IQVPrimitive* primitive, IQVProgram* program, Result* result) = 0;

  // Announces one pending value upload to the change-value listeners, which
  // run it for every primitive at the next update.
  virtual bool AddDelegateUpdate(DelegateApply& update) = 0;
  virtual bool AddListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerChangeValue(ListenerChangeValue& listener) = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;

  virtual IMgrEffects* GetMgrEffects() = 0;
  virtual IQVShader* GetQVShader() = 0;
  virtual IQVShader::Type GetType() = 0;

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Whether the last compile found that both constructors read and write
  // only uniforms, globals and constants (nothing of an invocation: no
  // built-in, varying or ray attribute, no service, no other graph's code).
  // Their globals are then the same for every invocation, and the root runs
  // them once in setup instead of at the start of every main.
  virtual bool ConstructorsIndependentOfInvocation() const { return false; }

  // Names in the printed text. The last compile numbered the keys in the
  // order the graph's code uses them (KeyNames): GetNamePrinted gives a name
  // made with key texts (a uniform's mangled name) as the text prints it,
  // GetNameTranslation the same as a function a program keeps for lookups by
  // name (empty: names as made), and ApplyNamesPrinted writes the printed
  // names into a text printed to go with the graph's code (a compiler
  // root; GetKeyNames gives the table itself, null with names as made, by
  // which such a text orders its declarations). After PrintKeysAsMade the
  // graph prints key texts as they are, as
  // a graph must whose code another graph's program shares (a shader's own
  // graph and the graphs that bind that shader); a graph compiled with
  // numbered names compiles again then.
  virtual std::string GetNamePrinted(const std::string& name) const { return name; }
  virtual std::function<std::string(const std::string&)> GetNameTranslation() const { return {}; }
  virtual std::string ApplyNamesPrinted(const std::string& text) { return text; }
  virtual std::shared_ptr<const KeyNames> GetKeyNames() const { return nullptr; }
  virtual void PrintKeysAsMade() {}

  // Attaches the API shader of the last compile to the program (again, when
  // it was attached), then runs every attach delegate; false at the first
  // that fails or without a compiled API shader.
  virtual bool AttachShaders(IQVProgram* program, Result* result) = 0;
  virtual bool AddDelegateAttach(DelegateAttach& attach) = 0;
  virtual bool RemoveDelegateAttach(DelegateAttach& attach) = 0;

  // Takes back every pending upload of that delegate: the withdraw-value
  // listeners drop what they queued of it. A record calls it for each of its
  // delegates as it shuts down, so no queued upload outlives its record.
  virtual bool WithdrawDelegateUpdate(DelegateApply& update) = 0;
  virtual bool AddListenerWithdrawValue(ListenerChangeValue& listener) = 0;
  virtual bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) = 0;
};

}  // namespace Effects
}  // namespace Orvex
