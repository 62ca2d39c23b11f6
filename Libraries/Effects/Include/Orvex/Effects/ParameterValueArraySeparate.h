#pragma once
// An array input of one shader instance whose elements live in a storage of
// their own, with the access object that declares them in generated code and
// an int uniform holding the element count (the mangled name followed by
// "Length"). Length zero or more: an API buffer bound as a uniform block
// (AccessBuffer); negative: plain uniforms (AccessSubscriptSeparate). A
// texture kind (AccessTexture) exists for float and float-vector elements;
// only _InitStorageTexture and _InitAccessTexture make it.

#include <string>

#include <Orvex/Effects/Key.h>
#include <Orvex/Effects/ParameterValueArray.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class Expression;
class IAccess;
class IStorage;
class VariableDeclaration;

class ParameterValueArraySeparate : public ParameterValueArray {
 public:
  ParameterValueArraySeparate() = default;
  ~ParameterValueArraySeparate() override;

  // Length and resizability from the declared size (a constant; fixed) or
  // the initializer's element count (resizable), then the storage and access
  // of that length and the initializer's values. A failed initializer adds
  // the declared name to result after the evaluator's messages.
  bool Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name, Result* result);
  // Gives the key back, deletes storage and access, forgets the declaration;
  // the manager and the length stay.
  void Shutdown();

  IReferenceParameter* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceParameter* reference) override;
  bool CollectConstructor(CompoundStatement*) override { return true; }
  // The access's declaration, then "uniform int <mangled>Length;".
  bool CollectShader(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) override;
  // The access's rewrite of element reads, then name.length becomes the
  // length uniform; any other field selected on the name fails.
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  TypeSpecifier GetTypeSpecifier() override;
  std::string GetType() override;
  std::string GetName() override;
  int GetLength() const override { return _iLength; }
  // Refused for a fixed length and for a negative one. New elements hold the
  // type's default, or the value of a single-expression initializer.
  bool SetLength(int length) override;
  bool IsResizable() const override { return _bResizable; }
  bool GetAsString(std::string& text, int index) const override;
  bool GetAsString(std::string& text) const override;

  // The storage's operations of the same type and form; an indexed Get
  // outside the elements answers false.
  using IParameter::Get;
  using IParameter::Set;
#define ORVEX_EFFECTS_ARRAY_FORWARD(T, P)       \
  bool Set(const T* values, int count) override; \
  bool Set(P value, int index) override;         \
  bool Get(T& out, int index) override;
  ORVEX_EFFECTS_VALUE_TYPES(ORVEX_EFFECTS_ARRAY_FORWARD)
#undef ORVEX_EFFECTS_ARRAY_FORWARD

  std::string GetNameMangled() const override { return _sNameMangled; }
  std::string GetNameLengthMangled() const { return _sNameLengthMangled; }
  // Whether the elements are bound as a uniform block (block index) rather
  // than as uniforms (uniform location).
  bool UsesUniformBlock() const { return _bUniformBlock; }

  // The storage's upload under the mangled name at location.
  bool ApplyStorage(IQVPrimitive* primitive, IQVProgram* program, int location);
  // Writes the storage's element count into the length uniform, looked up
  // again by name in the program.
  bool ApplyLength(IQVPrimitive* primitive, IQVProgram* program, int location);

 protected:
  const std::string& _GetNameMangled() const { return _sNameMangled; }
  bool _InitStorage(TypeSpecifier type, int length, Result* result);
  bool _InitStorageLocal(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable);
  bool _InitStorageBuffer(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable);
  bool _InitStorageTexture(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable);
  bool _InitAccessSubscriptSeparate(TypeSpecifier type, bool resizable, IStorage* storage);
  bool _InitAccessBuffer(TypeSpecifier type, int length, bool resizable);
  bool _InitAccessTexture(TypeSpecifier type, int length, bool resizable);
  bool _InitializeValueArrayPartial(TypeSpecifier type, int from, int to, Result* result);
  void _ShutdownStorage();
  bool _ApplyLength(IQVPrimitive* primitive, IQVProgram* program, int length);
  bool _CreateDeclarationLength(Module* module);
  bool _FireChangeLength(int length, bool structureChanged);
  bool _OnChangeValue();
  bool _VisitTransformationsLength(ApplyVisitorDelegate& apply);
  // Keeps the new storage, listening to its value changes.
  void _KeepStorage(IStorage* storage);
  // Asserts (with the expression text) and answers false without a storage.
  bool _HasStorage(const char* expression) const;

  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled = "Uninitialized";
  std::string _sNameLengthMangled = "Uninitialized";
  int32_t _iLength = 0;
  bool _bResizable = false;
  bool _bUniformBlock = false;
  IStorage* _pStorage = nullptr;
  IAccess* _pAccess = nullptr;
};

}  // namespace Effects
}  // namespace Orvex
