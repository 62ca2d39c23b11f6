// The shader and class interfaces keep the slots of their published order,
// so that a client built against those headers calls the function it
// names; operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IPrototypeShader.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/IShaderWrapper.h>
#include <Orvex/Effects/PrototypeShader.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// Pins the virtual call table of the shader and class interfaces to hand-written lists of
// operations. Two tests hand such a list to MisplacedOperations and expect nothing back; two more
// compare numbers from VirtualSlot to see that derived types append their operations. Both lists
// start with the destructor and end with AddCodeKey, which is also the base for the slot sums of
// the later tests, so a change at the end of an interface touches both kinds of test. SetParameter
// is overloaded, so its entries come from macros that cast to one exact signature and build the
// label from the same argument types.
#define SHADER_SET(...)                                                                               \
  Listed("SetParameter(" #__VA_ARGS__ ")",                                                            \
         static_cast<bool (IShader::*)(Result*, const std::string&, __VA_ARGS__)>(&IShader::SetParameter))

// The order of the entries is what is being tested, so they must not be sorted or regrouped for
// looks. GetParameter stands before VisitParameters here but after it in the class list below, so
// neither list can serve as a pattern for the other. A new shader operation belongs after
// AddCodeKey.
TEST(InterfaceSlotTests, ShaderKeepsItsPublishedOrder) {
  // The SetParameter entries come in three runs: 14 arrays with a count, 10 single values with an
  // index, and 11 single values without one, 35 in all. The runs are not parallel: a texture can
  // be set as an array or alone, but the indexed run has no entry for it. The expected result is
  // an empty list, so a failure prints the operations that were out of place.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("AddListenerDelete", &IShader::AddListenerDelete),
          Listed("RemoveListenerDelete", &IShader::RemoveListenerDelete),
          Listed("CollectShader", &IShader::CollectShader),
          Listed("CollectDeclarationMethod", &IShader::CollectDeclarationMethod),
          Listed("GetInterfaceName", &IShader::GetInterfaceName),
          Listed("GetClassName", &IShader::GetClassName),
          Listed("GetKeyString", &IShader::GetKeyString),
          Listed("HasMethod", &IShader::HasMethod),
          Listed("GetMethodMangled", &IShader::GetMethodMangled),
          Listed("HasConstructor", &IShader::HasConstructor),
          Listed("GetConstructor", &IShader::GetConstructor),
          Listed("AddListenerChangeStructure", &IShader::AddListenerChangeStructure),
          Listed("RemoveListenerChangeStructure", &IShader::RemoveListenerChangeStructure),
          Listed("GetPrototype", &IShader::GetPrototype),
          Listed("GetMgrEffects", &IShader::GetMgrEffects),
          Listed("AddListenerCreateGraphRay", &IShader::AddListenerCreateGraphRay),
          Listed("RemoveListenerCreateGraphRay", &IShader::RemoveListenerCreateGraphRay),
          Listed("CreateGraphRay", &IShader::CreateGraphRay),
          Listed("GetGraphRay", &IShader::GetGraphRay),
          Listed("DestroyGraphRay", &IShader::DestroyGraphRay),
          Listed("AddListenerCreateGraphFrame", &IShader::AddListenerCreateGraphFrame),
          Listed("RemoveListenerCreateGraphFrame", &IShader::RemoveListenerCreateGraphFrame),
          Listed("CreateGraphFrame", &IShader::CreateGraphFrame),
          Listed("GetGraphFrame", &IShader::GetGraphFrame),
          Listed("DestroyGraphFrame", &IShader::DestroyGraphFrame),
          Listed("AddListenerCreateGraphPrefixRay", &IShader::AddListenerCreateGraphPrefixRay),
          Listed("RemoveListenerCreateGraphPrefixRay", &IShader::RemoveListenerCreateGraphPrefixRay),
          Listed("CreateGraphPrefixRay", &IShader::CreateGraphPrefixRay),
          Listed("GetGraphPrefixRay", &IShader::GetGraphPrefixRay),
          Listed("DestroyGraphPrefixRay", &IShader::DestroyGraphPrefixRay),
          Listed("AcquireReference", &IShader::AcquireReference),
          Listed("GetReference", &IShader::GetReference),
          Listed("ReleaseReference", &IShader::ReleaseReference),
          Listed("GetParameter", &IShader::GetParameter),
          Listed("VisitParameters", &IShader::VisitParameters),
          Listed("GetMember", &IShader::GetMember),
          Listed("VisitMembers", &IShader::VisitMembers),
          Listed("GetCoord", &IShader::GetCoord),
          Listed("VisitCoords", &IShader::VisitCoords),
          Listed("SetCoord", &IShader::SetCoord),
          Listed("VisitMethodPrototypes", &IShader::VisitMethodPrototypes),
          Listed("IsComplete", &IShader::IsComplete),
          Listed("SetName", &IShader::SetName),
          Listed("GetName", &IShader::GetName),
          SHADER_SET(const QVtexture*, int), SHADER_SET(IShader**, int), SHADER_SET(const QVprimitive*, int),
          SHADER_SET(const Matrix44f*, int), SHADER_SET(const Matrix33f*, int), SHADER_SET(const Vector4f*, int),
          SHADER_SET(const Vector3f*, int), SHADER_SET(const Vector2f*, int), SHADER_SET(const float*, int),
          SHADER_SET(const Vector4i*, int), SHADER_SET(const Vector3i*, int), SHADER_SET(const Vector2i*, int),
          SHADER_SET(const int*, int), SHADER_SET(const bool*, int),
          SHADER_SET(IShader*, int), SHADER_SET(IQVPrimitive*, int), SHADER_SET(const Matrix44f&, int),
          SHADER_SET(const Matrix33f&, int), SHADER_SET(const Vector4f&, int), SHADER_SET(const Vector3f&, int),
          SHADER_SET(const Vector2f&, int), SHADER_SET(float, int), SHADER_SET(int, int), SHADER_SET(bool, int),
          SHADER_SET(QVtexture), SHADER_SET(IShader*), SHADER_SET(IQVPrimitive*), SHADER_SET(const Matrix44f&),
          SHADER_SET(const Matrix33f&), SHADER_SET(const Vector4f&), SHADER_SET(const Vector3f&),
          SHADER_SET(const Vector2f&), SHADER_SET(float), SHADER_SET(int), SHADER_SET(bool),
          Listed("GetShaderType", &IShader::GetShaderType),
          Listed("AddCodeKey", &IShader::AddCodeKey),
      }),
      IsEmpty());
}

// The class overloads take no Result, so the name is the first argument in this cast. The macro is
// variadic because one entry may hold two argument types: CLASS_SET(float, int) gives the label
// "SetParameter(float, int)" and the matching member pointer. The cast needs the exact types, so a
// signature that has changed stops the build instead of picking a near overload.
#define CLASS_SET(...)          \
  Listed("SetParameter(" #__VA_ARGS__ ")", \
         static_cast<bool (IPrototypeShader::*)(const std::string&, __VA_ARGS__)>(&IPrototypeShader::SetParameter))

// Classes keep a list of their own because their operations differ from those of shaders, with
// VisitOutputs and the static constructor calls among them. The order rule is the same: existing
// entries stay where they are and additions go to the end.
TEST(InterfaceSlotTests, ClassKeepsItsPublishedOrder) {
  // Some argument types differ from the shader list and have to stay so: shader arrays are
  // IShader* const* here and IShader** there, and primitives are passed as QVprimitive instead of
  // IQVPrimitive*. The indexed run ends at int; the indexed bool overload is absent here because
  // PrototypeShader adds it, as the next test checks.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("AddListenerDelete", &IPrototypeShader::AddListenerDelete),
          Listed("RemoveListenerDelete", &IPrototypeShader::RemoveListenerDelete),
          Listed("GetClassName", &IPrototypeShader::GetClassName),
          Listed("GetMgrEffects", &IPrototypeShader::GetMgrEffects),
          Listed("GetDefinition", &IPrototypeShader::GetDefinition),
          Listed("AcquireReference", &IPrototypeShader::AcquireReference),
          Listed("ReleaseReference", &IPrototypeShader::ReleaseReference),
          Listed("VisitParameters", &IPrototypeShader::VisitParameters),
          Listed("GetParameter", &IPrototypeShader::GetParameter),
          Listed("VisitMembers", &IPrototypeShader::VisitMembers),
          Listed("GetMember", &IPrototypeShader::GetMember),
          Listed("VisitCoords", &IPrototypeShader::VisitCoords),
          Listed("VisitOutputs", &IPrototypeShader::VisitOutputs),
          Listed("HasConstructorStatic", &IPrototypeShader::HasConstructorStatic),
          Listed("GetConstructorStatic", &IPrototypeShader::GetConstructorStatic),
          Listed("ReplaceStatic", &IPrototypeShader::ReplaceStatic),
          Listed("IsComplete", &IPrototypeShader::IsComplete),
          CLASS_SET(const QVtexture*, int), CLASS_SET(IShader* const*, int), CLASS_SET(const QVprimitive*, int),
          CLASS_SET(const Matrix44f*, int), CLASS_SET(const Matrix33f*, int), CLASS_SET(const Vector4f*, int),
          CLASS_SET(const Vector3f*, int), CLASS_SET(const Vector2f*, int), CLASS_SET(const float*, int),
          CLASS_SET(const Vector4i*, int), CLASS_SET(const Vector3i*, int), CLASS_SET(const Vector2i*, int),
          CLASS_SET(const int*, int), CLASS_SET(const bool*, int),
          CLASS_SET(IShader*, int), CLASS_SET(QVtexture, int), CLASS_SET(QVprimitive, int),
          CLASS_SET(const Matrix44f&, int), CLASS_SET(const Matrix33f&, int), CLASS_SET(const Vector4f&, int),
          CLASS_SET(const Vector3f&, int), CLASS_SET(const Vector2f&, int), CLASS_SET(float, int),
          CLASS_SET(int, int),
          CLASS_SET(IShader*), CLASS_SET(QVtexture), CLASS_SET(QVprimitive), CLASS_SET(const Matrix44f&),
          CLASS_SET(const Matrix33f&), CLASS_SET(const Vector4f&), CLASS_SET(const Vector3f&),
          CLASS_SET(const Vector2f&), CLASS_SET(float), CLASS_SET(int), CLASS_SET(bool),
          Listed("AddCodeKey", &IPrototypeShader::AddCodeKey),
      }),
      IsEmpty());
}

// A wrapper shader adds its two operations after every operation of a shader.
// A class's prototype adds its two operations after every operation of a
// class, the added one included.
TEST(InterfaceSlotTests, PrototypeAddsItsOperationsAfterTheClasses) {
  // AddCodeKey is taken as the last operation of the class interface. If another one is added
  // behind it, this line must name the new one, or the sums below come out too small.
  const std::ptrdiff_t last = VirtualSlot(&IPrototypeShader::AddCodeKey);
  // The sums are relative, so they hold for a table of any length: with AddCodeKey in slot 60, the
  // two additions must be in 61 and 62.
  EXPECT_EQ(VirtualSlot(&PrototypeShader::GetInterfaceName), last + 1);
  // The cast picks the indexed bool overload out of the SetParameter family; without it the
  // member's address would be ambiguous.
  EXPECT_EQ(VirtualSlot(static_cast<bool (PrototypeShader::*)(const std::string&, bool, int)>(
                &PrototypeShader::SetParameter)),
            last + 2);
}

// Callers that know a wrapper just as an IShader use the shader's slots, so the wrapper's own
// operations may not push in between them.
TEST(InterfaceSlotTests, ShaderWrapperAddsItsOperationsAfterTheShaders) {
  // The base is the last entry of the shader list above, and it has to move along when that list
  // grows.
  const std::ptrdiff_t last = VirtualSlot(&IShader::AddCodeKey);
  EXPECT_EQ(VirtualSlot(&IShaderWrapper::GetWrappedShader), last + 1);
  // The order of the two additions is fixed as well: swapping their declarations would fail both
  // checks.
  EXPECT_EQ(VirtualSlot(&IShaderWrapper::_OnDeleteWrappedShader), last + 2);
}

}  // namespace
