// The effects manager's interface keeps the slots of its published order, so
// that a client built against that header calls the function it names;
// operations added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IMgrEffects.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// A virtual call is compiled to a position in the interface's table, not to a name. If an entry
// were moved, removed or inserted in the middle, a client built against the earlier header would
// call a different function, and neither compiler nor linker would complain. The aliases below
// each select one overload, because the address of an overloaded member function has no single
// type until a target type picks one. They also fix the signatures: if a parameter or the return
// type of AddLibrary, CreateShader or Update changes, the static_cast no longer finds a match and
// this test stops compiling.
TEST(InterfaceSlotTests, ManagerKeepsItsPublishedOrder) {
  using AddSource = bool (IMgrEffects::*)(const std::string&, const std::string&, Result*);
  using AddNamed = bool (IMgrEffects::*)(const std::string&, Result*);
  using CreateReporting = IShader* (IMgrEffects::*)(const std::string&, Result*);
  using CreatePrinting = IShader* (IMgrEffects::*)(const std::string&);
  using UpdatePrinting = bool (IMgrEffects::*)();
  using UpdateReporting = bool (IMgrEffects::*)(Result*);
  // The sequence of entries is itself the expectation, starting with the destructor, so it has to
  // follow the published order and must not be sorted or regrouped. Overloads follow no common
  // pattern: CreateShader with a Result stands before the form without one, while Update() stands
  // before Update(result). A new operation goes after the last entry, both in the interface and
  // here; putting it beside a related one would shift everything behind it. The text next to each
  // pointer is only a label, and overloads carry their parameters in it to stay distinguishable.
  // An empty answer means that no entry is out of place.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Shutdown", &IMgrEffects::Shutdown),
                  Listed("GetImplementation", &IMgrEffects::GetImplementation),
                  Listed("AddLibrary(name, source)", static_cast<AddSource>(&IMgrEffects::AddLibrary)),
                  Listed("AddLibrary(name)", static_cast<AddNamed>(&IMgrEffects::AddLibrary)),
                  Listed("GetPrototypeShader", &IMgrEffects::GetPrototypeShader),
                  Listed("GetPrototypeInterface", &IMgrEffects::GetPrototypeInterface),
                  Listed("VisitRayAttributes", &IMgrEffects::VisitRayAttributes),
                  Listed("VisitVariablesGlobal", &IMgrEffects::VisitVariablesGlobal),
                  Listed("VisitEffectsSurface", &IMgrEffects::VisitEffectsSurface),
                  Listed("VisitEffectsRenderer", &IMgrEffects::VisitEffectsRenderer),
                  Listed("VisitEffectsPrefix", &IMgrEffects::VisitEffectsPrefix),
                  Listed("CreateShader(className, result)", static_cast<CreateReporting>(&IMgrEffects::CreateShader)),
                  Listed("CreateShader(className)", static_cast<CreatePrinting>(&IMgrEffects::CreateShader)),
                  Listed("DestroyShader", &IMgrEffects::DestroyShader),
                  Listed("CreateEffectSurface", &IMgrEffects::CreateEffectSurface),
                  Listed("DestroyEffectSurface", &IMgrEffects::DestroyEffectSurface),
                  Listed("CreateEffectRenderer", &IMgrEffects::CreateEffectRenderer),
                  Listed("DestroyEffectRenderer", &IMgrEffects::DestroyEffectRenderer),
                  Listed("CreateEffectPrefix", &IMgrEffects::CreateEffectPrefix),
                  Listed("DestroyEffectPrefix", &IMgrEffects::DestroyEffectPrefix),
                  Listed("AddListenerAddOutput", &IMgrEffects::AddListenerAddOutput),
                  Listed("RemoveListenerAddOutput", &IMgrEffects::RemoveListenerAddOutput),
                  Listed("AddListenerRemoveOutput", &IMgrEffects::AddListenerRemoveOutput),
                  Listed("RemoveListenerRemoveOutput", &IMgrEffects::RemoveListenerRemoveOutput),
                  Listed("AcquireOutput", &IMgrEffects::AcquireOutput),
                  Listed("ReleaseOutput", &IMgrEffects::ReleaseOutput),
                  Listed("GetCountOutputs", &IMgrEffects::GetCountOutputs),
                  Listed("HasOutput", &IMgrEffects::HasOutput),
                  Listed("VisitOutputs", &IMgrEffects::VisitOutputs),
                  Listed("SetOutputAttachmentIndex", &IMgrEffects::SetOutputAttachmentIndex),
                  Listed("GetOutputAttachmentIndex", &IMgrEffects::GetOutputAttachmentIndex),
                  Listed("ClearOutputAttachmentIndex", &IMgrEffects::ClearOutputAttachmentIndex),
                  Listed("AddListenerChangeOutputIndices", &IMgrEffects::AddListenerChangeOutputIndices),
                  Listed("RemoveListenerChangeOutputIndices", &IMgrEffects::RemoveListenerChangeOutputIndices),
                  Listed("AddListenerCreateStopCompile", &IMgrEffects::AddListenerCreateStopCompile),
                  Listed("RemoveListenerCreateStopCompile", &IMgrEffects::RemoveListenerCreateStopCompile),
                  Listed("CreateStopCompile", &IMgrEffects::CreateStopCompile),
                  Listed("AddListenerDestroyStopCompile", &IMgrEffects::AddListenerDestroyStopCompile),
                  Listed("RemoveListenerDestroyStopCompile", &IMgrEffects::RemoveListenerDestroyStopCompile),
                  Listed("DestroyStopCompile", &IMgrEffects::DestroyStopCompile),
                  Listed("GetCountStopsCompile", &IMgrEffects::GetCountStopsCompile),
                  Listed("VisitStopsCompile", &IMgrEffects::VisitStopsCompile),
                  Listed("Update()", static_cast<UpdatePrinting>(&IMgrEffects::Update)),
                  Listed("Update(result)", static_cast<UpdateReporting>(&IMgrEffects::Update)),
                  Listed("CreateKey", &IMgrEffects::CreateKey),
                  Listed("DestroyKey", &IMgrEffects::DestroyKey),
                  Listed("GetConsole", &IMgrEffects::GetConsole),
                  Listed("GetQuarvelContext", &IMgrEffects::GetQuarvelContext),
                  Listed("GetProfiler", &IMgrEffects::GetProfiler),
                  Listed("GetLibrariesFingerprint", &IMgrEffects::GetLibrariesFingerprint),
                  Listed("GetCompileRun", &IMgrEffects::GetCompileRun),
                  Listed("GetLibraryNamesLikeKeys", &IMgrEffects::GetLibraryNamesLikeKeys),
              }),
              IsEmpty());
}

}  // namespace
