#pragma once
// The standard primitive instance: one API primitive per partition (made by
// Init through the context, destroyed by Shutdown), a material and a display
// material slot per partition (the display material serves when assigned) and
// the per-primitive switches of the API. The transform comes from the server.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <Orvex/Entities/IMaterial.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

namespace Orvex {
namespace Entities {

class PrimitiveInstance : public IPrimitiveInstance {
 public:
  PrimitiveInstance() = default;
  // Deletes an owned server first, then shuts down.
  ~PrimitiveInstance() override;

  void SetSceneID(int sceneID) override;

  bool Init(IQuarvelContext* context, IPrimitiveInstanceServer* server, bool ownsServer,
            int partitionCount) override;
  bool ApplyPrimitives() override;
  void Shutdown() override;
  IPrimitiveInstanceServer* GetPrimitiveInstanceServer() const override { return _pServer; }
  void SetIMeshPrimitive(IMeshPrimitive* mesh) override { _pMesh = mesh; }
  IMeshPrimitive* GetIMeshPrimitive() const override { return _pMesh; }
  void SetSourceName(const std::string& name, int partition) override;
  std::string GetSourceName(int partition) const override;
  bool AssignMaterial(IMaterial* material, int partition) override;
  bool AssignDisplayMaterial(IMaterial* material, int partition) override;
  bool ApplyMaterials() override;
  bool ApplyProgramAttribute(IMeshPrimitive::AttributeSemantic semantic, int set, int partition) override;
  bool ApplyProgramAttributes(int partition) override;
  bool Update() override;
  bool UpdateMaterials() override;
  bool UpdateTransform() override;
  void SetIsVisible(bool visible) override;
  void SetIsOccluder(bool occluder, int partition) override;
  void SetAnimationHint(AnimationHint hint) override;
  bool GetIsVisible() const override { return _bVisible; }
  bool GetIsOccluder(int partition) const override;
  AnimationHint GetAnimationHint() const override { return _eAnimationHint; }
  IQVPrimitive* GetIQVPrimitive(int partition) const override;
  QVprimitive GetPrimitiveHandle(int partition) override;
  IMaterial* GetMaterial(int partition) const override;
  int GetPartitionCount() const override { return _iPartitionCount; }

 private:
  bool InRange(int partition) const { return partition >= 0 && partition < _iPartitionCount; }
  // The display material when one is assigned, else the material.
  IMaterial* ServingMaterial(int partition) const;
  bool Assign(std::vector<IMaterial*>& slots, IMaterial* material, int partition);
  // Empties one slot: the material's listener goes with the last slot holding
  // it, the partition's reference when neither of its slots holds it.
  void Release(std::vector<IMaterial*>& slots, int partition);
  // Told by a material that shuts down: every slot holding it becomes null.
  bool _OnMaterialDeleted(IMaterial* material);
  // Runs bind with the serving material's program and the partition's
  // primitive bound; true without binding while its effect is not compiled.
  bool BindAttributes(int partition, const std::function<bool(_QVprogram*)>& bind);
  // Binds each partition's primitive in turn and sets one integer parameter,
  // then leaves no primitive bound.
  void SetParameterEverywhere(QVenum parameter, QVint value);

  IQuarvelContext* _pContext = nullptr;
  IPrimitiveInstanceServer* _pServer = nullptr;
  bool _bOwnsServer = false;
  std::vector<IQVPrimitive*> _vPrimitives;
  std::vector<IMaterial*> _vMaterials;
  std::vector<IMaterial*> _vDisplayMaterials;
  IMeshPrimitive* _pMesh = nullptr;
  int _iPartitionCount = 0;
  bool _bVisible = true;
  std::vector<bool> _vOccluders;
  AnimationHint _eAnimationHint = kAnimation_Static;
  // One delegate for every slot; registered with a material at its first
  // assignment and removed at its last release.
  IMaterial::ListenerDelete _dMaterialDeleted{this, &PrimitiveInstance::_OnMaterialDeleted};
  std::map<IMaterial*, int> _mAssignments;
};

}  // namespace Entities
}  // namespace Orvex
