// The parameter, access and member interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IAccess.h>
#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IParameterWrapper.h>
#include <Orvex/Effects/IPrototypeMember.h>
#include <Orvex/Effects/IPrototypeParameter.h>
#include <Orvex/Effects/IReferenceParameter.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/IValue.h>
#include <Orvex/Effects/MemberValueArraySeparate.h>
#include <Orvex/Effects/ParameterValueArray.h>
#include <Orvex/Effects/ValueBuffer.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// The value types in their published order, each with how a single value
// is passed.
#define PUBLISHED_VALUE_TYPES(X)                                                                  \
  X(QVprimitive, QVprimitive) X(QVtexture, QVtexture) X(Matrix44f, const Matrix44f&)               \
  X(Matrix33f, const Matrix33f&) X(Vector4f, const Vector4f&) X(Vector3f, const Vector3f&)         \
  X(Vector2f, const Vector2f&) X(float, float) X(Vector4i, const Vector4i&) X(Vector3i, const Vector3i&) \
  X(Vector2i, const Vector2i&) X(int, int) X(bool, bool)

// Set is overloaded, so each cast picks one function by its exact signature. P is the way a single
// value is passed: for Matrix44f the index form takes const Matrix44f&, for float it takes a plain
// float. The three lines stand in slot order. Their closing comma lets the type list be expanded
// without separators, giving 3 entries for each of the 13 types, 39 in all.
#define LISTED_SET(T, P)                                                                             \
  Listed("Set(" #T "*, count)", static_cast<bool (IParameter::*)(const T*, int)>(&IParameter::Set)), \
  Listed("Set(" #T ", index)", static_cast<bool (IParameter::*)(P, int)>(&IParameter::Set)),         \
  Listed("Set(" #T ")", static_cast<bool (IParameter::*)(P)>(&IParameter::Set)),
// Reading has no array form, so each type gives 2 entries, 26 in all. The value comes back through
// T&, which leaves P unused; it is there because the type list passes two arguments.
#define LISTED_GET(T, P)                                                                      \
  Listed("Get(" #T ", index)", static_cast<bool (IParameter::*)(T&, int)>(&IParameter::Get)), \
  Listed("Get(" #T ")", static_cast<bool (IParameter::*)(T&)>(&IParameter::Get)),

// Every operation of a parameter, the added ones last.
std::vector<ListedOperation> ParameterOrder() {
  using Text = bool (IParameter::*)(std::string&, int) const;
  using TextFirst = bool (IParameter::*)(std::string&) const;
  // The position in this list is the expected order, so moving a line changes what the tests
  // demand. There are 23 entries up to GetAsString(), 4 for setting text and shaders, 39 from
  // LISTED_SET, 3 for getting text and shaders, 26 from LISTED_GET and the last 2, which makes 97.
  // Text and TextFirst choose between the two constant GetAsString functions, whose address would
  // otherwise be ambiguous.
  return {
      Destructor(),
      Listed("AddListenerChangeValue", &IParameter::AddListenerChangeValue),
      Listed("RemoveListenerChangeValue", &IParameter::RemoveListenerChangeValue),
      Listed("AddListenerChangeStructure", &IParameter::AddListenerChangeStructure),
      Listed("RemoveListenerChangeStructure", &IParameter::RemoveListenerChangeStructure),
      Listed("CreateReference", &IParameter::CreateReference),
      Listed("DestroyReference", &IParameter::DestroyReference),
      Listed("CollectConstructor", &IParameter::CollectConstructor),
      Listed("CollectShader", &IParameter::CollectShader),
      Listed("VisitTransformations", &IParameter::VisitTransformations),
      Listed("IsComplete", &IParameter::IsComplete),
      Listed("GetClass", &IParameter::GetClass),
      Listed("GetTypeSpecifier", &IParameter::GetTypeSpecifier),
      Listed("GetType", &IParameter::GetType),
      Listed("GetName", &IParameter::GetName),
      Listed("IsArray", &IParameter::IsArray),
      Listed("GetLength", &IParameter::GetLength),
      Listed("SetLength", &IParameter::SetLength),
      Listed("IsResizable", &IParameter::IsResizable),
      Listed("IsDefault(index)", static_cast<bool (IParameter::*)(int) const>(&IParameter::IsDefault)),
      Listed("IsDefault()", static_cast<bool (IParameter::*)() const>(&IParameter::IsDefault)),
      Listed("GetAsString(index)", static_cast<Text>(&IParameter::GetAsString)),
      Listed("GetAsString()", static_cast<TextFirst>(&IParameter::GetAsString)),
      Listed("Set(text)", static_cast<bool (IParameter::*)(const std::string&)>(&IParameter::Set)),
      Listed("Set(IShader**, count)", static_cast<bool (IParameter::*)(IShader**, int)>(&IParameter::Set)),
      Listed("Set(IShader*, index)", static_cast<bool (IParameter::*)(IShader*, int)>(&IParameter::Set)),
      Listed("Set(IShader*)", static_cast<bool (IParameter::*)(IShader*)>(&IParameter::Set)),
      PUBLISHED_VALUE_TYPES(LISTED_SET)
      Listed("Get(text)", static_cast<bool (IParameter::*)(std::string&)>(&IParameter::Get)),
      Listed("Get(IShader*, index)", static_cast<bool (IParameter::*)(IShader*&, int)>(&IParameter::Get)),
      Listed("Get(IShader*)", static_cast<bool (IParameter::*)(IShader*&)>(&IParameter::Get)),
      PUBLISHED_VALUE_TYPES(LISTED_GET)
      Listed("AddCodeKey", &IParameter::AddCodeKey),
      Listed("CheckCall", &IParameter::CheckCall),
  };
}

// The check yields the operations that are out of place, not a plain yes or no, so a failure
// prints what it found.
TEST(InterfaceSlotTests, ParameterKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations(ParameterOrder()), IsEmpty());
}

// A cell wrapper keeps a parameter's slots (it forwards them) and declares
// its two operations after all of them, the added ones included.
TEST(InterfaceSlotTests, ArrayCellWrapperKeepsItsPublishedOrder) {
  // Builds on the same list as the test above, so the wrapper's own two operations are expected as
  // entries 98 and 99. An operation added to the parameter interface is entered once, in
  // ParameterOrder, and the places expected here move along with it.
  EXPECT_THAT(MisplacedOperations(FollowedBy(ParameterOrder(),
                                             {
                                                 Listed("SetSubIndex", &IParameterWrapper_ArrayCell::SetSubIndex),
                                                 Listed("GetSubIndex", &IParameterWrapper_ArrayCell::GetSubIndex),
                                             })),
              IsEmpty());
}

// A place belongs to one interface and not to a name: VisitTransformations is the second entry
// here, the third for access, the eighth for a member and the tenth for a parameter.
TEST(InterfaceSlotTests, TransformationsKeepTheirPublishedOrder) {
  // The commas of the braced list do not split the macro's arguments, because the list lies inside
  // the parentheses of the inner call. Written directly as a macro argument, the braces alone
  // would not protect them.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("VisitTransformations", &ITransformations::VisitTransformations),
              }),
              IsEmpty());
}

TEST(InterfaceSlotTests, AccessKeepsItsPublishedOrder) {
  // None of these names is cast, since taking the address of a function that is not overloaded is
  // unambiguous. Should one of them gain an overload, its line would need a cast like those in
  // LISTED_SET.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("CollectDeclaration", &IAccess::CollectDeclaration),
                  Listed("VisitTransformations", &IAccess::VisitTransformations),
                  Listed("AddCodeKey", &IAccess::AddCodeKey),
              }),
              IsEmpty());
}

TEST(InterfaceSlotTests, MemberKeepsItsPublishedOrder) {
  // Resembles the parameter's list but cannot share it. A member has one pair of listeners, for
  // its length, where a parameter has two pairs, so CreateReference is the fourth entry here and
  // the sixth there. The list ends with AddCodeKey, which the next test uses as its anchor.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerChangeLength", &IMember::AddListenerChangeLength),
                  Listed("RemoveListenerChangeLength", &IMember::RemoveListenerChangeLength),
                  Listed("CreateReference", &IMember::CreateReference),
                  Listed("DestroyReference", &IMember::DestroyReference),
                  Listed("CollectConstructor", &IMember::CollectConstructor),
                  Listed("CollectShader", &IMember::CollectShader),
                  Listed("VisitTransformations", &IMember::VisitTransformations),
                  Listed("GetType", &IMember::GetType),
                  Listed("GetName", &IMember::GetName),
                  Listed("IsArray", &IMember::IsArray),
                  Listed("GetLength", &IMember::GetLength),
                  Listed("SetLength", &IMember::SetLength),
                  Listed("IsResizable", &IMember::IsResizable),
                  Listed("AddCodeKey", &IMember::AddCodeKey),
              }),
              IsEmpty());
}

// A class that appends operations of its own puts them after every
// operation of its interface, the added ones included.
TEST(InterfaceSlotTests, ClassesAppendTheirOperationsAfterTheirInterfaces) {
  // Holds the slot found for an operation next to the slot computed from the last operation of its
  // interface.
  struct Case {
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
  };
  // The expected slots are counted from CheckCall and from AddCodeKey, the last entries of the two
  // interface lists. ParameterValue puts GetNameMangled first, at plus 1, while
  // ParameterValueArray has its two length listeners before it and so reaches it at plus 3. If an
  // operation is appended to either interface, these anchors have to name the new last one, or the
  // sums come out one too low.
  const Case cases[] = {
      {"ParameterValue::GetNameMangled", VirtualSlot(&ParameterValue::GetNameMangled),
       VirtualSlot(&IParameter::CheckCall) + 1},
      {"ParameterValue::Apply", VirtualSlot(&ParameterValue::Apply), VirtualSlot(&IParameter::CheckCall) + 2},
      {"ParameterValueArray::AddListenerChangeLength", VirtualSlot(&ParameterValueArray::AddListenerChangeLength),
       VirtualSlot(&IParameter::CheckCall) + 1},
      {"ParameterValueArray::RemoveListenerChangeLength",
       VirtualSlot(&ParameterValueArray::RemoveListenerChangeLength), VirtualSlot(&IParameter::CheckCall) + 2},
      {"ParameterValueArray::GetNameMangled", VirtualSlot(&ParameterValueArray::GetNameMangled),
       VirtualSlot(&IParameter::CheckCall) + 3},
      {"MemberValueArraySeparate::GetTypeSpecifier", VirtualSlot(&MemberValueArraySeparate::GetTypeSpecifier),
       VirtualSlot(&IMember::AddCodeKey) + 1},
  };
  // The name is printed because two slot numbers alone would not tell which operation moved. A
  // mismatch does not end the loop, so the remaining cases are still compared.
  for (const Case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

// Takes P to fit the type list but does not use it: a local parameter takes even a float or a bool
// as const T&. Casting to the by-value form of LISTED_SET would name a function that the interface
// does not declare.
#define LOCAL_SET(T, P)                                                                                        \
  Listed("Set(" #T "*, count)", static_cast<bool (ILocalParameter::*)(const T*, int)>(&ILocalParameter::Set)), \
  Listed("Set(" #T ", index)", static_cast<bool (ILocalParameter::*)(const T&, int)>(&ILocalParameter::Set)),  \
  Listed("Set(" #T ")", static_cast<bool (ILocalParameter::*)(const T&)>(&ILocalParameter::Set)),
// Has the same two forms as LISTED_GET, but the class is part of a member function's type, so the
// casts have to name ILocalParameter.
#define LOCAL_GET(T, P)                                                                                  \
  Listed("Get(" #T ", index)", static_cast<bool (ILocalParameter::*)(T&, int)>(&ILocalParameter::Get)), \
  Listed("Get(" #T ")", static_cast<bool (ILocalParameter::*)(T&)>(&ILocalParameter::Get)),

// Every value of a local parameter is passed by constant reference.
TEST(InterfaceSlotTests, LocalParameterKeepsItsPublishedOrder) {
  // Five entries come before the values: the destructor, the pair of delete listeners and two
  // getters. Then follow 4 entries for setting text and shaders, 39 from LOCAL_SET, 3 for getting
  // text and shaders and 26 from LOCAL_GET, 77 in all. The list may end with a macro because a
  // braced list allows a comma after its last element.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("AddListenerDelete", &ILocalParameter::AddListenerDelete),
          Listed("RemoveListenerDelete", &ILocalParameter::RemoveListenerDelete),
          Listed("GetReferenceParameter", &ILocalParameter::GetReferenceParameter),
          Listed("GetQVPrimitive", &ILocalParameter::GetQVPrimitive),
          Listed("Set(text)", static_cast<bool (ILocalParameter::*)(const std::string&)>(&ILocalParameter::Set)),
          Listed("Set(IShader**, count)",
                 static_cast<bool (ILocalParameter::*)(IShader**, int)>(&ILocalParameter::Set)),
          Listed("Set(IShader*, index)", static_cast<bool (ILocalParameter::*)(IShader*, int)>(&ILocalParameter::Set)),
          Listed("Set(IShader*)", static_cast<bool (ILocalParameter::*)(IShader*)>(&ILocalParameter::Set)),
          PUBLISHED_VALUE_TYPES(LOCAL_SET)
          Listed("Get(text)", static_cast<bool (ILocalParameter::*)(std::string&)>(&ILocalParameter::Get)),
          Listed("Get(IShader*, index)", static_cast<bool (ILocalParameter::*)(IShader*&, int)>(&ILocalParameter::Get)),
          Listed("Get(IShader*)", static_cast<bool (ILocalParameter::*)(IShader*&)>(&ILocalParameter::Get)),
          PUBLISHED_VALUE_TYPES(LOCAL_GET)
      }),
      IsEmpty());
}

// A storage has no form without an index, so each type gives 2 entries here instead of 3, which
// makes 26. Single values are passed by constant reference, so P is unused again.
#define STORAGE_SET(T, P)                                                                              \
  Listed("Set(" #T "*, count)", static_cast<bool (IStorage::*)(const T*, int)>(&IStorage::Set)),       \
  Listed("Set(" #T ", index)", static_cast<bool (IStorage::*)(const T&, int)>(&IStorage::Set)),
// One entry for each type, 13 in all, as reading requires an index too.
#define STORAGE_GET(T, P) Listed("Get(" #T ", index)", static_cast<bool (IStorage::*)(T&, int)>(&IStorage::Get)),

TEST(InterfaceSlotTests, StorageKeepsItsPublishedOrder) {
  // SetLength comes before GetLength here, the reverse of the parameter, member and value lists;
  // lining them up would break the expected order. Nine entries precede the shader setters. With 2
  // of those, 26 value setters, 1 shader getter and 13 value getters the list has 51 entries.
  // Unlike the parameter's, it has no entries for text.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("SetLength", &IStorage::SetLength),
                  Listed("GetLength", &IStorage::GetLength),
                  Listed("Apply", &IStorage::Apply),
                  Listed("AddListenerChangeValue", &IStorage::AddListenerChangeValue),
                  Listed("RemoveListenerChangeValue", &IStorage::RemoveListenerChangeValue),
                  Listed("AddListenerChangeLength", &IStorage::AddListenerChangeLength),
                  Listed("RemoveListenerChangeLength", &IStorage::RemoveListenerChangeLength),
                  Listed("GetValue", &IStorage::GetValue),
                  Listed("Set(IShader**, count)", static_cast<bool (IStorage::*)(IShader**, int)>(&IStorage::Set)),
                  Listed("Set(IShader*, index)", static_cast<bool (IStorage::*)(IShader*, int)>(&IStorage::Set)),
                  PUBLISHED_VALUE_TYPES(STORAGE_SET)
                  Listed("Get(IShader*, index)", static_cast<bool (IStorage::*)(IShader*&, int)>(&IStorage::Get)),
                  PUBLISHED_VALUE_TYPES(STORAGE_GET)
              }),
              IsEmpty());
}

// A value buffer adds its buffer after the operations of a value.
TEST(InterfaceSlotTests, ValueAndValueBufferKeepTheirPublishedOrder) {
  using Text = bool (IValue::*)(std::string&, int) const;
  using TextFirst = bool (IValue::*)(std::string&) const;
  // Kept in a variable because it serves twice, alone and as the start of the buffer's list. The
  // two GetValueAsString functions differ in the index argument, and the aliases above select
  // them.
  const std::vector<ListedOperation> value = {
      Destructor(),
      Listed("GetTypeSpecifier", &IValue::GetTypeSpecifier),
      Listed("GetTypeName", &IValue::GetTypeName),
      Listed("GetLength", &IValue::GetLength),
      Listed("SetLength", &IValue::SetLength),
      Listed("IsResizable", &IValue::IsResizable),
      Listed("GetValueAsString(index)", static_cast<Text>(&IValue::GetValueAsString)),
      Listed("GetValueAsString()", static_cast<TextFirst>(&IValue::GetValueAsString)),
  };
  // Checked alone first: if this passes and the check below fails, the cause lies with the entry
  // added for the buffer.
  EXPECT_THAT(MisplacedOperations(value), IsEmpty());
  std::vector<ListedOperation> buffer = value;
  // The eight entries of a value stay in front, so GetBuffer is expected as the ninth. A new
  // operation of IValue belongs in the list above, which moves this one back by a place.
  buffer.push_back(Listed("GetBuffer", &IValueBuffer::GetBuffer));
  EXPECT_THAT(MisplacedOperations(buffer), IsEmpty());
}

TEST(InterfaceSlotTests, ReferenceParameterKeepsItsPublishedOrder) {
  // The first five entries, the destructor and the two pairs of listeners, agree with those of a
  // parameter. From the sixth on the orders part: IsComplete stands here, CreateReference there.
  // AcquireLocal and ReleaseLocal are neighbours, followed by the two getters that lead back to
  // the parameter and the graph.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerChangeValue", &IReferenceParameter::AddListenerChangeValue),
                  Listed("RemoveListenerChangeValue", &IReferenceParameter::RemoveListenerChangeValue),
                  Listed("AddListenerChangeStructure", &IReferenceParameter::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IReferenceParameter::RemoveListenerChangeStructure),
                  Listed("IsComplete", &IReferenceParameter::IsComplete),
                  Listed("Apply", &IReferenceParameter::Apply),
                  Listed("AcquireLocal", &IReferenceParameter::AcquireLocal),
                  Listed("ReleaseLocal", &IReferenceParameter::ReleaseLocal),
                  Listed("GetParameter", &IReferenceParameter::GetParameter),
                  Listed("GetGraph", &IReferenceParameter::GetGraph),
              }),
              IsEmpty());
}

// The description of a parameter and of a member in a class have the same
// operations in the same order.
TEST(InterfaceSlotTests, PrototypeParameterAndMemberKeepTheirPublishedOrder) {
  // Seven entries, the same as in the second list but for the fifth, which is CreateParameter here
  // and CreateMember there.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &IPrototypeParameter::GetType),
                  Listed("GetName", &IPrototypeParameter::GetName),
                  Listed("GetNameMangled", &IPrototypeParameter::GetNameMangled),
                  Listed("CreateParameter", &IPrototypeParameter::CreateParameter),
                  Listed("CreateReference", &IPrototypeParameter::CreateReference),
                  Listed("DestroyReference", &IPrototypeParameter::DestroyReference),
              }),
              IsEmpty());
  // Written out again although the names nearly all agree, because the pointers must come from
  // IPrototypeMember: the slots of one interface say nothing about those of the other. A change to
  // the shared order has to be made in both lists.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &IPrototypeMember::GetType),
                  Listed("GetName", &IPrototypeMember::GetName),
                  Listed("GetNameMangled", &IPrototypeMember::GetNameMangled),
                  Listed("CreateMember", &IPrototypeMember::CreateMember),
                  Listed("CreateReference", &IPrototypeMember::CreateReference),
                  Listed("DestroyReference", &IPrototypeMember::DestroyReference),
              }),
              IsEmpty());
}

// Shorter than the reference of a parameter: there is one pair of listeners, for the length, and
// no local to acquire or release.
TEST(InterfaceSlotTests, ReferenceMemberKeepsItsPublishedOrder) {
  // Apply is therefore followed directly by GetMember, and GetGraph closes the list as the seventh
  // entry, where the reference of a parameter has it as the eleventh.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("AddListenerChangeLength", &IReferenceMember::AddListenerChangeLength),
                  Listed("RemoveListenerChangeLength", &IReferenceMember::RemoveListenerChangeLength),
                  Listed("IsComplete", &IReferenceMember::IsComplete),
                  Listed("Apply", &IReferenceMember::Apply),
                  Listed("GetMember", &IReferenceMember::GetMember),
                  Listed("GetGraph", &IReferenceMember::GetGraph),
              }),
              IsEmpty());
}

}  // namespace
