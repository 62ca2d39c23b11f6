#pragma once
// One instance of a class of an effect library. It takes its parameters,
// members and coordinate systems from its prototype, a key of its own from
// the effects manager, and an instance module: the class's methods under
// names unique to this instance, its constructor function and what its
// parameters and members declare. The module is built when first needed
// (a graph collecting the shader, its declarations, the visits of its
// methods) and dropped on every change of structure; what its build would
// refuse of a binding (a method the bound shader lacks) is checked when the
// binding is made, so the refusal reaches the caller's Result then.
// Parameters are set by name through the typed SetParameter family. It may
// own one graph of each kind (ray, frame, prefix ray) with itself as root:
// a graph that binds it below its own root then declares its methods only
// and takes their code from the owned graph.

#include <Orvex/Effects/GraphRecords.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IReferenceShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Key.h>
#include <Orvex/IQVShader.h>
#include <Orvex/ListenerSet.h>

#include <map>
#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class ClassDefinition;
class Expression;
class FunctionCall;
class IMangleMethod;
class IPrototypeMember;
class IPrototypeParameter;
class PrototypeShader;
template <typename T>
class TIParentSyntax;

class Shader : public IShader {
 public:
  Shader();
  ~Shader() override;
  Shader(const Shader&) = delete;
  Shader& operator=(const Shader&) = delete;

  // Makes the parameters, members and coordinate systems, the key and the
  // method table, and checks the calls through the inputs when the shader
  // is complete. On failure the shader is shut down.
  bool Init(PrototypeShader* prototype, const ClassDefinition* classTemplate, Result* result);

  bool AddListenerDelete(Listener& listener) override;
  bool RemoveListenerDelete(Listener& listener) override;
  bool CollectShader(Module* target) override;
  bool AddCodeKey(GraphTextKey& key) override;
  bool CollectDeclarationMethod(Module* target, const std::string& method) override;
  std::string GetInterfaceName() override;
  std::string GetClassName() override;
  std::string GetKeyString() override { return _key.ToString(); }
  bool HasMethod(const std::string& method) const override { return _mapMethods.count(method) != 0; }
  std::string GetMethodMangled(const std::string& method) override;
  bool HasConstructor() const override { return true; }
  std::string GetConstructor() override { return "__ctor_" + GetKeyString(); }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  IPrototypeShader* GetPrototype() override;
  IMgrEffects* GetMgrEffects() override;

  // Its own graphs: Create makes and keeps the graph of that kind on first
  // call (and tells the create listeners once), later calls answer the same
  // graph; Destroy shuts it down and deletes it (true also without one).
  bool AddListenerCreateGraphRay(ListenerCreateGraph& listener) override;
  bool RemoveListenerCreateGraphRay(ListenerCreateGraph& listener) override;
  IGraph* CreateGraphRay() override;
  IGraph* GetGraphRay() override { return _pGraphRay; }
  bool DestroyGraphRay() override { return _DestroyGraph(_pGraphRay); }
  bool AddListenerCreateGraphFrame(ListenerCreateGraph& listener) override;
  bool RemoveListenerCreateGraphFrame(ListenerCreateGraph& listener) override;
  IGraph* CreateGraphFrame() override;
  IGraph* GetGraphFrame() override { return _pGraphFrame; }
  bool DestroyGraphFrame() override { return _DestroyGraph(_pGraphFrame); }
  bool AddListenerCreateGraphPrefixRay(ListenerCreateGraph& listener) override;
  bool RemoveListenerCreateGraphPrefixRay(ListenerCreateGraph& listener) override;
  IGraph* CreateGraphPrefixRay() override;
  IGraph* GetGraphPrefixRay() override { return _pGraphPrefixRay; }
  bool DestroyGraphPrefixRay() override { return _DestroyGraph(_pGraphPrefixRay); }

  // A failed acquisition answers null and changes no count.
  IReferenceShader* AcquireReference(IGraph* graph) override;
  IReferenceShader* GetReference(IGraph* graph) override;
  bool ReleaseReference(IReferenceShader* reference) override;
  // How often the graph's reference is held; 0 when it has none.
  uint32_t GetCountReference(IGraph* graph) const { return _rReferences.GetCount(graph); }

  IParameter* GetParameter(const std::string& name) override;
  bool VisitParameters(VisitorParameter& visitor) override;
  IMember* GetMember(const std::string& name) override;
  bool VisitMembers(VisitorMember& visitor) override;
  IParameter* GetCoord(const std::string& name) override;
  bool VisitCoords(VisitorParameter& visitor) override;
  bool SetCoord(Result* result, const std::string& name, const std::string& value) override;
  bool VisitMethodPrototypes(VisitorMethod& visitor) override;
  bool IsComplete() override;
  bool SetName(const std::string& name) override;
  const std::string& GetName() override { return _sName; }
  // The instance module, built on first request; null while the shader is
  // incomplete or when the build fails.
  const Module* GetModule();

  bool SetParameter(Result* result, const std::string& name, const QVtexture* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, IShader** values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const QVprimitive* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix44f* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix33f* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector4f* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector3f* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector2f* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const float* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector4i* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector3i* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const Vector2i* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const int* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, const bool* values, int count) override;
  bool SetParameter(Result* result, const std::string& name, IShader* value, int index) override;
  bool SetParameter(Result* result, const std::string& name, IQVPrimitive* const value, int index) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix44f& value, int index) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix33f& value, int index) override;
  bool SetParameter(Result* result, const std::string& name, const Vector4f& value, int index) override;
  bool SetParameter(Result* result, const std::string& name, const Vector3f& value, int index) override;
  bool SetParameter(Result* result, const std::string& name, const Vector2f& value, int index) override;
  bool SetParameter(Result* result, const std::string& name, float value, int index) override;
  bool SetParameter(Result* result, const std::string& name, int value, int index) override;
  bool SetParameter(Result* result, const std::string& name, bool value, int index) override;
  bool SetParameter(Result* result, const std::string& name, QVtexture value) override;
  bool SetParameter(Result* result, const std::string& name, IShader* value) override;
  bool SetParameter(Result* result, const std::string& name, IQVPrimitive* const value) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix44f& value) override;
  bool SetParameter(Result* result, const std::string& name, const Matrix33f& value) override;
  bool SetParameter(Result* result, const std::string& name, const Vector4f& value) override;
  bool SetParameter(Result* result, const std::string& name, const Vector3f& value) override;
  bool SetParameter(Result* result, const std::string& name, const Vector2f& value) override;
  bool SetParameter(Result* result, const std::string& name, float value) override;
  bool SetParameter(Result* result, const std::string& name, int value) override;
  bool SetParameter(Result* result, const std::string& name, bool value) override;

  shaderType GetShaderType() override { return kShaderType_Instance; }

 private:
  void _Shutdown();
  // The graph kept in the slot, made (root this shader, named after it) and
  // announced to the listeners when there is none yet.
  IGraph* _CreateGraph(IGraph*& slot, IQVShader::Type type, ListenerSet<ListenerCreateGraph>& listeners);
  static bool _DestroyGraph(IGraph*& slot);
  bool _InitParameters(Result* result);
  bool _InitParameter(const std::string& name, IPrototypeParameter* prototype);
  bool _InitMembers(Result* result);
  bool _InitMember(const std::string& name, IPrototypeMember* prototype);
  bool _InitCoord(TypeSpecifier type, const std::string& name, TransformationCoord transformation);
  bool _InitCoords();
  void _InitMethods(const ClassDefinition* classTemplate);
  // Builds the instance module from the prototype's template; false
  // (nothing kept) when a step fails.
  bool _BuildModule();
  // Whether every call through an input is taken by what the input is
  // bound to, told as the build's rewrites would tell it, without building.
  bool _CheckCalls();
  bool _ReplaceOwnCall(FunctionCall* call, TIParentSyntax<Expression>* parent);
  bool _OnChangeStructure();
  bool _OnChangeStructurePrototype(PrototypeShader*) { return _OnChangeStructure(); }
  bool _OnChangeStructureParameter(IParameter*) { return _OnChangeStructure(); }
  bool _OnChangeStructureMember(IMember*) { return _OnChangeStructure(); }

  // The shader to bind in place of the given one (a wrapper's wrapped
  // shader when wrappers are accepted), or false with the refusal in result.
  bool _Compatible(Result* result, IShader*& shader, bool acceptWrapper);

  PrototypeShader* _pPrototype = nullptr;
  Module* _pModule = nullptr;
  Key _key;
  std::string _sName;
  std::map<std::string, std::string> _mapMethods;
  std::map<std::string, IParameter*> _mapParameters;
  std::map<std::string, IMember*> _mapMembers;
  std::map<std::string, IParameter*> _mapCoords;
  GraphRecords<IReferenceShader> _rReferences;
  ListenerSet<Listener> _setListenersDelete;
  ListenerSet<Listener> _setListenersChangeStructure;
  ListenerSet<ListenerCreateGraph> _setListenersCreateGraphRay;
  ListenerSet<ListenerCreateGraph> _setListenersCreateGraphFrame;
  ListenerSet<ListenerCreateGraph> _setListenersCreateGraphPrefixRay;
  IGraph* _pGraphRay = nullptr;
  IGraph* _pGraphFrame = nullptr;
  IGraph* _pGraphPrefixRay = nullptr;
  IMangleMethod* _pMangler = nullptr;
  // While Init makes the parameters, members and coordinate systems.
  Result* _pInitResult = nullptr;
  bool _bInitFailed = false;

  fastdelegate::FastDelegate1<PrototypeShader*, bool> _dOnChangeStructurePrototype{
      this, &Shader::_OnChangeStructurePrototype};
  IParameter::Listener _dOnChangeStructureParameter{this, &Shader::_OnChangeStructureParameter};
  IMember::Listener _dOnChangeStructureMember{this, &Shader::_OnChangeStructureMember};
};

}  // namespace Effects
}  // namespace Orvex
