#pragma once
// The parameter of one coordinate-system member ("coord") of a shader
// instance: the chosen coordinate-system name as a one-element text value.
// Class code that reads the member is made to read the attribute of that
// name; setting another name is a change of structure.

#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IParameter.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

template <class T>
class Value;
class Variable;
template <typename T>
class TIParentSyntax;
class Expression;

class ParameterCoord : public IParameter {
 public:
  ParameterCoord() = default;
  ~ParameterCoord() override;
  ParameterCoord(const ParameterCoord&) = delete;
  ParameterCoord& operator=(const ParameterCoord&) = delete;

  // A transformed coordinate system (normal or tangent) must be declared
  // vec3: otherwise "ParameterCoord::Init Transformed Coords must be declared
  // vec3\n" is printed and no value is made. The name starts empty.
  bool Init(IMgrEffects* manager, TypeSpecifier type, const std::string& name, TransformationCoord transformation);
  TransformationCoord GetTransformation() const { return _eTransformation; }

  // Accepted and never kept: the parameter has no value changes to tell.
  bool AddListenerChangeValue(Listener&) override { return true; }
  bool RemoveListenerChangeValue(Listener&) override { return true; }
  bool AddListenerChangeStructure(Listener& listener) override;
  bool RemoveListenerChangeStructure(Listener& listener) override;
  // Null when the record cannot be bound.
  IReferenceParameter* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceParameter* reference) override;
  bool CollectConstructor(CompoundStatement*) override { return true; }
  bool CollectShader(Module*) override { return true; }
  bool AddCodeKey(GraphTextKey& key) override;
  // Variables named as the member (whole identifiers) are renamed in place
  // to the current coordinate-system name, which may be empty.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  bool IsComplete() const override { return true; }
  ParameterClass GetClass() override { return kClass_Coord; }
  TypeSpecifier GetTypeSpecifier() override { return _eType; }
  std::string GetType() override;
  std::string GetName() override { return _sName; }
  bool IsArray() const override { return false; }
  int GetLength() const override { return 1; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return false; }
  bool IsDefault(int) const override { return false; }
  bool IsDefault() const override { return false; }
  bool GetAsString(std::string& text, int index) const override;
  bool GetAsString(std::string& text) const override;

  using IParameter::Get;
  using IParameter::Set;
  // The same name answers true and fires nothing; a new one fires the
  // structure listeners with this parameter and answers their result.
  // False before Init.
  bool Set(const std::string& coordinateSystem) override;
  // The coordinate-system name; false before Init.
  bool Get(std::string& out) override;

 private:
  bool _Rename(Variable* variable, TIParentSyntax<Expression>* parent);

  IMgrEffects* _pMgrEffects = nullptr;
  TypeSpecifier _eType = kType_Void;
  std::string _sName;
  TransformationCoord _eTransformation = kTransformation_Coord;
  Value<std::string>* _pValue = nullptr;
  ListenerSet<Listener> _sListenersStructure;
};

}  // namespace Effects
}  // namespace Orvex
