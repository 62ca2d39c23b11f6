#pragma once
// The graph of one effect: a root shader and everything bound below it,
// compiled into one API shader. Keeps the attributes and outputs its code
// needs (counted), the delegates the per-graph records register (code,
// values), and relays value and structure changes to its listeners.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <Orvex/Effects/IGraph.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/MgrOutputs.h>
#include <Orvex/ListenerSet.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;
class KeyNames;
class Module;
class VisitorPrintQvsl;

class Graph : public IGraph {
 public:
  Graph();
  ~Graph() override;
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;

  // Takes a key from the manager and acquires the root's record for this
  // graph; on failure the graph is shut down again.
  bool Init(IMgrEffects* manager, IQVShader::Type type, IShader* root, const std::string& name);
  // Tells the delete listeners, lets go of the root's record (and with it
  // every per-graph record below), the API shader and the key. Harmless on
  // a graph that was never initialised.
  void Shutdown();

  bool SetName(const std::string& name) override;
  std::string GetName() const override { return _sName; }
  std::string GetNameMangled() const override;
  IShader* GetShader() const override { return _pShader; }
  IReferenceShader* GetReferenceShader() const override { return _pReferenceShader; }

  // A new reference graph over this graph, owned by it (the effect is not
  // used).
  IReferenceGraph* CreateReference(IEffect* effect) override;
  bool DestroyReference(IReferenceGraph* reference) override;

  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;

  bool AddReferencePrototypeShader(IPrototypeShader* prototype, ReferencePrototypeShader* reference) override;
  bool RemoveReferencePrototypeShader(IPrototypeShader* prototype) override;
  bool AddReferencePrototypeInterface(IPrototypeInterface* prototype, ReferencePrototypeInterface* reference) override;
  bool RemoveReferencePrototypeInterface(IPrototypeInterface* prototype) override;

  bool AddDelegateCollectShader(DelegateCollect& collect) override;
  bool RemoveDelegateCollectShader(DelegateCollect& collect) override;

  bool AcquireAttribute(TypeSpecifier type, const std::string& name, TransformationCoord transformation) override;
  bool ReleaseAttribute(const std::string& name) override;
  int GetCountAttributes() override { return static_cast<int>(_mapAttributes.size()); }
  bool AddListenerAddAttribute(ListenerAttribute& listener) override;
  bool RemoveListenerAddAttribute(ListenerAttribute& listener) override;
  bool AddListenerRemoveAttribute(ListenerAttribute& listener) override;
  bool RemoveListenerRemoveAttribute(ListenerAttribute& listener) override;
  bool VisitAttributes(ListenerAttribute& visitor) override;

  bool AcquireOutput(TypeSpecifier type, const std::string& name) override;
  bool ReleaseOutput(const std::string& name) override;
  int GetCountOutputs() override { return _rOutputs.GetCountOutputs(); }
  const std::set<std::string>& GetOutputsUsed() const override { return _setOutputsUsed; }
  bool AddListenerAddOutput(ListenerAddOutput& listener) override { return _rOutputs.AddListenerAddOutput(listener); }
  bool RemoveListenerAddOutput(ListenerAddOutput& listener) override {
    return _rOutputs.RemoveListenerAddOutput(listener);
  }
  bool AddListenerRemoveOutput(ListenerRemoveOutput& listener) override {
    return _rOutputs.AddListenerRemoveOutput(listener);
  }
  bool RemoveListenerRemoveOutput(ListenerRemoveOutput& listener) override {
    return _rOutputs.RemoveListenerRemoveOutput(listener);
  }

  // Collects, optimises, prints and compiles the graph's code into a new
  // API shader. False when the graph cannot be compiled now; the reasons go
  // into the result.
  // A compile started and not yet finished is finished instead.
  bool Compile(Result* result) override;
  // Compile in two steps: CompileStart makes the text and starts its API
  // compile on another thread (IQVShader::StartString); false, with the
  // reasons, when it cannot. CompileFinish waits for that compile and does
  // the rest as Compile would (the log translated, the listeners told).
  // A structural change or another compile in between drops the started
  // one; the graph is not compiled until it is finished.
  bool CompileStart(Result* result);
  bool CompileFinish(Result* result);
  bool IsCompileStarted() const { return _pStarted != nullptr; }
  // Whether the started compile is done, so that CompileFinish would not wait.
  bool IsCompileStartedDone() const {
    return _pStarted != nullptr && _pQVShader != nullptr && _pQVShader->IsStartedDone();
  }
  bool AddListenerCompile(Listener& listener) override;
  bool RemoveListenerCompile(Listener& listener) override;

  bool IsComplete() override;
  bool IsCompiled() override { return _bCompiled; }

  bool HasConstructorStatic() const override { return true; }
  std::string GetConstructorStatic() const override;
  bool CollectDeclarationConstructorStatic(Module* module) const override;
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() const override;
  bool CollectDeclarationConstructor(Module* module) const override;
  bool ConstructorsIndependentOfInvocation() const override { return _bConstructorsIndependent; }
  std::string GetNamePrinted(const std::string& name) const override;
  std::function<std::string(const std::string&)> GetNameTranslation() const override;
  std::string ApplyNamesPrinted(const std::string& text) override;
  std::shared_ptr<const KeyNames> GetKeyNames() const override { return _pKeyNames; }
  void PrintKeysAsMade() override;

  bool AttachShaders(IQVProgram* program, Result* result) override;
  bool AddDelegateAttach(DelegateAttach& attach) override;
  bool RemoveDelegateAttach(DelegateAttach& attach) override;

  bool AddDelegateApply(DelegateApply& apply) override;
  bool RemoveDelegateApply(DelegateApply& apply) override;
  bool Apply(IQVPrimitive* primitive, IQVProgram* program, Result* result) override;

  bool AddDelegateUpdate(DelegateApply& update) override;
  bool AddListenerChangeValue(ListenerChangeValue& listener) override;
  bool RemoveListenerChangeValue(ListenerChangeValue& listener) override;
  bool WithdrawDelegateUpdate(DelegateApply& update) override;
  bool AddListenerWithdrawValue(ListenerChangeValue& listener) override;
  bool RemoveListenerWithdrawValue(ListenerChangeValue& listener) override;
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;

  IMgrEffects* GetMgrEffects() override { return _pMgrEffects; }
  IQVShader* GetQVShader() override { return _pQVShader; }
  IQVShader::Type GetType() override { return _eType; }

  // The text the last compile handed to the API (empty before), with the
  // keys' printed names.
  const std::string& GetSourceLast() const { return _sSourceLast; }
  // How many API shaders Compile has made; never reset.
  uint32_t GetCountCompiles() const { return _uCountCompiles; }

  // The compile log with every "String 0 Line <n>" replaced by the library
  // source location of the node that printed line n. A line whose number
  // cannot be read (no digits, more than nine, or running to the end of the
  // line), is not positive or has no node is kept as it is.
  static std::string TranslateErrorMessage(const std::string& message, const VisitorPrintQvsl& printer);

 protected:
  bool _InitShader(IShader* shader);
  bool _ShutdownShader();
  bool _OnDeleteReferenceShader(IReferenceShader* reference);
  bool _OnChangeStructure();
  bool _OnChangeStructureReferenceShader(IReferenceShader*) { return _OnChangeStructure(); }
  bool _IsComplete() { return IsComplete(); }
  bool _CollectVertexAttributeDeclarations(Module* module);
  bool _CollectConstructorStatic(Module* module);
  bool _CollectConstructor(Module* module);
  std::string _TranslateErrorMessage(const std::string& message, const VisitorPrintQvsl& printer) const {
    return TranslateErrorMessage(message, printer);
  }

 private:
  struct HeldAttribute {
    Attribute attribute;
    int count = 0;
  };

  // Compiled no longer; the outputs used are forgotten.
  void _Invalidate();
  void _FireChangeStructure();
  // What a started compile keeps until it is finished: the module and the
  // printer that tell the library lines of the log's line numbers.
  struct Started;
  // Every step of Compile after the first check, over the new module, up to
  // the text handed to the API shader: compiled there at once, or started
  // when asked (the module is then kept).
  bool _CompileModule(std::unique_ptr<Module> module, Result* result, bool start, std::unique_ptr<GraphTextKey> key);
  // Keeps the text that just compiled under the key, with the printed
  // number of each of the key's keys; not when the text holds a key the
  // key's walk did not meet (its names could not be given back).
  void _KeepText(const GraphTextKey& key);
  // The first check and the new module, then _CompileModule.
  // Without takeKept the graph is printed even when its text is kept.
  bool _CompileNew(Result* result, bool start, bool takeKept);
  // The API shader's answer taken: the graph compiled and its listeners told.
  bool _Compiled(bool compiled, const Result& log, Started& work, Result* result);
  // The key of the graph's kept text (GraphTextKey); refused when a record
  // below cannot tell what its code is made from.
  std::unique_ptr<GraphTextKey> _TextKey();
  // The text kept under the key, with its names given to this graph's keys;
  // false when there is none or it does not fit the key.
  bool _TakeKeptText(const GraphTextKey& key, std::string& text, Started& work);
  // A new API shader for the text, compiled at once or started.
  bool _CompileText(std::unique_ptr<Started> work, Result* result, bool start);
  void _DeleteReferences();
  // Drops the class records still registered when the root has let go.
  void _ReleaseReferencePrototypes();

  IMgrEffects* _pMgrEffects = nullptr;
  Key _rKey;
  IQVShader::Type _eType = IQVShader::kType_Ray;
  std::string _sName;
  IQVShader* _pQVShader = nullptr;
  bool _bInitialised = false;
  bool _bCompiled = false;
  bool _bConstructorsIndependent = false;  // found by the last compile
  // The printed names of the last compile's keys (null: key texts as made);
  // shared with the programs that linked that compile's text.
  std::shared_ptr<KeyNames> _pKeyNames;
  bool _bKeysAsMade = false;
  uint32_t _uCountCompiles = 0;
  std::unique_ptr<Started> _pStarted;
  ListenerSet<Listener> _setListenersDelete;
  IShader* _pShader = nullptr;
  IReferenceShader* _pReferenceShader = nullptr;
  std::vector<IReferenceGraph*> _vecReferences;
  MgrOutputs _rOutputs;
  std::set<std::string> _setOutputsUsed;
  std::string _sSourceLast;
  ListenerSet<DelegateCollect> _setDelegatesCollectShader;
  ListenerSet<Listener> _setListenersCompile;
  std::map<std::string, HeldAttribute> _mapAttributes;
  ListenerSet<ListenerAttribute> _setListenersAddAttribute;
  ListenerSet<ListenerAttribute> _setListenersRemoveAttribute;
  // The class records in the order the classes entered the graph, so the
  // static constructor calls them in the same order every run.
  std::vector<std::pair<IPrototypeShader*, ReferencePrototypeShader*>> _vecReferencePrototypeShaders;
  std::map<IPrototypeInterface*, ReferencePrototypeInterface*> _mapReferencePrototypeInterfaces;
  ListenerSet<ListenerChangeValue> _setListenersChangeValue;
  ListenerSet<ListenerChangeValue> _setListenersWithdrawValue;
  ListenerSet<Listener> _setListenersChangeStructure;
  ListenerSet<DelegateApply> _setDelegatesApply;
  ListenerSet<DelegateAttach> _setDelegatesAttach;

  IReferenceShader::Listener _dOnDeleteReferenceShader{this, &Graph::_OnDeleteReferenceShader};
  IReferenceShader::Listener _dOnChangeStructureReferenceShader{this, &Graph::_OnChangeStructureReferenceShader};
  fastdelegate::FastDelegate0<bool> _dOnChangeStructure{this, &Graph::_OnChangeStructure};
};

}  // namespace Effects
}  // namespace Orvex
