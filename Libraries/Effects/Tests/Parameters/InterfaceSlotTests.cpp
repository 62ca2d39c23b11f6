// The parameter, access and member interfaces keep the slots of their
// published order, so that a client built against those headers calls the
// function it names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IAccess.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IParameter.h>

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

#define LISTED_SET(T, P)                                                                             \
  Listed("Set(" #T "*, count)", static_cast<bool (IParameter::*)(const T*, int)>(&IParameter::Set)), \
  Listed("Set(" #T ", index)", static_cast<bool (IParameter::*)(P, int)>(&IParameter::Set)),         \
  Listed("Set(" #T ")", static_cast<bool (IParameter::*)(P)>(&IParameter::Set)),
#define LISTED_GET(T, P)                                                                      \
  Listed("Get(" #T ", index)", static_cast<bool (IParameter::*)(T&, int)>(&IParameter::Get)), \
  Listed("Get(" #T ")", static_cast<bool (IParameter::*)(T&)>(&IParameter::Get)),

TEST(InterfaceSlotTests, ParameterKeepsItsPublishedOrder) {
  using Text = bool (IParameter::*)(std::string&, int) const;
  using TextFirst = bool (IParameter::*)(std::string&) const;
  EXPECT_THAT(
      MisplacedOperations({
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
      }),
      IsEmpty());
}

TEST(InterfaceSlotTests, AccessKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("CollectDeclaration", &IAccess::CollectDeclaration),
                  Listed("VisitTransformations", &IAccess::VisitTransformations),
                  Listed("AddCodeKey", &IAccess::AddCodeKey),
              }),
              IsEmpty());
}

TEST(InterfaceSlotTests, MemberKeepsItsPublishedOrder) {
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

}  // namespace
