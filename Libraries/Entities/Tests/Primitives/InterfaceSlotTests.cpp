// The entity interfaces keep the slots of their published order, so that a
// client built against those headers calls the function it names; the
// operations of the entity base come first.

#include <Orvex/Entities/EntityBase.h>
#include <Orvex/Entities/ICamera.h>
#include <Orvex/Entities/ICameraInstance.h>
#include <Orvex/Entities/IEntityIterator.h>
#include <Orvex/Entities/IMaterial.h>
#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/IMeshPrimitiveServer.h>
#include <Orvex/Entities/IPrimitiveInstance.h>
#include <Orvex/Entities/IPrimitiveInstanceServer.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Entities;
using testing::IsEmpty;

namespace {

// These three entries also head the lists of IMaterial, IMeshPrimitive, IPrimitiveInstance,
// ICamera and ICameraInstance. With single inheritance an interface places its own virtual
// functions after those of its base, so a virtual function added to EntityBase, even at its end,
// moves every slot those five add. Their lists must then change together with this one.
TEST(InterfaceSlotTests, EntityBaseKeepsItsPublishedOrder) {
  // The list gives the expected order, and the test passes when nothing comes back from the
  // comparison. Matching with IsEmpty makes a failure print what did come back.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
              }),
              IsEmpty());
}

// Update and Apply are both overloaded, and in both pairs the form that takes an instance and a
// partition comes before the one without arguments. Each virtual overload has a slot of its own,
// so swapping two declarations still compiles but sends an already built caller of Update() into
// the other body, with arguments it never passed.
TEST(InterfaceSlotTests, MaterialKeepsItsPublishedOrder) {
  // A bare &IMaterial::Update would be ambiguous, so a cast to the exact member pointer type picks
  // each overload, and a changed parameter list stops the build here. HasReferences comes before
  // GetReferenceCount, the reverse of the mesh and camera lists, so this group can't be copied
  // from one list to another.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
                  Listed("Shutdown", &IMaterial::Shutdown),
                  Listed("AddListenerDelete", &IMaterial::AddListenerDelete),
                  Listed("RemoveListenerDelete", &IMaterial::RemoveListenerDelete),
                  Listed("SetStopUpdate", &IMaterial::SetStopUpdate),
                  Listed("Update(IPrimitiveInstance*, int)",
                         static_cast<bool (IMaterial::*)(IPrimitiveInstance*, int)>(&IMaterial::Update)),
                  Listed("Update()", static_cast<bool (IMaterial::*)()>(&IMaterial::Update)),
                  Listed("Apply(IPrimitiveInstance*, int)",
                         static_cast<bool (IMaterial::*)(IPrimitiveInstance*, int)>(&IMaterial::Apply)),
                  Listed("Apply()", static_cast<bool (IMaterial::*)()>(&IMaterial::Apply)),
                  Listed("SetIsOccluder", &IMaterial::SetIsOccluder),
                  Listed("GetIsOccluder", &IMaterial::GetIsOccluder),
                  Listed("AddPrimitiveInstanceReference", &IMaterial::AddPrimitiveInstanceReference),
                  Listed("RemovePrimitiveInstanceReference", &IMaterial::RemovePrimitiveInstanceReference),
                  Listed("ClearPrimitiveInstanceReferences", &IMaterial::ClearPrimitiveInstanceReferences),
                  Listed("HasReferences", &IMaterial::HasReferences),
                  Listed("GetReferenceCount", &IMaterial::GetReferenceCount),
                  Listed("VisitPrimInstanceReferences", &IMaterial::VisitPrimInstanceReferences),
                  Listed("GetEffect", &IMaterial::GetEffect),
                  Listed("GetQVprogram", &IMaterial::GetQVprogram),
              }),
              IsEmpty());
}

// Several operations share a signature, such as GetVertices and GetNormals, which both take a
// float pointer and a byte size. If they changed places, TestMeshServer would still compile,
// because override matches by name, while a caller built earlier would receive normals where it
// asked for positions. The compiler can't catch that, so the order is checked here.
TEST(InterfaceSlotTests, MeshServerKeepsItsPublishedOrder) {
  // The data operations run from faces and positions through normals to coordinate sets, with
  // GetAttributeName last. GetFaceCount is the only face count: GetNormalFace and GetCoordFace
  // take a face index too, but have no count of their own.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("DeleteThis", &IMeshPrimitiveServer::DeleteThis),
                  Listed("AcquireData", &IMeshPrimitiveServer::AcquireData),
                  Listed("ReleaseData", &IMeshPrimitiveServer::ReleaseData),
                  Listed("GetPartitionCount", &IMeshPrimitiveServer::GetPartitionCount),
                  Listed("GetFaceCount", &IMeshPrimitiveServer::GetFaceCount),
                  Listed("GetVertexCount", &IMeshPrimitiveServer::GetVertexCount),
                  Listed("GetFace", &IMeshPrimitiveServer::GetFace),
                  Listed("GetVertices", &IMeshPrimitiveServer::GetVertices),
                  Listed("GetNormalCount", &IMeshPrimitiveServer::GetNormalCount),
                  Listed("GetNormalFace", &IMeshPrimitiveServer::GetNormalFace),
                  Listed("GetNormals", &IMeshPrimitiveServer::GetNormals),
                  Listed("GetCoordSetCount", &IMeshPrimitiveServer::GetCoordSetCount),
                  Listed("HasCoordSet", &IMeshPrimitiveServer::HasCoordSet),
                  Listed("GetCoordCount", &IMeshPrimitiveServer::GetCoordCount),
                  Listed("GetCoordFace", &IMeshPrimitiveServer::GetCoordFace),
                  Listed("GetCoords", &IMeshPrimitiveServer::GetCoords),
                  Listed("GetGenerateTangents", &IMeshPrimitiveServer::GetGenerateTangents),
                  Listed("GetAttributeName", &IMeshPrimitiveServer::GetAttributeName),
              }),
              IsEmpty());
}

// The program attribute operations form two pairs whose names differ by one letter, first
// ApplyProgramAttribute and ApplyProgramAttributes, then the same two with the Dependents prefix.
// The singular comes first in both. ApplyPrimitive is followed directly by its Dependents partner,
// whereas ApplyAttribute has none.
TEST(InterfaceSlotTests, MeshKeepsItsPublishedOrder) {
  // GetPartitionCount and GetFaceCount close this table, while in the mesh server they come right
  // after ReleaseData. The names are shared but the slots are not, so a position in one list says
  // nothing about the other.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
                  Listed("Init", &IMeshPrimitive::Init),
                  Listed("Shutdown", &IMeshPrimitive::Shutdown),
                  Listed("GetMeshPrimitiveServer", &IMeshPrimitive::GetMeshPrimitiveServer),
                  Listed("BuildBuffers", &IMeshPrimitive::BuildBuffers),
                  Listed("UpdateBuffers", &IMeshPrimitive::UpdateBuffers),
                  Listed("ApplyPrimitive", &IMeshPrimitive::ApplyPrimitive),
                  Listed("DependentsApplyPrimitive", &IMeshPrimitive::DependentsApplyPrimitive),
                  Listed("ApplyAttribute", &IMeshPrimitive::ApplyAttribute),
                  Listed("ApplyProgramAttribute", &IMeshPrimitive::ApplyProgramAttribute),
                  Listed("ApplyProgramAttributes", &IMeshPrimitive::ApplyProgramAttributes),
                  Listed("DependentsApplyProgramAttribute", &IMeshPrimitive::DependentsApplyProgramAttribute),
                  Listed("DependentsApplyProgramAttributes", &IMeshPrimitive::DependentsApplyProgramAttributes),
                  Listed("AddPrimitiveInstanceReference", &IMeshPrimitive::AddPrimitiveInstanceReference),
                  Listed("RemovePrimitiveInstanceReference", &IMeshPrimitive::RemovePrimitiveInstanceReference),
                  Listed("ClearPrimitiveInstanceReferences", &IMeshPrimitive::ClearPrimitiveInstanceReferences),
                  Listed("GetReferenceCount", &IMeshPrimitive::GetReferenceCount),
                  Listed("HasReferences", &IMeshPrimitive::HasReferences),
                  Listed("GetHeadPrimitiveInstanceReference", &IMeshPrimitive::GetHeadPrimitiveInstanceReference),
                  Listed("VisitPrimitiveInstanceReferences", &IMeshPrimitive::VisitPrimitiveInstanceReferences),
                  Listed("GetPartitionCount", &IMeshPrimitive::GetPartitionCount),
                  Listed("GetFaceCount", &IMeshPrimitive::GetFaceCount),
              }),
              IsEmpty());
}

// Like the mesh server, this interface has DeleteThis straight after the destructor and none of
// the scene ID operations of EntityBase. Anything inserted before GetObjToWorldMatrix moves that
// slot for callers that are already built.
TEST(InterfaceSlotTests, InstanceServerKeepsItsPublishedOrder) {
  // Entries are member pointers, so a renamed or removed operation stops the build, while a
  // reordered one shows up only when the test runs.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("DeleteThis", &IPrimitiveInstanceServer::DeleteThis),
                  Listed("NotifySetSceneID", &IPrimitiveInstanceServer::NotifySetSceneID),
                  Listed("GetObjToWorldMatrix", &IPrimitiveInstanceServer::GetObjToWorldMatrix),
              }),
              IsEmpty());
}

// Visibility, occluder and animation hint appear as three setters followed by three getters in the
// same order, not as setter and getter pairs. Update, UpdateMaterials and UpdateTransform all take
// nothing and return bool, so callers would still compile and link if their slots were swapped,
// and would then run the wrong one.
TEST(InterfaceSlotTests, InstanceKeepsItsPublishedOrder) {
  // Only the order of declaration in the interface counts. InstanceDouble overrides
  // ApplyPrimitives first and GetPartitionCount fourth, yet its table keeps the order of
  // IPrimitiveInstance, where Init is the fourth entry of this list and GetPartitionCount the
  // twenty-ninth.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
                  Listed("Init", &IPrimitiveInstance::Init),
                  Listed("ApplyPrimitives", &IPrimitiveInstance::ApplyPrimitives),
                  Listed("Shutdown", &IPrimitiveInstance::Shutdown),
                  Listed("GetPrimitiveInstanceServer", &IPrimitiveInstance::GetPrimitiveInstanceServer),
                  Listed("SetIMeshPrimitive", &IPrimitiveInstance::SetIMeshPrimitive),
                  Listed("GetIMeshPrimitive", &IPrimitiveInstance::GetIMeshPrimitive),
                  Listed("SetSourceName", &IPrimitiveInstance::SetSourceName),
                  Listed("GetSourceName", &IPrimitiveInstance::GetSourceName),
                  Listed("AssignMaterial", &IPrimitiveInstance::AssignMaterial),
                  Listed("AssignDisplayMaterial", &IPrimitiveInstance::AssignDisplayMaterial),
                  Listed("ApplyMaterials", &IPrimitiveInstance::ApplyMaterials),
                  Listed("ApplyProgramAttribute", &IPrimitiveInstance::ApplyProgramAttribute),
                  Listed("ApplyProgramAttributes", &IPrimitiveInstance::ApplyProgramAttributes),
                  Listed("Update", &IPrimitiveInstance::Update),
                  Listed("UpdateMaterials", &IPrimitiveInstance::UpdateMaterials),
                  Listed("UpdateTransform", &IPrimitiveInstance::UpdateTransform),
                  Listed("SetIsVisible", &IPrimitiveInstance::SetIsVisible),
                  Listed("SetIsOccluder", &IPrimitiveInstance::SetIsOccluder),
                  Listed("SetAnimationHint", &IPrimitiveInstance::SetAnimationHint),
                  Listed("GetIsVisible", &IPrimitiveInstance::GetIsVisible),
                  Listed("GetIsOccluder", &IPrimitiveInstance::GetIsOccluder),
                  Listed("GetAnimationHint", &IPrimitiveInstance::GetAnimationHint),
                  Listed("GetIQVPrimitive", &IPrimitiveInstance::GetIQVPrimitive),
                  Listed("GetPrimitiveHandle", &IPrimitiveInstance::GetPrimitiveHandle),
                  Listed("GetMaterial", &IPrimitiveInstance::GetMaterial),
                  Listed("GetPartitionCount", &IPrimitiveInstance::GetPartitionCount),
              }),
              IsEmpty());
}

// The camera has no Init, and SetRenderDimensions takes the first slot after the entity base,
// ahead of Shutdown. The reference operations follow the order of the mesh list from adding a
// reference to getting the head one, but no visit operation comes after them.
TEST(InterfaceSlotTests, CameraKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
                  Listed("SetRenderDimensions", &ICamera::SetRenderDimensions),
                  Listed("Shutdown", &ICamera::Shutdown),
                  Listed("Update", &ICamera::Update),
                  Listed("GetLensShader", &ICamera::GetLensShader),
                  Listed("GetClipping", &ICamera::GetClipping),
                  Listed("AddCameraInstanceReference", &ICamera::AddCameraInstanceReference),
                  Listed("RemoveCameraInstanceReference", &ICamera::RemoveCameraInstanceReference),
                  Listed("ClearCameraInstanceReferences", &ICamera::ClearCameraInstanceReferences),
                  Listed("GetReferenceCount", &ICamera::GetReferenceCount),
                  Listed("HasReferences", &ICamera::HasReferences),
                  Listed("GetHeadCameraInstanceReference", &ICamera::GetHeadCameraInstanceReference),
              }),
              IsEmpty());
}

// Shutdown stands before Init here, the reverse of the mesh and the instance.
// GetCameraToWorldMatrix comes two entries ahead of its setter, with Update between them. Tidying
// the header into the more usual order would compile, but would send callers built before the
// change to the wrong functions.
TEST(InterfaceSlotTests, CameraInstanceKeepsItsPublishedOrder) {
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSceneID", &EntityBase::GetSceneID),
                  Listed("SetSceneID", &EntityBase::SetSceneID),
                  Listed("Shutdown", &ICameraInstance::Shutdown),
                  Listed("Init", &ICameraInstance::Init),
                  Listed("SetCamera", &ICameraInstance::SetCamera),
                  Listed("GetCamera", &ICameraInstance::GetCamera),
                  Listed("GetCameraToWorldMatrix", &ICameraInstance::GetCameraToWorldMatrix),
                  Listed("Update", &ICameraInstance::Update),
                  Listed("SetCameraToWorldMatrix", &ICameraInstance::SetCameraToWorldMatrix),
              }),
              IsEmpty());
}

// One instantiation per kind, each with the same slots.
TEST(InterfaceSlotTests, EntityIteratorKeepsItsPublishedOrder) {
  // Naming Visit through the primitive instance kind instantiates that class, which has a table of
  // its own, so this check covers that kind alone.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Visit", &IEntityIterator<IPrimitiveInstance>::Visit),
              }),
              IsEmpty());
  // The mesh iterator is a separate class to the compiler. If it were specialized with another
  // layout, the check above would still pass and only this one could fail, so a further kind needs
  // a check of its own.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Visit", &IEntityIterator<IMeshPrimitive>::Visit),
              }),
              IsEmpty());
}

}  // namespace
