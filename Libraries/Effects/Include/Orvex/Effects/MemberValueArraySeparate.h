#pragma once
// An array class member of one shader instance: a global array under the
// member's mangled name, an int uniform holding its length (the mangled name
// followed by "Length"), and the element-by-element assignments of its array
// constructor in the instance's generated constructor.
//
// The length is the declared constant (fixed), else the argument count of an
// array-constructor initializer (fixed), else 0 and resizable.

#include <string>

#include <Orvex/ListenerSet.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/Key.h>

namespace Orvex {
namespace Effects {

class GraphTextKey;

class AccessSubscriptSeparate;
class VariableDeclaration;

class MemberValueArraySeparate : public IMember {
 public:
  MemberValueArraySeparate() = default;
  ~MemberValueArraySeparate() override;
  MemberValueArraySeparate(const MemberValueArraySeparate&) = delete;
  MemberValueArraySeparate& operator=(const MemberValueArraySeparate&) = delete;

  // False without a manager or a declaration, for a declared length that is
  // not an int constant (asserted) and for an initializer that is not an
  // array constructor. The result is not used.
  bool Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& name, Result* result);
  // Deletes the access, sets the length to 0, gives the key back and forgets
  // manager and declaration.
  void Shutdown();

  bool AddListenerChangeLength(Listener& listener) override;
  bool RemoveListenerChangeLength(Listener& listener) override;
  // Null when the record cannot be bound.
  IReferenceMember* CreateReference(IGraph* graph) override;
  bool DestroyReference(IReferenceMember* reference) override;
  // "<mangled>[i] = <argument i>;" for every argument of the array
  // constructor; false when the initializer is not a call or its argument
  // count differs from the length.
  bool CollectConstructor(CompoundStatement* body) override;
  // The access's array, then "uniform int <mangled>Length;".
  bool CollectShader(Module* module) override;
  bool AddCodeKey(GraphTextKey& key) override;
  // Subscripts of the class-code name read the mangled array, then
  // name.length becomes the length uniform; any other field selected on the
  // name fails with "MemberValueArraySeparate::VisitTransformations Field\n".
  bool VisitTransformations(ApplyVisitorDelegate& apply) override;
  std::string GetType() override;
  std::string GetName() override;
  bool IsArray() const override { return true; }
  int GetLength() const override { return _iLength; }
  // The same length: true, nothing fired. A fixed member prints
  // "MemberValueArraySeparate::SetLength Not Resizable\n", a negative length
  // "MemberValueArraySeparate::SetLength Negative Length\n"; both false.
  // Otherwise the access and the change-length listeners are told.
  bool SetLength(int length) override;
  bool IsResizable() const override { return _bResizable; }
  // The member's own operation, after those of IMember.
  virtual TypeSpecifier GetTypeSpecifier() const;

  std::string GetNameMangled() const { return _sNameMangled; }
  std::string GetNameLengthMangled() const { return _sNameLengthMangled; }
  // Writes the length into the length uniform at location; a primitive that
  // refuses it prints "MemberValueArraySeparate::ApplyLength Set Uniform\n".
  bool ApplyLength(IQVPrimitive* primitive, IQVProgram* program, int location);

 private:
  // The length the declaration gives, with whether it is fixed; false when
  // the member cannot take one.
  bool _InitLength();
  // Asserts "_pAccess != NULL" and answers whether there is one.
  bool _HasAccess() const;

  IMgrEffects* _pMgrEffects = nullptr;
  const VariableDeclaration* _pDecl = nullptr;
  Key _key;
  std::string _sNameMangled = "Constructor";
  std::string _sNameLengthMangled = "Constructor";
  int32_t _iLength = 0;
  bool _bResizable = true;
  AccessSubscriptSeparate* _pAccess = nullptr;
  ListenerSet<Listener> _sListenersLength;
};

}  // namespace Effects
}  // namespace Orvex
