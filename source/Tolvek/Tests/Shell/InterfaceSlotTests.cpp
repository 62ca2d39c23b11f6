// The shell's interfaces keep the slots of their published order, so that a
// client built against those headers calls the function it names: the
// library loader and a client of the renderer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Shell/LibLoader.h"
#include "Shell/TolvekPalvioClient.h"

#include "../../../../Libraries/Core/Tests/Support/VirtualSlot.h"

using testing::IsEmpty;

namespace {

// A compiled client calls a virtual function by its position in the table, not by its name, so
// reordering declarations still builds but sends old clients to the wrong function. The two
// overload pairs are checked entry by entry, by name and by id.
TEST(InterfaceSlotTests, LibraryLoaderKeepsItsPublishedOrder) {
  using L = Orvex::ILibLoader;
  using Id = L::LibraryId;
  // The order of this list is the expectation itself, so don't sort or regroup it. Load and Unload
  // are overloaded, and the casts choose which overload's address is taken; without them the
  // expression is ambiguous.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetHardwareAcceleratorCount", &L::GetHardwareAcceleratorCount),
                  Listed("AddSearchPath", &L::AddSearchPath),
                  Listed("Load(name)", static_cast<bool (L::*)(const std::string&)>(&L::Load)),
                  Listed("Load(id)", static_cast<bool (L::*)(Id)>(&L::Load)),
                  Listed("LoadAll", &L::LoadAll),
                  Listed("Unload(name)", static_cast<bool (L::*)(const std::string&)>(&L::Unload)),
                  Listed("Unload(id)", static_cast<bool (L::*)(Id)>(&L::Unload)),
                  Listed("UnloadAll", &L::UnloadAll),
                  Listed("SetVerbose", &L::SetVerbose),
                  Listed("OpenDebugConsole", &L::OpenDebugConsole),
                  Listed("PrintSearchPaths", &L::PrintSearchPaths),
                  Listed("GetSearchPaths", &L::GetSearchPaths),
              }),
              IsEmpty());
}

// Both setters come before both queries; pairing each setter with its query would move SetLocked
// and IsPaused.
TEST(InterfaceSlotTests, RendererClientKeepsItsPublishedOrder) {
  using C = ITolvekPalvioClient;
  // No name here needs a cast to select an overload. Matching the result against IsEmpty makes a
  // failure print the returned entries.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("OnRendererTaken", &C::OnRendererTaken),
                  Listed("OnRendererGiven", &C::OnRendererGiven),
                  Listed("SetPaused", &C::SetPaused),
                  Listed("SetLocked", &C::SetLocked),
                  Listed("IsPaused", &C::IsPaused),
                  Listed("IsLocked", &C::IsLocked),
              }),
              IsEmpty());
}

}  // namespace
