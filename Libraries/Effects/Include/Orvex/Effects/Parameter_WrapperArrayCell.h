#pragma once
// One element of an array value parameter shown as a single value: the
// unindexed typed Set and Get reach element GetSubIndex() of the wrapped
// array; everything that concerns the array as a whole (declaration,
// rewrites, per-graph records, listeners, length) is refused.

#include <Orvex/Effects/IParameterWrapper.h>

namespace Orvex {
namespace Effects {

class Shader_LightShader;

class Parameter_WrapperArrayCell : public IParameterWrapper_ArrayCell {
 public:
  // Starts at the owner's current element index.
  Parameter_WrapperArrayCell(Shader_LightShader* owner, IParameter* wrapped);

  bool AddListenerChangeValue(Listener&) override { return false; }
  bool RemoveListenerChangeValue(Listener&) override { return false; }
  bool AddListenerChangeStructure(Listener&) override { return false; }
  bool RemoveListenerChangeStructure(Listener&) override { return false; }
  IReferenceParameter* CreateReference(IGraph*) override { return nullptr; }
  bool DestroyReference(IReferenceParameter*) override { return false; }
  bool CollectConstructor(CompoundStatement*) override { return false; }
  bool CollectShader(Module*) override { return false; }
  bool VisitTransformations(ApplyVisitorDelegate&) override { return false; }
  bool IsArray() const override { return false; }
  int GetLength() const override { return 1; }
  bool SetLength(int) override { return false; }
  bool IsResizable() const override { return false; }
  bool IsDefault(int) const override { return false; }
  bool IsDefault() const override { return _pParameter->IsDefault(_iSubIndex); }
  bool GetAsString(std::string&, int) const override { return false; }
  bool GetAsString(std::string& text) const override { return _pParameter->GetAsString(text, _iSubIndex); }

  bool Set(const std::string&) override { return false; }
  bool Set(IShader**, int) override { return false; }
  bool Set(IShader*, int) override { return false; }
  bool Set(IShader* shader) override { return _pParameter->Set(shader, _iSubIndex); }
#define ORVEX_EFFECTS_CELL_SET(T, P)                                 \
  bool Set(const T*, int) override { return false; }                \
  bool Set(P, int) override { return false; }                        \
  bool Set(P value) override { return _pParameter->Set(value, _iSubIndex); }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_CELL_SET)
#undef ORVEX_EFFECTS_CELL_SET

  bool Get(std::string&) override { return false; }
  bool Get(IShader*&, int) override { return false; }
  bool Get(IShader*& out) override { return _pParameter->Get(out, _iSubIndex); }
#define ORVEX_EFFECTS_CELL_GET(T, P)                  \
  bool Get(T&, int) override { return false; }        \
  bool Get(T& out) override { return _pParameter->Get(out, _iSubIndex); }
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_CELL_GET)
#undef ORVEX_EFFECTS_CELL_GET

  // With move, copies the old element's value into the new element (types
  // float, int, bool, vec2-4, ivec2-4, mat3, mat4); other types assert and
  // keep the sub-index.
  // Refused as the declaration and the rewrites are.
  bool AddCodeKey(GraphTextKey&) override { return false; }

  bool SetSubIndex(int index, bool move) override;
  int GetSubIndex() override { return _iSubIndex; }

 private:
  template <class T>
  bool _Copy(int index);

  Shader_LightShader* _pOwner;
  int _iSubIndex;
};

}  // namespace Effects
}  // namespace Orvex
