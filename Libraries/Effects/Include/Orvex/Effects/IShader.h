#pragma once
// One object of a shading-language class of an effect library: its
// parameters, members and coordinate systems, the code it contributes to a
// graph, its per-graph references, up to three graphs of its own, and the
// typed setting of parameters by name. Every SetParameter overload answers
// false unless an implementation overrides it.

#include <string>

#include <Orvex/Effects/ParameterTypes.h>
#include <Orvex/IQVShader.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class FunctionPrototype;
class IMember;
class IParameter;
class IPrototypeShader;
class IReferenceShader;

class IShader {
 public:
  // What GetShaderType answers: the interface's default, or a shader instance.
  enum shaderType {
    kShaderType_Other = 0,
    kShaderType_Instance = 1,
  };

  using Listener = fastdelegate::FastDelegate1<IShader*, bool>;
  using ListenerCreateGraph = fastdelegate::FastDelegate2<IShader*, IGraph*, bool>;
  using VisitorParameter = fastdelegate::FastDelegate2<const std::string&, IParameter*, bool>;
  using VisitorMember = fastdelegate::FastDelegate2<const std::string&, IMember*, bool>;
  using VisitorMethod = fastdelegate::FastDelegate1<FunctionPrototype*, bool>;

  virtual ~IShader() = default;

  virtual bool AddListenerDelete(Listener& listener) = 0;
  virtual bool RemoveListenerDelete(Listener& listener) = 0;
  // Lists the shader's instance code in target (Module::Share, not copied:
  // target must not outlive the shader's current code).
  virtual bool CollectShader(Module* target) = 0;
  virtual bool CollectDeclarationMethod(Module* target, const std::string& method) = 0;
  virtual std::string GetInterfaceName() = 0;
  virtual std::string GetClassName() = 0;
  virtual std::string GetKeyString() = 0;
  virtual bool HasMethod(const std::string& method) const = 0;
  virtual std::string GetMethodMangled(const std::string& method) = 0;
  virtual bool HasConstructor() const = 0;
  virtual std::string GetConstructor() = 0;
  virtual bool AddListenerChangeStructure(Listener& listener) = 0;
  virtual bool RemoveListenerChangeStructure(Listener& listener) = 0;
  virtual IPrototypeShader* GetPrototype() = 0;
  virtual IMgrEffects* GetMgrEffects() = 0;

  // The shader's own graph of the kind (ray, frame or prefix ray); null
  // when it has none and for any other kind.
  IGraph* GetGraphOfType(IQVShader::Type type) {
    switch (type) {
      case IQVShader::kType_Ray:
        return GetGraphRay();
      case IQVShader::kType_Frame:
        return GetGraphFrame();
      case IQVShader::kType_PrefixRay:
        return GetGraphPrefixRay();
      default:
        return nullptr;
    }
  }
  virtual bool AddListenerCreateGraphRay(ListenerCreateGraph& listener) = 0;
  virtual bool RemoveListenerCreateGraphRay(ListenerCreateGraph& listener) = 0;
  virtual IGraph* CreateGraphRay() = 0;
  virtual IGraph* GetGraphRay() = 0;
  virtual bool DestroyGraphRay() = 0;
  virtual bool AddListenerCreateGraphFrame(ListenerCreateGraph& listener) = 0;
  virtual bool RemoveListenerCreateGraphFrame(ListenerCreateGraph& listener) = 0;
  virtual IGraph* CreateGraphFrame() = 0;
  virtual IGraph* GetGraphFrame() = 0;
  virtual bool DestroyGraphFrame() = 0;
  virtual bool AddListenerCreateGraphPrefixRay(ListenerCreateGraph& listener) = 0;
  virtual bool RemoveListenerCreateGraphPrefixRay(ListenerCreateGraph& listener) = 0;
  virtual IGraph* CreateGraphPrefixRay() = 0;
  virtual IGraph* GetGraphPrefixRay() = 0;
  virtual bool DestroyGraphPrefixRay() = 0;

  // One counted reference per graph.
  virtual IReferenceShader* AcquireReference(IGraph* graph) = 0;
  virtual IReferenceShader* GetReference(IGraph* graph) = 0;
  virtual bool ReleaseReference(IReferenceShader* reference) = 0;

  virtual IParameter* GetParameter(const std::string& name) = 0;
  virtual bool VisitParameters(VisitorParameter& visitor) = 0;
  virtual IMember* GetMember(const std::string& name) = 0;
  virtual bool VisitMembers(VisitorMember& visitor) = 0;
  virtual IParameter* GetCoord(const std::string& name) = 0;
  virtual bool VisitCoords(VisitorParameter& visitor) = 0;
  virtual bool SetCoord(Result* result, const std::string& name, const std::string& value) = 0;
  virtual bool VisitMethodPrototypes(VisitorMethod& visitor) = 0;
  virtual bool IsComplete() = 0;
  virtual bool SetName(const std::string& name) = 0;
  virtual const std::string& GetName() = 0;

  // Array forms.
  virtual bool SetParameter(Result*, const std::string&, const QVtexture*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, IShader**, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const QVprimitive*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix44f*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix33f*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector4f*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector3f*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector2f*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const float*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector4i*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector3i*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector2i*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const int*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const bool*, int) { return false; }
  // Indexed forms.
  virtual bool SetParameter(Result*, const std::string&, IShader*, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, IQVPrimitive* const, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix44f&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix33f&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector4f&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector3f&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector2f&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, float, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, int, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, bool, int) { return false; }
  // Single forms.
  virtual bool SetParameter(Result*, const std::string&, QVtexture) { return false; }
  virtual bool SetParameter(Result*, const std::string&, IShader*) { return false; }
  virtual bool SetParameter(Result*, const std::string&, IQVPrimitive* const) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix44f&) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Matrix33f&) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector4f&) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector3f&) { return false; }
  virtual bool SetParameter(Result*, const std::string&, const Vector2f&) { return false; }
  virtual bool SetParameter(Result*, const std::string&, float) { return false; }
  virtual bool SetParameter(Result*, const std::string&, int) { return false; }
  virtual bool SetParameter(Result*, const std::string&, bool) { return false; }

  virtual shaderType GetShaderType() { return kShaderType_Other; }

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Writes what the code CollectShader gives is made from (GraphTextKey);
  // false for a kind that cannot tell, whose graphs are then not kept.
  virtual bool AddCodeKey(GraphTextKey& key) { return false; }
};

}  // namespace Effects
}  // namespace Orvex
