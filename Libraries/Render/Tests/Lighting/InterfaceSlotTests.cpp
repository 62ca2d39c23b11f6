// The photometric data, its translator and the photometric shader wrapper
// keep the slots of their published order, so that a client built against
// those headers calls the function it names.

#include <Orvex/Render/AssetDataIES.h>
#include <Orvex/Render/AssetTranslatorIES.h>
#include <Orvex/Render/IESShaderWrapper.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

// A call through an interface pointer uses a slot number fixed when the client was compiled, so
// position matters here and not just presence. The three IAssetData functions come before those of
// IAssetDataIES because a derived interface continues the table of its base. A function added to
// IAssetData would therefore shift the whole photometric part.
TEST(InterfaceSlotTests, PhotometricDataKeepsItsPublishedOrder) {
  // The list is the expected order itself. The helper hands back the entries that are out of
  // place, so a failure names the functions that moved.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSize", &IAssetData::GetSize),
                  Listed("GetData", &IAssetData::GetData),
                  Listed("Release", &IAssetData::Release),
                  Listed("GetPhotometricType", &IAssetDataIES::GetPhotometricType),
                  Listed("GetSymmetryHorz", &IAssetDataIES::GetSymmetryHorz),
                  Listed("GetPeakIntensity", &IAssetDataIES::GetPeakIntensity),
                  Listed("GetTotalLumens", &IAssetDataIES::GetTotalLumens),
                  Listed("GetNumAnglesVert", &IAssetDataIES::GetNumAnglesVert),
                  Listed("GetNumAnglesHorz", &IAssetDataIES::GetNumAnglesHorz),
                  Listed("GetAnglesVert", &IAssetDataIES::GetAnglesVert),
                  Listed("GetAnglesHorz", &IAssetDataIES::GetAnglesHorz),
                  Listed("GetIntensities", &IAssetDataIES::GetIntensities),
              }),
              IsEmpty());
}

// Translate is listed through the base interface that declares it and so precedes DeleteThis. The
// setters form one block and the getters follow in the same order. Two neighbours with the same
// signature could swap places and still compile, and a client would then silently set the wrong
// option, which is what this list guards against.
TEST(InterfaceSlotTests, PhotometricTranslatorKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Translate", &IAssetDataTranslator::Translate),
                  Listed("DeleteThis", &IAssetTranslatorIES::DeleteThis),
                  Listed("SetReserved", &IAssetTranslatorIES::SetReserved),
                  Listed("SetParseKeywords", &IAssetTranslatorIES::SetParseKeywords),
                  Listed("SetIgnoreTilt", &IAssetTranslatorIES::SetIgnoreTilt),
                  Listed("SetFixAngles", &IAssetTranslatorIES::SetFixAngles),
                  Listed("SetDumpToConsole", &IAssetTranslatorIES::SetDumpToConsole),
                  Listed("SetNormalize", &IAssetTranslatorIES::SetNormalize),
                  Listed("GetReserved", &IAssetTranslatorIES::GetReserved),
                  Listed("GetParseKeywords", &IAssetTranslatorIES::GetParseKeywords),
                  Listed("GetIgnoreTilt", &IAssetTranslatorIES::GetIgnoreTilt),
                  Listed("GetFixAngles", &IAssetTranslatorIES::GetFixAngles),
                  Listed("GetDumpToConsole", &IAssetTranslatorIES::GetDumpToConsole),
                  Listed("GetNormalize", &IAssetTranslatorIES::GetNormalize),
                  Listed("GetStatus", &IAssetTranslatorIES::GetStatus),
                  Listed("GetDescription", &IAssetTranslatorIES::GetDescription),
                  Listed("GetHeaderInfo", &IAssetTranslatorIES::GetHeaderInfo),
                  Listed("GetMessages", &IAssetTranslatorIES::GetMessages),
              }),
              IsEmpty());
}

// DeleteThis comes first after the destructor, ahead of Init. A new function belongs after
// GetShader: put anywhere earlier, it would move the ones behind it.
TEST(InterfaceSlotTests, PhotometricShaderKeepsItsPublishedOrder) {
  // The member pointers are resolved at compile time, so removing a listed function breaks the
  // build, while moving one fails the test.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("DeleteThis", &IIESShaderWrapper::DeleteThis),
                  Listed("Init", &IIESShaderWrapper::Init),
                  Listed("SetData", &IIESShaderWrapper::SetData),
                  Listed("Shutdown", &IIESShaderWrapper::Shutdown),
                  Listed("GetShader", &IIESShaderWrapper::GetShader),
              }),
              IsEmpty());
}

}  // namespace
