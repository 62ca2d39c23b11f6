#pragma once
// One class of an effect library prepared for instancing, as the rest of the
// library sees it: its static parameters and members, its coordinate
// systems and outputs, its static code, its per-graph records and the
// class-wide SetParameter family (static inputs only).

#include <Orvex/Effects/ParameterTypes.h>

#include <string>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class ClassDefinition;
class Expression;
class FunctionSelection;
class IMember;
class IParameter;
template <typename T>
class TIParentSyntax;

class IPrototypeShader {
 public:
  using ListenerDelete = fastdelegate::FastDelegate1<IPrototypeShader*, bool>;
  using VisitorParameter = fastdelegate::FastDelegate2<const std::string&, IParameter*, bool>;
  using VisitorMember = fastdelegate::FastDelegate2<const std::string&, IMember*, bool>;
  using VisitorCoord = fastdelegate::FastDelegate3<TypeSpecifier, const std::string&, TransformationCoord, bool>;
  using VisitorOutput = fastdelegate::FastDelegate2<TypeSpecifier, const std::string&, bool>;

  virtual ~IPrototypeShader() = default;

  virtual bool AddListenerDelete(ListenerDelete& listener) = 0;
  virtual bool RemoveListenerDelete(ListenerDelete& listener) = 0;
  virtual std::string GetClassName() = 0;
  virtual IMgrEffects* GetMgrEffects() const = 0;
  virtual const ClassDefinition* GetDefinition() const = 0;
  // The class's record for the graph, made on first request and counted.
  virtual ReferencePrototypeShader* AcquireReference(IGraph* graph) = 0;
  virtual bool ReleaseReference(ReferencePrototypeShader* reference) = 0;
  // Static parameters and members, in name order; every entry is visited.
  virtual bool VisitParameters(VisitorParameter& visitor) = 0;
  virtual IParameter* GetParameter(const std::string& name) = 0;
  virtual bool VisitMembers(VisitorMember& visitor) = 0;
  virtual IMember* GetMember(const std::string& name) = 0;
  virtual bool VisitCoords(VisitorCoord& visitor) = 0;
  virtual bool VisitOutputs(VisitorOutput& visitor) = 0;
  virtual bool HasConstructorStatic() const = 0;
  virtual std::string GetConstructorStatic() = 0;
  // Rewrites the selection Class.m(args) into the plain call Class_m(args).
  virtual bool ReplaceStatic(FunctionSelection* selection, TIParentSyntax<Expression>* parent, Result* result) = 0;
  virtual bool IsComplete() = 0;

  // Class-wide values: only static inputs are found.
  virtual bool SetParameter(const std::string& name, const QVtexture* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, IShader* const* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const QVprimitive* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix44f* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix33f* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector4f* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector3f* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector2f* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const float* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector4i* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector3i* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const Vector2i* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const int* values, int count) = 0;
  virtual bool SetParameter(const std::string& name, const bool* values, int count) = 0;

  virtual bool SetParameter(const std::string& name, IShader* value, int index) = 0;
  virtual bool SetParameter(const std::string& name, QVtexture value, int index) = 0;
  virtual bool SetParameter(const std::string& name, QVprimitive value, int index) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix44f& value, int index) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix33f& value, int index) = 0;
  virtual bool SetParameter(const std::string& name, const Vector4f& value, int index) = 0;
  virtual bool SetParameter(const std::string& name, const Vector3f& value, int index) = 0;
  virtual bool SetParameter(const std::string& name, const Vector2f& value, int index) = 0;
  virtual bool SetParameter(const std::string& name, float value, int index) = 0;
  virtual bool SetParameter(const std::string& name, int value, int index) = 0;

  virtual bool SetParameter(const std::string& name, IShader* value) = 0;
  virtual bool SetParameter(const std::string& name, QVtexture value) = 0;
  virtual bool SetParameter(const std::string& name, QVprimitive value) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix44f& value) = 0;
  virtual bool SetParameter(const std::string& name, const Matrix33f& value) = 0;
  virtual bool SetParameter(const std::string& name, const Vector4f& value) = 0;
  virtual bool SetParameter(const std::string& name, const Vector3f& value) = 0;
  virtual bool SetParameter(const std::string& name, const Vector2f& value) = 0;
  virtual bool SetParameter(const std::string& name, float value) = 0;
  virtual bool SetParameter(const std::string& name, int value) = 0;
  virtual bool SetParameter(const std::string& name, bool value) = 0;

  // Added after the operations above, which keep their table slots for
  // clients built against the earlier headers.
  // Writes what the class's static code is made from (GraphTextKey); false
  // for a kind that cannot tell.
  virtual bool AddCodeKey(GraphTextKey& key) { return false; }
};

}  // namespace Effects
}  // namespace Orvex
