// The wavelet transform keeps the slots of its published order, so that a
// client built against that header calls the function it names: the
// interface's ten operations after its destructor, then the two the base
// class adds for one level each way.

#include <Orvex/Color.h>
#include <Orvex/Render/Wavelet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Render;
using testing::IsEmpty;

namespace {

TEST(InterfaceSlotTests, WaveletKeepsItsPublishedOrder) {
  using W = WaveletBase<Color4fSSE>;
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Init", &IWavelet<Color4fSSE>::Init),
                  Listed("Forward", &IWavelet<Color4fSSE>::Forward),
                  Listed("Inverse", &IWavelet<Color4fSSE>::Inverse),
                  Listed("GetLevelsTransformed", &IWavelet<Color4fSSE>::GetLevelsTransformed),
                  Listed("Threshold", &IWavelet<Color4fSSE>::Threshold),
                  Listed("GetData", &IWavelet<Color4fSSE>::GetData),
                  Listed("GetWidth", &IWavelet<Color4fSSE>::GetWidth),
                  Listed("GetHeight", &IWavelet<Color4fSSE>::GetHeight),
                  Listed("GetPaddedWidth", &IWavelet<Color4fSSE>::GetPaddedWidth),
                  Listed("GetPaddedHeight", &IWavelet<Color4fSSE>::GetPaddedHeight),
                  Listed("ForwardLevel", &W::ForwardLevel),
                  Listed("InverseLevel", &W::InverseLevel),
              }),
              IsEmpty());
}

}  // namespace
