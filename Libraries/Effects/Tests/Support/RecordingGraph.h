/*
 * Implements the graph interface with public containers that a test reads and with answers it can
 * set beforehand. Records register, acquire and withdraw through the overridden methods, which
 * change those containers directly. The test then drives the kept delegates itself through
 * RunCollects and RunUpdates, since Apply and AttachShaders here return true without running
 * anything. Removal of delegates goes through EraseOne, which compares delegates by equality, so a
 * record must remove with a delegate equal to the one it added.
 */
#pragma once
// A graph for tests that records what the per-graph records ask of it: the
// attributes with their acquisition counts, and the delegates handed to
// AddDelegateUpdate, which the test runs itself. It compiles nothing.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <Orvex/Effects/IGraph.h>

namespace Orvex {
namespace Effects {
namespace Testing {

// The manager, root, prototype and record pointers are borrowed: nothing here deletes them, so the
// test keeps them alive for as long as the graph hands them out.
class RecordingGraph : public IGraph {
 public:
  struct HeldAttribute {
    // The type and transformation are those of the first acquisition; later ones only raise the
    // count.
    TypeSpecifier type;
    TransformationCoord transformation;
    int count;
  };

  explicit RecordingGraph(IMgrEffects* manager = nullptr, IReferenceShader* root = nullptr)
      : manager(manager), root(root) {}

  // Runs every collect delegate, in the order they were added, over the
  // module; true when all answered true.
  bool RunCollects(Module* module) {
    bool all = true;
    // Loops over a copy, so a collect delegate may register or remove collects while it runs
    // without invalidating the iteration. The call stands left of &&, so a delegate still runs
    // after an earlier one answered false.
    for (DelegateCollect& collect : std::vector<DelegateCollect>(collects)) all = collect(module) && all;
    return all;
  }
  // Whether nothing the records registered is left.
  bool Unregistered() const { return collects.empty() && applies.empty() && classRecords.empty(); }

  // Runs every kept update delegate for the primitive; true when all did.
  bool RunUpdates(IQVPrimitive* primitive, IQVProgram* program) {
    bool all = true;
    // This walks the live list, so an update must not add or withdraw updates during the run. As
    // in RunCollects, one false answer does not stop the later delegates.
    for (DelegateApply& update : updates) all = update(primitive, program) && all;
    return all;
  }

  IMgrEffects* manager;
  IReferenceShader* root;
  std::string name = "graph";
  // Suffix for the mangled name and both constructor names. With the defaults these are
  // "graph_k1", "_ctor_static_k1" and "_ctor_instance_k1"; give two graphs different texts to tell
  // their names apart.
  std::string keyText = "_k1";
  std::map<std::string, HeldAttribute> attributes;
  std::vector<DelegateApply> updates;
  // A log in call order that keeps a delegate even if it was not among the updates when it was
  // withdrawn.
  std::vector<DelegateApply> withdrawn;
  // What the records registered, in order; a removal takes one entry out.
  std::vector<DelegateCollect> collects;
  std::vector<DelegateApply> applies;
  std::vector<DelegateAttach> attaches;
  // Holds one record per prototype: adding again for the same prototype replaces the earlier
  // record.
  std::map<IPrototypeShader*, ReferencePrototypeShader*> classRecords;
  // What GetShader answers: the graph's root.
  IShader* rootShader = nullptr;
  // What AddDelegateUpdate and AcquireAttribute answer.
  bool updateAnswer = true;
  // When false, AcquireAttribute refuses before it looks at the map, so the counts stay as they
  // were.
  bool attributeAnswer = true;

  bool SetName(const std::string& text) override {
    name = text;
    return true;
  }
  std::string GetName() const override { return name; }
  std::string GetNameMangled() const override { return name + keyText; }
  IShader* GetShader() const override { return rootShader; }
  IReferenceShader* GetReferenceShader() const override { return root; }
  IReferenceGraph* CreateReference(IEffect*) override { return nullptr; }
  bool DestroyReference(IReferenceGraph*) override { return true; }
  bool AddListenerDelete(Listener&) override { return true; }
  bool RemoveListenerDelete(Listener&) override { return true; }
  bool AddReferencePrototypeShader(IPrototypeShader* prototype, ReferencePrototypeShader* record) override {
    classRecords[prototype] = record;
    return true;
  }
  bool RemoveReferencePrototypeShader(IPrototypeShader* prototype) override {
    classRecords.erase(prototype);
    return true;
  }
  bool AddReferencePrototypeInterface(IPrototypeInterface*, ReferencePrototypeInterface*) override { return true; }
  bool RemoveReferencePrototypeInterface(IPrototypeInterface*) override { return true; }
  bool AddDelegateCollectShader(DelegateCollect& collect) override {
    collects.push_back(collect);
    return true;
  }
  bool RemoveDelegateCollectShader(DelegateCollect& collect) override {
    return EraseOne(collects, collect);
  }

  // The first acquisition of a name stores it with count 1, and a repeat with the same type raises
  // the count. A repeat with another type is refused and leaves the entry alone: vec3 "P" twice
  // gives count 2, then vec4 "P" answers false and the count is still 2.
  bool AcquireAttribute(TypeSpecifier type, const std::string& attribute, TransformationCoord transformation) override {
    if (!attributeAnswer) return false;
    auto found = attributes.find(attribute);
    if (found == attributes.end()) {
      attributes[attribute] = HeldAttribute{type, transformation, 1};
      return true;
    }
    if (found->second.type != type) return false;
    ++found->second.count;
    return true;
  }
  bool ReleaseAttribute(const std::string& attribute) override {
    auto found = attributes.find(attribute);
    // The count is lowered only if the name was found. From 2 it drops to 1 and the entry stays;
    // from 1 it drops to 0 and the entry goes. An unknown name changes nothing and still answers
    // true.
    if (found != attributes.end() && --found->second.count < 1) attributes.erase(found);
    return true;
  }
  int GetCountAttributes() override { return static_cast<int>(attributes.size()); }
  bool AddListenerAddAttribute(ListenerAttribute&) override { return true; }
  bool RemoveListenerAddAttribute(ListenerAttribute&) override { return true; }
  bool AddListenerRemoveAttribute(ListenerAttribute&) override { return true; }
  bool RemoveListenerRemoveAttribute(ListenerAttribute&) override { return true; }
  // Attributes come in name order, because the map is sorted, not in the order they were acquired.
  // A false answer does not end the visit but makes the result false.
  bool VisitAttributes(ListenerAttribute& visitor) override {
    bool all = true;
    for (const auto& entry : attributes)
      all = visitor(Attribute{entry.second.type, entry.first, entry.second.transformation}) && all;
    return all;
  }

  bool AcquireOutput(TypeSpecifier, const std::string&) override { return false; }
  bool ReleaseOutput(const std::string&) override { return true; }
  int GetCountOutputs() override { return 0; }
  const std::set<std::string>& GetOutputsUsed() const override { return _outputsUsed; }
  bool AddListenerAddOutput(ListenerAddOutput&) override { return true; }
  bool RemoveListenerAddOutput(ListenerAddOutput&) override { return true; }
  bool AddListenerRemoveOutput(ListenerRemoveOutput&) override { return true; }
  bool RemoveListenerRemoveOutput(ListenerRemoveOutput&) override { return true; }

  bool Compile(Result*) override { return false; }
  bool AddListenerCompile(Listener&) override { return true; }
  bool RemoveListenerCompile(Listener&) override { return true; }
  // Completeness depends on the root reference alone, so a graph built without one reports itself
  // incomplete.
  bool IsComplete() override { return root != nullptr; }
  bool IsCompiled() override { return false; }

  bool HasConstructorStatic() const override { return true; }
  std::string GetConstructorStatic() const override { return "_ctor_static" + keyText; }
  bool CollectDeclarationConstructorStatic(Module*) const override { return true; }
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() const override { return "_ctor_instance" + keyText; }
  bool CollectDeclarationConstructor(Module*) const override { return true; }

  bool AttachShaders(IQVProgram*, Result*) override { return true; }
  bool AddDelegateAttach(DelegateAttach& attach) override {
    attaches.push_back(attach);
    return true;
  }
  bool RemoveDelegateAttach(DelegateAttach& attach) override { return EraseOne(attaches, attach); }
  bool AddDelegateApply(DelegateApply& apply) override {
    applies.push_back(apply);
    return true;
  }
  bool RemoveDelegateApply(DelegateApply& apply) override { return EraseOne(applies, apply); }
  bool Apply(IQVPrimitive*, IQVProgram*, Result*) override { return true; }
  bool AddDelegateUpdate(DelegateApply& update) override {
    // The delegate is kept whatever updateAnswer says, so a test that simulates a refusal still
    // sees what was offered, and RunUpdates will run it.
    updates.push_back(update);
    return updateAnswer;
  }
  bool AddListenerChangeValue(ListenerChangeValue&) override { return true; }
  bool RemoveListenerChangeValue(ListenerChangeValue&) override { return true; }
  // A withdrawn delegate leaves the kept updates and is recorded.
  bool WithdrawDelegateUpdate(DelegateApply& update) override {
    withdrawn.push_back(update);
    // The same update may have been added several times and EraseOne takes out one entry per call,
    // so this repeats until no equal entry is left.
    while (EraseOne(updates, update)) {
    }
    return true;
  }
  bool AddListenerWithdrawValue(ListenerChangeValue&) override { return true; }
  bool RemoveListenerWithdrawValue(ListenerChangeValue&) override { return true; }
  bool AddListenerChangeStructure(Listener&) override { return true; }
  bool RemoveListenerChangeStructure(Listener&) override { return true; }

  IMgrEffects* GetMgrEffects() override { return manager; }
  IQVShader* GetQVShader() override { return nullptr; }
  IQVShader::Type GetType() override { return IQVShader::kType_Ray; }

 private:
  // Removes the first equal entry and answers whether there was one. It returns straight after the
  // erase because the iterator is no longer valid then.
  template <class D>
  static bool EraseOne(std::vector<D>& list, const D& delegate) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (*it == delegate) return list.erase(it), true;
    return false;
  }
  // Stays empty, as AcquireOutput refuses every output; it exists because GetOutputsUsed returns a
  // reference and needs a set that outlives the call.
  std::set<std::string> _outputsUsed;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
