#pragma once
// The record of one class (prototype shader) inside one graph. It puts the
// class's static code into the graph's module (once per graph, however many
// instances and calling classes there are), acquires the class's outputs
// for the graph, keeps the graph records of the static inputs and members
// and of the input and member prototypes, holds the records of the classes
// whose static methods the class calls, lists the class's instances in the
// graph and applies static values, then instances, to each primitive.
// Made, counted and deleted by its prototype.

#include <Orvex/Effects/SyntaxEnums.h>
#include <Orvex/FastDelegate.h>
#include <Orvex/ListenerSet.h>

#include <map>
#include <string>
#include <vector>

namespace Orvex {

class IQVPrimitive;
class IQVProgram;

namespace Effects {

class IGraph;
class IMember;
class IParameter;
class IPrototypeMember;
class IPrototypeParameter;
class IPrototypeShader;
class IReferenceMember;
class IReferenceParameter;
class IReferencePrototypeMember;
class IReferencePrototypeParameter;
class IReferenceShader;
class Module;
class PrototypeShader;

class ReferencePrototypeShader {
 public:
  using Listener = fastdelegate::FastDelegate0<bool>;
  using VisitorReferenceShader = fastdelegate::FastDelegate1<IReferenceShader*, bool>;

  ReferencePrototypeShader() = default;
  ~ReferencePrototypeShader();
  ReferencePrototypeShader(const ReferencePrototypeShader&) = delete;
  ReferencePrototypeShader& operator=(const ReferencePrototypeShader&) = delete;

  // Acquires the outputs, makes the records, acquires the records of the
  // classes called and registers the code and apply delegates with the
  // graph. On failure the record is shut down.
  bool Init(PrototypeShader* prototype, IGraph* graph);
  // Undoes all of Init that was done; harmless twice.
  void Shutdown();
  // Gives one count back to the prototype.
  bool Release();

  // Static inputs, then static members, then every instance in the graph;
  // false at the first that fails.
  bool Apply(IQVPrimitive* primitive, IQVProgram* program);

  // An instance entering the graph adds itself, holding one more count.
  bool AddReferenceShader(IReferenceShader* reference);
  bool RemoveReferenceShader(IReferenceShader* reference);
  int GetCountReferenceShader() const { return static_cast<int>(_vecReferenceShaders.size()); }
  // Stops at the first false.
  bool VisitReferenceShaders(VisitorReferenceShader& visitor);

  bool IsComplete();
  bool HasConstructorStatic() const { return true; }
  std::string GetConstructorStatic();
  IReferencePrototypeParameter* GetParameter(const std::string& name);
  IReferenceParameter* GetReferenceParameter(const std::string& name);
  IReferenceMember* GetReferenceMember(const std::string& name);
  PrototypeShader* GetPrototypeShader() const { return _pPrototype; }
  IGraph* GetGraph() const { return _pGraph; }
  bool AddListenerChangeStructure(Listener& listener);
  bool RemoveListenerChangeStructure(Listener& listener);

 private:
  bool _InitOutputs();
  bool _InitParameters();
  bool _InitMembers();
  bool _InitPrototypeParameters();
  bool _InitPrototypeMembers();
  bool _InitStaticReferences();
  void _ReleaseOutputs();
  bool _OnOutput(TypeSpecifier type, const std::string& name);
  bool _OnReleaseOutput(TypeSpecifier type, const std::string& name);
  bool _OnParameter(const std::string& name, IParameter* parameter);
  bool _OnMember(const std::string& name, IMember* member);
  bool _OnPrototypeParameter(const std::string& name, IPrototypeParameter* prototype);
  bool _OnPrototypeMember(const std::string& name, IPrototypeMember* prototype);
  bool _OnStaticReference(IPrototypeShader* prototype);
  // Copies the class's static code into the graph's module.
  bool _CollectShader(Module* module);
  bool _OnChangeStructurePrototypeShader(PrototypeShader*) { return _FireChangeStructure(); }
  bool _OnChangeStructurePrototypeMember() { return _FireChangeStructure(); }
  bool _FireChangeStructure() { return _setListenersChangeStructure.Fire(); }

  PrototypeShader* _pPrototype = nullptr;
  IGraph* _pGraph = nullptr;
  std::map<std::string, IReferenceParameter*> _mapReferenceParameters;
  std::map<std::string, IReferenceMember*> _mapReferenceMembers;
  std::map<std::string, IReferencePrototypeParameter*> _mapReferencePrototypeParameters;
  std::map<std::string, IReferencePrototypeMember*> _mapReferencePrototypeMembers;
  std::vector<IReferenceShader*> _vecReferenceShaders;
  // The records of the classes called, in the order they were acquired.
  std::vector<ReferencePrototypeShader*> _vecStaticReferences;
  ListenerSet<Listener> _setListenersChangeStructure;
  // What Init registered with the graph and the prototype, for Shutdown to
  // undo exactly once.
  bool _bRegistered = false;
  bool _bInitFailed = false;

  fastdelegate::FastDelegate1<Module*, bool> _dCollectShader{this, &ReferencePrototypeShader::_CollectShader};
  fastdelegate::FastDelegate2<IQVPrimitive*, IQVProgram*, bool> _dApply{this, &ReferencePrototypeShader::Apply};
  fastdelegate::FastDelegate1<PrototypeShader*, bool> _dOnChangeStructurePrototypeShader{
      this, &ReferencePrototypeShader::_OnChangeStructurePrototypeShader};
  Listener _dOnChangeStructurePrototypeMember{this, &ReferencePrototypeShader::_OnChangeStructurePrototypeMember};
};

}  // namespace Effects
}  // namespace Orvex
