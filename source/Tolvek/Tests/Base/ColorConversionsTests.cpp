// Render-kit colours to floats and bytes, with the active document's
// linear-workflow gamma when asked for.

#include <gtest/gtest.h>

#include <cmath>

#include <ulvane/MpxVariant.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Base/TolvekColorConversions.h"
#include "HostObjects.h"
#include "TrackerEnvironment.h"

namespace {

using ColorConversionsTest = HostDocumentTest;

// The colour is raised only where the workflow is on and the caller asks for it, so the second and
// third rows switch off one condition each and expect the input unchanged. The last row repeats
// the raised case with a gamma below 1.
TEST_F(ColorConversionsTest, GammaOnlyWhenAskedAndTheWorkflowIsOn) {
  const CUlMpxColor given(0.5f, 0.25f, 1.0f, 0.75f);
  const struct {
    bool workflowOn;
    float gamma;
    bool apply;
    bool raised;
  } cases[] = {{true, 2.2f, true, true}, {true, 2.2f, false, false}, {false, 2.2f, true, false}, {true, 0.5f, true, true}};
  for (const auto& c : cases) {
    doc->SetLinearWorkflow(c.workflowOn, c.gamma);
    CUlMpxColor expected = given;
    // The host's own gamma gives the expected colour, which is why the channels can be compared
    // exactly.
    if (c.raised) expected.ApplyLinearWorkflowGamma(c.gamma);
    const std::string name = std::to_string(c.workflowOn) + " " + std::to_string(c.gamma) + " " + std::to_string(c.apply);

    CUlMpxColor colour = given;
    float four[4];
    TolvekColorToColor4f(c.apply, colour, four);
    EXPECT_EQ(colour, expected) << name;  // changed in place
    EXPECT_EQ(four[0], expected.FRed()) << name;
    EXPECT_EQ(four[1], expected.FGreen()) << name;
    EXPECT_EQ(four[2], expected.FBlue()) << name;
    EXPECT_EQ(four[3], 0.75f) << name;  // alpha keeps its value

    // Every conversion starts from a fresh copy: the call before it may have raised the colour in
    // place, and a second call would apply the gamma twice.
    colour = given;
    float three[3];
    TolvekColorToColor3f(c.apply, colour, three);
    EXPECT_EQ(three[1], expected.FGreen()) << name;

    colour = given;
    uint8_t bytes[4];
    TolvekColorToBytes(c.apply, colour, bytes);
    EXPECT_EQ(bytes[0], expected.IRed()) << name;
    EXPECT_EQ(bytes[1], expected.IGreen()) << name;
    // Blue is 1.0, which stays 1.0 under any gamma, so its byte is 255 in all four rows.
    EXPECT_EQ(bytes[2], 255) << name;
    EXPECT_EQ(bytes[3], given.IAlpha()) << name;

    float fromVariant[4];
    // The variant forms return the array they were given, so this compares addresses.
    EXPECT_EQ(TolvekVariantToColor4f(fromVariant, c.apply, CUlMpxVariant(given)), fromVariant);
    EXPECT_EQ(fromVariant[0], expected.FRed()) << name;
    EXPECT_EQ(fromVariant[3], 0.75f) << name;
    EXPECT_EQ(TolvekVariantToColor3f(three, c.apply, CUlMpxVariant(given)), three);
    EXPECT_EQ(three[2], expected.FBlue()) << name;
  }
}

TEST_F(ColorConversionsTest, ANumberReadsAsItsGrey) {
  doc->SetLinearWorkflow(true, 2.0f);
  float three[3];
  TolvekVariantToColor3f(three, true, CUlMpxVariant(0.5));
  // The number 0.5 becomes the grey (0.5, 0.5, 0.5), and gamma 2.0 makes each channel 0.5 * 0.5 =
  // 0.25.
  for (const float channel : three) EXPECT_FLOAT_EQ(channel, 0.25f);
}

}  // namespace
