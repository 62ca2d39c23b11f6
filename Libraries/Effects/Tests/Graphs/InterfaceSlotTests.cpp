// The graph interface keeps the slots of its published order, so that a
// client built against that header calls the function it names; operations
// added later come after them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Orvex/Effects/IGraph.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Effects;
using testing::IsEmpty;

namespace {

// A virtual call is compiled to a position in the class's table of functions, not to a name, so a
// client built against the published header reaches whatever now stands at that position.
// Declaring a new virtual function between GetName and GetNameMangled, for example, would push
// GetNameMangled and the operations after it one place back, and the old client's call to
// GetNameMangled would land in the new function without a build or link error. Changes to IGraph
// therefore have to leave the relative order below as it is and put additions after GetType.
TEST(InterfaceSlotTests, GraphKeepsItsPublishedOrder) {
  // The order of this list is the expectation itself: Destructor() holds the first place and the
  // entries after it follow the published order, so sorting or regrouping them changes what is
  // tested. Pairs are not always complete; AddDelegateUpdate is followed directly by
  // AddListenerChangeValue, and a partner added for it belongs at the end, not beside it. Taking
  // the address of a member makes a removed or renamed operation fail to compile, while a moved
  // one is left for the run to find. Matching the result against IsEmpty, instead of testing a
  // bool, makes gmock print what was returned on failure.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("SetName", &IGraph::SetName),
                  Listed("GetName", &IGraph::GetName),
                  Listed("GetNameMangled", &IGraph::GetNameMangled),
                  Listed("GetShader", &IGraph::GetShader),
                  Listed("GetReferenceShader", &IGraph::GetReferenceShader),
                  Listed("CreateReference", &IGraph::CreateReference),
                  Listed("DestroyReference", &IGraph::DestroyReference),
                  Listed("AddListenerDelete", &IGraph::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IGraph::RemoveListenerDelete),
                  Listed("AddReferencePrototypeShader", &IGraph::AddReferencePrototypeShader),
                  Listed("RemoveReferencePrototypeShader", &IGraph::RemoveReferencePrototypeShader),
                  Listed("AddReferencePrototypeInterface", &IGraph::AddReferencePrototypeInterface),
                  Listed("RemoveReferencePrototypeInterface", &IGraph::RemoveReferencePrototypeInterface),
                  Listed("AddDelegateCollectShader", &IGraph::AddDelegateCollectShader),
                  Listed("RemoveDelegateCollectShader", &IGraph::RemoveDelegateCollectShader),
                  Listed("AcquireAttribute", &IGraph::AcquireAttribute),
                  Listed("ReleaseAttribute", &IGraph::ReleaseAttribute),
                  Listed("GetCountAttributes", &IGraph::GetCountAttributes),
                  Listed("AddListenerAddAttribute", &IGraph::AddListenerAddAttribute),
                  Listed("RemoveListenerAddAttribute", &IGraph::RemoveListenerAddAttribute),
                  Listed("AddListenerRemoveAttribute", &IGraph::AddListenerRemoveAttribute),
                  Listed("RemoveListenerRemoveAttribute", &IGraph::RemoveListenerRemoveAttribute),
                  Listed("VisitAttributes", &IGraph::VisitAttributes),
                  Listed("AcquireOutput", &IGraph::AcquireOutput),
                  Listed("ReleaseOutput", &IGraph::ReleaseOutput),
                  Listed("GetCountOutputs", &IGraph::GetCountOutputs),
                  Listed("GetOutputsUsed", &IGraph::GetOutputsUsed),
                  Listed("AddListenerAddOutput", &IGraph::AddListenerAddOutput),
                  Listed("RemoveListenerAddOutput", &IGraph::RemoveListenerAddOutput),
                  Listed("AddListenerRemoveOutput", &IGraph::AddListenerRemoveOutput),
                  Listed("RemoveListenerRemoveOutput", &IGraph::RemoveListenerRemoveOutput),
                  Listed("Compile", &IGraph::Compile),
                  Listed("AddListenerCompile", &IGraph::AddListenerCompile),
                  Listed("RemoveListenerCompile", &IGraph::RemoveListenerCompile),
                  Listed("CreateStopCompile", &IGraph::CreateStopCompile),
                  Listed("DestroyStopCompile", &IGraph::DestroyStopCompile),
                  Listed("VisitStopsCompile", &IGraph::VisitStopsCompile),
                  Listed("IsComplete", &IGraph::IsComplete),
                  Listed("IsCompiled", &IGraph::IsCompiled),
                  Listed("HasConstructorStatic", &IGraph::HasConstructorStatic),
                  Listed("GetConstructorStatic", &IGraph::GetConstructorStatic),
                  Listed("CollectDeclarationConstructorStatic", &IGraph::CollectDeclarationConstructorStatic),
                  Listed("HasConstructor", &IGraph::HasConstructor),
                  Listed("GetConstructor", &IGraph::GetConstructor),
                  Listed("CollectDeclarationConstructor", &IGraph::CollectDeclarationConstructor),
                  Listed("AddDelegateApply", &IGraph::AddDelegateApply),
                  Listed("RemoveDelegateApply", &IGraph::RemoveDelegateApply),
                  Listed("Apply", &IGraph::Apply),
                  Listed("AddDelegateUpdate", &IGraph::AddDelegateUpdate),
                  Listed("AddListenerChangeValue", &IGraph::AddListenerChangeValue),
                  Listed("RemoveListenerChangeValue", &IGraph::RemoveListenerChangeValue),
                  Listed("AddListenerChangeStructure", &IGraph::AddListenerChangeStructure),
                  Listed("RemoveListenerChangeStructure", &IGraph::RemoveListenerChangeStructure),
                  Listed("GetMgrEffects", &IGraph::GetMgrEffects),
                  Listed("GetQVShader", &IGraph::GetQVShader),
                  Listed("GetType", &IGraph::GetType),
              }),
              IsEmpty());
}

}  // namespace
