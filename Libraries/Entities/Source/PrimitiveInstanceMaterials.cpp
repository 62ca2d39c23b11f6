// The primitive instance's material slots: assignment with the material's
// delete listener and references, applying and updating the serving
// materials, and binding the mesh's attributes to their programs.
#include <Orvex/Entities/PrimitiveInstance.h>

#include <Orvex/IQuarvelContext.h>
#include <Orvex/QVPrimitive.h>
#include <Orvex/Effects/IEffect.h>

namespace Orvex {
namespace Entities {

IMaterial* PrimitiveInstance::GetMaterial(int partition) const {
  return InRange(partition) ? _vMaterials[partition] : nullptr;
}

// The display material wins over the partition's own while its slot is filled. Apply, Update and
// attribute binding all choose their material here, whereas GetMaterial keeps giving the
// partition's own.
IMaterial* PrimitiveInstance::ServingMaterial(int partition) const {
  if (!InRange(partition)) return nullptr;
  return _vDisplayMaterials[partition] != nullptr ? _vDisplayMaterials[partition] : _vMaterials[partition];
}

bool PrimitiveInstance::AssignMaterial(IMaterial* material, int partition) {
  return Assign(_vMaterials, material, partition);
}

bool PrimitiveInstance::AssignDisplayMaterial(IMaterial* material, int partition) {
  return Assign(_vDisplayMaterials, material, partition);
}

// The old material is released before the new one is registered, and a null material just empties
// the slot. If one material fills both slots of partition 0, its count goes from 1 to 2 while the
// listener is added once.
bool PrimitiveInstance::Assign(std::vector<IMaterial*>& slots, IMaterial* material, int partition) {
  if (!InRange(partition)) return false;
  if (slots[partition] == material) return true;
  Release(slots, partition);
  if (material == nullptr) return true;
  // The listener is registered once per material however many slots hold it.
  int& assignments = _mAssignments[material];
  // The lookup above has already made an entry with count 0, so a refused listener has to erase it
  // again. The slot is empty by then, because Release has run.
  if (assignments == 0 && !material->AddListenerDelete(_dMaterialDeleted)) {
    _mAssignments.erase(material);
    return false;
  }
  ++assignments;
  slots[partition] = material;
  return material->AddPrimitiveInstanceReference(this, partition);
}

void PrimitiveInstance::Release(std::vector<IMaterial*>& slots, int partition) {
  IMaterial* material = slots[partition];
  if (material == nullptr) return;
  // Cleared before the test at the end, so that test sees just what the partition still holds.
  // With one material in both slots, the first Release keeps the reference and the second removes
  // it.
  slots[partition] = nullptr;
  auto assignments = _mAssignments.find(material);
  if (assignments != _mAssignments.end() && --assignments->second == 0) {
    _mAssignments.erase(assignments);
    material->RemoveListenerDelete(_dMaterialDeleted);
  }
  // The material and display slots of one partition share its reference.
  if (_vMaterials[partition] != material && _vDisplayMaterials[partition] != material)
    material->RemovePrimitiveInstanceReference(this, partition);
}

// The material is going away, so its slots are emptied directly and not through Release, which
// would call back into it to remove the listener and the reference. Its count is dropped whatever
// it was, as no slot holds it any more.
bool PrimitiveInstance::_OnMaterialDeleted(IMaterial* material) {
  for (std::vector<IMaterial*>* slots : {&_vMaterials, &_vDisplayMaterials})
    for (IMaterial*& slot : *slots)
      if (slot == material) slot = nullptr;
  _mAssignments.erase(material);
  return true;
}

bool PrimitiveInstance::ApplyMaterials() {
  // The slots are empty before Init and after Shutdown, when there is no context either, so this
  // test also guards the error check at the end.
  if (_vMaterials.empty() || _vDisplayMaterials.empty()) return false;
  for (int partition = 0; partition < _iPartitionCount; ++partition) {
    IMaterial* material = ServingMaterial(partition);
    // A partition without a material is skipped here, while UpdateMaterials fails on one.
    if (material == nullptr) continue;
    AutoBindQVPrimitive bind(_vPrimitives[partition]);
    if (!material->Apply(this, partition)) return false;
    if (!ApplyProgramAttributes(partition)) return false;
  }
  return !_pContext->CheckError();
}

bool PrimitiveInstance::UpdateMaterials() {
  for (int partition = 0; partition < _iPartitionCount; ++partition) {
    IMaterial* material = ServingMaterial(partition);
    if (material == nullptr) return false;
    AutoBindQVPrimitive bind(_vPrimitives[partition]);
    if (!material->Update(this, partition)) return false;
  }
  return true;
}

// Holds the checks both attribute methods share, so their callbacks can use the mesh and program
// without testing them. The callback runs before this returns, which lets the lambdas capture
// their arguments by reference.
bool PrimitiveInstance::BindAttributes(int partition, const std::function<bool(_QVprogram*)>& bind) {
  if (_pMesh == nullptr) return false;
  IMaterial* material = ServingMaterial(partition);
  if (material == nullptr) return false;
  _QVprogram* program = material->GetQVprogram(partition);
  if (program == nullptr) return false;
  // An effect compiles at its next update; its program gets the attributes then.
  Effects::IEffect* effect = material->GetEffect();
  if (effect == nullptr || !effect->IsCompiled()) return true;
  AutoBindQVPrimitive bound(_vPrimitives[partition]);
  return bind(program);
}

bool PrimitiveInstance::ApplyProgramAttribute(IMeshPrimitive::AttributeSemantic semantic, int set, int partition) {
  return BindAttributes(partition, [&](_QVprogram* program) {
    return _pMesh->ApplyProgramAttribute(program, semantic, set, partition);
  });
}

bool PrimitiveInstance::ApplyProgramAttributes(int partition) {
  return BindAttributes(partition,
                        [&](_QVprogram* program) { return _pMesh->ApplyProgramAttributes(program, partition); });
}

}  // namespace Entities
}  // namespace Orvex
