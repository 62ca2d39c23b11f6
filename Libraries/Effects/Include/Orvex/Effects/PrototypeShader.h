#pragma once
// One class definition of an effect library prepared for instancing. Its
// static inputs and members become parameter and member objects of the
// prototype itself; its other inputs and members become parameter and
// member prototypes from which every instance makes its own. It checks the
// interface the class implements, owns the class's static code and the
// template instances are compiled from, the instances themselves and one
// counted record per graph.

#include <Orvex/Effects/GraphRecords.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/ReferencePrototypeShader.h>
#include <Orvex/ListenerSet.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class IMember;
class IPrototypeInterface;
class IPrototypeMember;
class IPrototypeParameter;
class FunctionCall;
class Library;
class ReferencePrototypeInterface;
class VariableDeclaration;

class PrototypeShader : public IPrototypeShader {
 public:
  using ListenerChangeStructure = fastdelegate::FastDelegate1<PrototypeShader*, bool>;
  using VisitorPrototypeParameter = fastdelegate::FastDelegate2<const std::string&, IPrototypeParameter*, bool>;
  using VisitorPrototypeMember = fastdelegate::FastDelegate2<const std::string&, IPrototypeMember*, bool>;
  using VisitorPrototypeShader = fastdelegate::FastDelegate1<IPrototypeShader*, bool>;

  PrototypeShader() = default;
  ~PrototypeShader() override;
  PrototypeShader(const PrototypeShader&) = delete;
  PrototypeShader& operator=(const PrototypeShader&) = delete;

  // Checks the implemented interface and makes the static parameters and
  // members and the parameter and member prototypes. On failure the
  // prototype is shut down; the reasons are in result (which may be null).
  bool Init(Library* library, ClassDefinition* definition, Result* result);
  // Tells the delete listeners, destroys live instances (reporting how
  // many), the per-graph records, the prototypes, parameters and members
  // and the generated modules. Harmless twice.
  void Shutdown();

  // A new instance of the class, or null (nothing is made while the class
  // is incomplete).
  IShader* CreateShader(Result* result);
  // Destroys an instance of this class; others are left alone.
  void DestroyShader(IShader* shader);
  int GetCountShaders() const { return static_cast<int>(_vecShaders.size()); }

  const IPrototypeInterface* GetInterface() const { return _pInterface; }
  // The template class instances are compiled from; null while there is none.
  const ClassDefinition* GetTemplate() const;
  // The template's method calls on named objects or their elements, in the
  // order the instance module's rewrites meet them; listed on first request
  // for each template (empty while there is none).
  const std::vector<InputCall>& GetInputCalls();
  // The class's static code; null while there is none.
  const Module* GetStaticModule() const { return _pStatic; }
  // Lists the static code's declarations in target without copying them
  // (Module::Share: target must not outlive this prototype's static code);
  // true.
  bool CollectShader(Module* target);
  bool AddCodeKey(GraphTextKey& key) override;
  Library* GetLibrary() const { return _pLibrary; }
  IPrototypeParameter* GetPrototypeParameter(const std::string& name);
  IPrototypeMember* GetPrototypeMember(const std::string& name);
  // How often the graph's record is held; 0 when it has none.
  uint32_t GetCountReference(IGraph* graph) const { return _rReferences.GetCount(graph); }
  bool VisitPrototypeParameters(VisitorPrototypeParameter& visitor);
  bool VisitPrototypeMembers(VisitorPrototypeMember& visitor);
  // The classes whose static methods this class calls.
  bool VisitPrototypeShadersStatic(VisitorPrototypeShader& visitor);
  bool AddListenerChangeStructure(ListenerChangeStructure& listener);
  bool RemoveListenerChangeStructure(ListenerChangeStructure& listener);
  // The static method's mangled name (class name, "_", method name), or
  // "Undefined" when the class has no static method of that name.
  const std::string& GetStaticMethodNameMangled(const std::string& method) const;
  // The static values reach primitives through the per-graph records.
  bool Apply(IQVPrimitive*, IQVProgram*) { return true; }
  bool Update(IQVPrimitive*, IQVProgram*) { return true; }

  // The implemented interface's name; empty when none.
  virtual std::string GetInterfaceName();

  bool AddListenerDelete(ListenerDelete& listener) override;
  bool RemoveListenerDelete(ListenerDelete& listener) override;
  std::string GetClassName() override;
  IMgrEffects* GetMgrEffects() const override;
  const ClassDefinition* GetDefinition() const override { return _pDefinition; }
  ReferencePrototypeShader* AcquireReference(IGraph* graph) override;
  bool ReleaseReference(ReferencePrototypeShader* reference) override;
  // Deletes the graph's record whatever its count: the graph is going and
  // its records must not outlive it. False when the graph has none.
  bool DestroyReference(IGraph* graph);
  bool VisitParameters(VisitorParameter& visitor) override;
  IParameter* GetParameter(const std::string& name) override;
  bool VisitMembers(VisitorMember& visitor) override;
  IMember* GetMember(const std::string& name) override;
  bool VisitCoords(VisitorCoord& visitor) override;
  bool VisitOutputs(VisitorOutput& visitor) override;
  bool HasConstructorStatic() const override { return true; }
  std::string GetConstructorStatic() override;
  bool ReplaceStatic(FunctionSelection* selection, TIParentSyntax<Expression>* parent, Result* result) override;
  bool IsComplete() override;

  bool SetParameter(const std::string& name, const QVtexture* values, int count) override;
  bool SetParameter(const std::string& name, IShader* const* values, int count) override;
  bool SetParameter(const std::string& name, const QVprimitive* values, int count) override;
  bool SetParameter(const std::string& name, const Matrix44f* values, int count) override;
  bool SetParameter(const std::string& name, const Matrix33f* values, int count) override;
  bool SetParameter(const std::string& name, const Vector4f* values, int count) override;
  bool SetParameter(const std::string& name, const Vector3f* values, int count) override;
  bool SetParameter(const std::string& name, const Vector2f* values, int count) override;
  bool SetParameter(const std::string& name, const float* values, int count) override;
  bool SetParameter(const std::string& name, const Vector4i* values, int count) override;
  bool SetParameter(const std::string& name, const Vector3i* values, int count) override;
  bool SetParameter(const std::string& name, const Vector2i* values, int count) override;
  bool SetParameter(const std::string& name, const int* values, int count) override;
  bool SetParameter(const std::string& name, const bool* values, int count) override;
  bool SetParameter(const std::string& name, IShader* value, int index) override;
  bool SetParameter(const std::string& name, QVtexture value, int index) override;
  bool SetParameter(const std::string& name, QVprimitive value, int index) override;
  bool SetParameter(const std::string& name, const Matrix44f& value, int index) override;
  bool SetParameter(const std::string& name, const Matrix33f& value, int index) override;
  bool SetParameter(const std::string& name, const Vector4f& value, int index) override;
  bool SetParameter(const std::string& name, const Vector3f& value, int index) override;
  bool SetParameter(const std::string& name, const Vector2f& value, int index) override;
  bool SetParameter(const std::string& name, float value, int index) override;
  bool SetParameter(const std::string& name, int value, int index) override;
  virtual bool SetParameter(const std::string& name, bool value, int index);
  bool SetParameter(const std::string& name, IShader* value) override;
  bool SetParameter(const std::string& name, QVtexture value) override;
  bool SetParameter(const std::string& name, QVprimitive value) override;
  bool SetParameter(const std::string& name, const Matrix44f& value) override;
  bool SetParameter(const std::string& name, const Matrix33f& value) override;
  bool SetParameter(const std::string& name, const Vector4f& value) override;
  bool SetParameter(const std::string& name, const Vector3f& value) override;
  bool SetParameter(const std::string& name, const Vector2f& value) override;
  bool SetParameter(const std::string& name, float value) override;
  bool SetParameter(const std::string& name, int value) override;
  bool SetParameter(const std::string& name, bool value) override;

 private:
  struct TypePrototypes {
    IPrototypeInterface* interface = nullptr;
    IPrototypeShader* definition = nullptr;
  };

  bool _InitInterface(Result* result);
  bool _InitInterfaceMethods(Result* result);
  void _InitMethodNameTable();
  bool _InitParameters(Result* result);
  bool _InitParameter(VariableDeclaration* decl, const std::string& mangled, Result* result);
  bool _InitMembers(Result* result);
  bool _InitPrototypeParameters(Result* result);
  bool _InitPrototypeParameter(VariableDeclaration* decl, Result* result);
  bool _InitPrototypeMembers();
  // The prototypes a user type name resolves to: own library first, then
  // the manager; both lookups are made.
  TypePrototypes _ResolveType(const std::string& name, Result* result);
  IPrototypeInterface* _ResolveInterface(const std::string& name);
  // The class of that name, from this class's library first, then from any
  // library; null, and no line of its own, for a name that is no class.
  IPrototypeShader* _ResolveClass(const std::string& name, Result* result);
  // The implemented interface's record of the graph; null without one.
  ReferencePrototypeInterface* _GetInterfaceRecord(IGraph* graph);

  // Builds the static code, then the template; false (neither kept) when
  // one fails.
  bool _BuildCode(Result* result);
  bool _InitStatic(Result* result);
  void _InitConstructorStatic(Module* module);
  bool _InitStaticMethods(Module* module);
  bool _InitTemplate(Result* result);
  void _InitTemplateMemberFunctions(Module* module, ClassDefinition* definition);
  void _InitTemplateCoords(Module* module, ClassDefinition* definition);
  // Rewrites static calls: Class.m(x) of any class, then plain calls of
  // this class's own static methods.
  bool _ReplaceFunctionCallsStatic(Module* module, Result* result);
  bool _ReplaceFunctionSelectionStatic(FunctionSelection* selection, TIParentSyntax<Expression>* parent,
                                       Result* result);
  bool _ReplaceFunctionCallStatic(FunctionCall* call, TIParentSyntax<Expression>* parent);
  // Lets every static parameter, then every static member rewrite the
  // module's references to it.
  bool _ApplyTransformations(Module* module);
  // The first static input that is not complete; empty when all are.
  std::string _FirstIncompleteParameter();

  bool _OnChangeStructureParameter(IParameter*) { return _OnChangeStructureCommon(); }
  bool _OnChangeStructureMember(IMember*) { return _OnChangeStructureCommon(); }
  // Drops the static code and template and, once the class is complete,
  // builds them again; the listeners are told only when that succeeds.
  bool _OnChangeStructureCommon();
  bool _OnDeleteReferenceStatic(IPrototypeShader* prototype);
  bool _FireChangeStructure();
  // Deletes the template and what is listed from it.
  void _DropTemplate();

  template <class F>
  bool _SetStatic(const std::string& name, F set);
  bool _ReportIndexNotFound();
  bool _ReportNotFound(const std::string& name);

  Library* _pLibrary = nullptr;
  Module* _pStatic = nullptr;
  Module* _pTemplate = nullptr;
  std::vector<InputCall> _vecInputCalls;
  bool _bInputCallsListed = false;
  // In the order they were first referenced.
  std::vector<IPrototypeShader*> _vecStaticReferenced;
  std::map<std::string, std::string> _mapStaticMethods;
  std::map<std::string, IParameter*> _mapParameters;
  std::map<std::string, IMember*> _mapMembers;
  GraphRecords<ReferencePrototypeShader> _rReferences;
  IPrototypeInterface* _pInterface = nullptr;
  ClassDefinition* _pDefinition = nullptr;
  std::map<std::string, IPrototypeParameter*> _mapPrototypeParameters;
  std::map<std::string, IPrototypeMember*> _mapPrototypeMembers;
  std::vector<IShader*> _vecShaders;
  // The graphs whose record of this class is being made.
  std::vector<IGraph*> _vecAcquiring;
  // Set while IsComplete asks the classes this one calls (they may call it).
  bool _bCheckingComplete = false;
  ListenerSet<ListenerDelete> _setListenersDelete;
  ListenerSet<ListenerChangeStructure> _setListenersChangeStructure;

  IParameter::Listener _dOnChangeStructureParameter{this, &PrototypeShader::_OnChangeStructureParameter};
  IMember::Listener _dOnChangeStructureMember{this, &PrototypeShader::_OnChangeStructureMember};
  ListenerDelete _dOnDeleteReferenceStatic{this, &PrototypeShader::_OnDeleteReferenceStatic};
};

}  // namespace Effects
}  // namespace Orvex
