/*
 * Stands in for a shader and for its reference in one graph, answering from public maps and sets
 * that a test fills directly. The shader looks references up by graph and counts how often each
 * graph acquired one. A reference gives its hold back through its shader, which finds the count
 * again from the reference's graph. Lookups return null for unknown names, and the objects behind
 * the pointers must outlive their use here.
 */
#pragma once
// A shader instance and its per-graph reference with fixed names, for tests
// of what reads shaders through their interfaces: class "C", key text "_k1",
// the given methods, and the parameters and records the test puts in.
// Neither owns what it is given.

#include <map>
#include <set>
#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IReferenceParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>

namespace Orvex {
namespace Effects {
namespace Testing {

class FakeReferenceShader : public IReferenceShader {
 public:
  // The graph given here is the key under which the shader counts this reference, so it should be
  // the one passed to AcquireReference. With the default null shader, Release has nobody to inform
  // and succeeds.
  explicit FakeReferenceShader(std::set<std::string> methods = {}, IShader* shader = nullptr, IGraph* graph = nullptr)
      : methods(std::move(methods)), shader(shader), graph(graph) {}

  std::set<std::string> methods;
  IShader* shader;
  IGraph* graph;
  std::map<std::string, IReferenceParameter*> parameters;
  std::map<std::string, IReferenceMember*> members;
  std::map<std::string, IReferenceParameter*> coords;
  // Nothing in this class notifies these sets. A test that wants an event raises it through them
  // itself.
  ListenerSet<Listener> deleteListeners, valueListeners, structureListeners;
  bool complete = true;

  // With a shader set, this fails when that shader holds no count for the reference's graph, for
  // example on a second release after one acquire.
  bool Release() override { return shader == nullptr || shader->ReleaseReference(this); }
  // The comma operator drops whatever the set's own call gives, so adding and removing listeners
  // both report true.
  bool AddListenerDelete(Listener& l) override { return deleteListeners.Add(l), true; }
  bool RemoveListenerDelete(Listener& l) override { return deleteListeners.Remove(l), true; }
  bool CollectShader(Module*) override { return true; }
  // Writes nothing to the module; the result only says whether the method is in the set.
  bool CollectDeclarationMethod(Module*, const std::string& method) override { return HasMethod(method); }
  bool HasMethod(const std::string& method) const override { return methods.count(method) != 0; }
  // For a listed method "shade" the result is "C_shade_k1". Any other name gives the text
  // "MethodNotFound" instead of an empty string.
  std::string GetMethodMangled(const std::string& method) override {
    return HasMethod(method) ? "C_" + method + "_k1" : "MethodNotFound";
  }
  bool IsComplete() const override { return complete; }
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() override { return "__ctor__k1"; }
  // Applies every parameter record in name order, stopping at the first failure.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program) override;
  bool AddListenerChangeValue(Listener& l) override { return valueListeners.Add(l), true; }
  bool RemoveListenerChangeValue(Listener& l) override { return valueListeners.Remove(l), true; }
  bool AddListenerChangeStructure(Listener& l) override { return structureListeners.Add(l), true; }
  bool RemoveListenerChangeStructure(Listener& l) override { return structureListeners.Remove(l), true; }
  IReferenceParameter* GetParameter(const std::string& name) override { return Find(parameters, name); }
  bool VisitParameters(VisitorParameter& visitor) const override { return Visit(parameters, visitor); }
  int GetCountParameters() const override { return static_cast<int>(parameters.size()); }
  IReferenceMember* GetMember(const std::string& name) override { return Find(members, name); }
  bool VisitMembers(VisitorMember& visitor) const override { return Visit(members, visitor); }
  int GetCountMembers() const override { return static_cast<int>(members.size()); }
  IReferenceParameter* GetCoord(const std::string& name) override { return Find(coords, name); }
  bool VisitCoords(VisitorParameter& visitor) const override { return Visit(coords, visitor); }
  int GetCountCoords() const override { return static_cast<int>(coords.size()); }
  IShader* GetShader() override { return shader; }
  ReferencePrototypeShader* GetReferencePrototype() override { return nullptr; }
  IGraph* GetGraph() override { return graph; }

 private:
  // Uses find and not the index operator, which would insert a null entry for an unknown name and
  // change the reported counts.
  template <class M>
  static typename M::mapped_type Find(const M& map, const std::string& name) {
    auto found = map.find(name);
    return found != map.end() ? found->second : nullptr;
  }
  // The visitor stands before the && so that it runs for each entry even after one has failed.
  // Results false and then true still visit both entries and return false. An empty map returns
  // true.
  template <class M, class V>
  static bool Visit(const M& map, V& visitor) {
    bool all = true;
    for (const auto& entry : map) all = visitor(entry.first, entry.second) && all;
    return all;
  }
};

class FakeShader : public IShader {
 public:
  explicit FakeShader(IMgrEffects* manager = nullptr, std::set<std::string> methods = {})
      : manager(manager), methods(std::move(methods)) {}

  IMgrEffects* manager;
  std::set<std::string> methods;
  std::string name = "C";
  std::map<std::string, IParameter*> parameters;
  // What AcquireReference hands out, per graph, and how often it is held.
  std::map<IGraph*, IReferenceShader*> references;
  // A graph has an entry only while at least one hold is open, so an empty map means that
  // everything acquired was released.
  std::map<IGraph*, int> counts;
  ListenerSet<Listener> deleteListeners, structureListeners;

  bool AddListenerDelete(Listener& l) override { return deleteListeners.Add(l), true; }
  bool RemoveListenerDelete(Listener& l) override { return deleteListeners.Remove(l), true; }
  bool CollectShader(Module*) override { return true; }
  bool CollectDeclarationMethod(Module*, const std::string& method) override { return HasMethod(method); }
  std::string GetInterfaceName() override { return "I"; }
  std::string GetClassName() override { return "C"; }
  std::string GetKeyString() override { return "_k1"; }
  bool HasMethod(const std::string& method) const override { return methods.count(method) != 0; }
  std::string GetMethodMangled(const std::string& method) override {
    return HasMethod(method) ? "C_" + method + "_k1" : "MethodNotFound";
  }
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() override { return "__ctor__k1"; }
  bool AddListenerChangeStructure(Listener& l) override { return structureListeners.Add(l), true; }
  bool RemoveListenerChangeStructure(Listener& l) override { return structureListeners.Remove(l), true; }
  IPrototypeShader* GetPrototype() override { return nullptr; }
  IMgrEffects* GetMgrEffects() override { return manager; }
  bool AddListenerCreateGraphRay(ListenerCreateGraph&) override { return true; }
  bool RemoveListenerCreateGraphRay(ListenerCreateGraph&) override { return true; }
  // The graph creators and getters, here and below for frame and prefix graphs, all give null, and
  // their listeners are accepted without being stored.
  IGraph* CreateGraphRay() override { return nullptr; }
  IGraph* GetGraphRay() override { return nullptr; }
  bool DestroyGraphRay() override { return true; }
  bool AddListenerCreateGraphFrame(ListenerCreateGraph&) override { return true; }
  bool RemoveListenerCreateGraphFrame(ListenerCreateGraph&) override { return true; }
  IGraph* CreateGraphFrame() override { return nullptr; }
  IGraph* GetGraphFrame() override { return nullptr; }
  bool DestroyGraphFrame() override { return true; }
  bool AddListenerCreateGraphPrefixRay(ListenerCreateGraph&) override { return true; }
  bool RemoveListenerCreateGraphPrefixRay(ListenerCreateGraph&) override { return true; }
  IGraph* CreateGraphPrefixRay() override { return nullptr; }
  IGraph* GetGraphPrefixRay() override { return nullptr; }
  bool DestroyGraphPrefixRay() override { return true; }
  // The hold is counted before the lookup, so a graph without a registered reference is counted
  // too, although the caller receives null.
  IReferenceShader* AcquireReference(IGraph* graph) override {
    ++counts[graph];
    return GetReference(graph);
  }
  // Looks up without counting, so a reference obtained this way needs no release.
  IReferenceShader* GetReference(IGraph* graph) override {
    auto found = references.find(graph);
    return found != references.end() ? found->second : nullptr;
  }
  // After two acquires the first release lowers the count to 1, the second erases the entry and a
  // third returns false. The reference itself is neither deleted nor taken out of the references
  // map.
  bool ReleaseReference(IReferenceShader* reference) override {
    // A null reference falls back to the null graph's count, the one that
    // AcquireReference(nullptr) raises.
    auto found = counts.find(reference != nullptr ? reference->GetGraph() : nullptr);
    if (found == counts.end()) return false;
    if (--found->second < 1) counts.erase(found);
    return true;
  }
  IParameter* GetParameter(const std::string& parameter) override {
    auto found = parameters.find(parameter);
    return found != parameters.end() ? found->second : nullptr;
  }
  // Visits all parameters even after a failure, in name order, and returns whether all succeeded.
  bool VisitParameters(VisitorParameter& visitor) override {
    bool all = true;
    for (const auto& entry : parameters) all = visitor(entry.first, entry.second) && all;
    return all;
  }
  IMember* GetMember(const std::string&) override { return nullptr; }
  // Members and coordinates are always absent here: lookups give null, and visits succeed without
  // calling the visitor.
  bool VisitMembers(VisitorMember&) override { return true; }
  IParameter* GetCoord(const std::string&) override { return nullptr; }
  bool VisitCoords(VisitorParameter&) override { return true; }
  bool SetCoord(Result*, const std::string&, const std::string&) override { return false; }
  bool VisitMethodPrototypes(VisitorMethod&) override { return true; }
  bool IsComplete() override { return true; }
  // Changes only the instance name. The class name stays "C", so mangled method names are
  // unaffected by a rename.
  bool SetName(const std::string& text) override {
    name = text;
    return true;
  }
  const std::string& GetName() override { return name; }
  shaderType GetShaderType() override { return kShaderType_Instance; }
};

// Unlike the visits, this leaves later parameters unapplied once one fails. Entries are called
// without a null check, so the map must hold real parameters. With no parameters it succeeds.
inline bool FakeReferenceShader::Apply(IQVPrimitive* primitive, IQVProgram* program) {
  for (const auto& entry : parameters)
    if (!entry.second->Apply(primitive, program)) return false;
  return true;
}

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
