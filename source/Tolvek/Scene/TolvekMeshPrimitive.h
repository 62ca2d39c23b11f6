#pragma once
// The plug-in's mesh primitive, primitive instance and instance server. The
// primitive is the SDK's own, typed so that the scene can tell host meshes
// from its other primitives; the instance carries the path of the mesh
// occurrence it draws; the instance server moves every instance of one
// object by a fixed tiny offset derived from the object's uuid, so that
// coincident copies of different objects do not fight over the same depth.

#include <ui/Guid.h>
#include <ulvane/KvXform.h>

#include <Orvex/Entities/MeshPrimitive.h>
#include <Orvex/Entities/PrimitiveInstance.h>
#include <Orvex/Entities/PrimitiveInstanceServerBase.h>

#include "Materials/ITolvekShadowCaster.h"
#include "Scene/TolvekInstancePath.h"

class CTolvekMaterialWrapper;

class CTolvekMeshPrimitive : public Orvex::Entities::MeshPrimitive {};

class CTolvekMeshPrimitiveInstance : public Orvex::Entities::PrimitiveInstance, public ITolvekShadowCaster {
 public:
  // The ray class of shadow rays: an instance without it casts no shadow.
  static constexpr int kShadowRayBit = 1 << 3;

  void SetPath(const CTolvekInstancePath& path) { m_path = path; }
  const CTolvekInstancePath& GetPath() const { return m_path; }

  // Which ray classes see the instance and whether it receives shadows.
  // They belong to the instance, not to its material: every material it
  // is given carries them (ApplyVisibility).
  void SetVisibility(int rayClassMask, bool receivesShadows) {
    m_iRayClassMask = rayClassMask;
    m_bReceivesShadows = receivesShadows;
  }
  int GetRayClassMask() const { return m_iRayClassMask; }
  bool ReceivesShadows() const { return m_bReceivesShadows; }
  bool CastsShadows() const override { return (m_iRayClassMask & kShadowRayBit) != 0; }
  // The material's own values of the instance (the root shader's
  // "m_bReceiveShadows" and "m_iRayClassVisMask") and partition 0's
  // occluder flag: it occludes when it casts shadows and the material does
  // not refract.
  void ApplyVisibility(CTolvekMaterialWrapper& material);

 private:
  CTolvekInstancePath m_path;
  int m_iRayClassMask = ~0;
  bool m_bReceivesShadows = true;
};

class CTolvekMeshPrimitiveInstanceServer : public Orvex::Entities::PrimitiveInstanceServerBase {
 public:
  explicit CTolvekMeshPrimitiveInstanceServer(const UUID& seed);

  // The instance's own object-to-world transform (identity at first).
  void SetObjectToWorld(const KV_Xform& xform) { m_xformObjectToWorld = xform; }
  const KV_Xform& GetObjectToWorld() const { return m_xformObjectToWorld; }
  // The SDK transform becomes xform after the seed's offset.
  void SetTransform(const KV_Xform& xform);
  // The fixed offset translation (identity before the first SetTransform,
  // and for a seed whose first three words are zero).
  const KV_Xform& GetOffset() const { return m_xformOffset; }

 private:
  void MakeOffset();

  KV_Xform m_xformObjectToWorld = KV_Xform::Identity();
  UUID m_uuidSeed;
  bool m_bOffsetReady = false;
  KV_Xform m_xformOffset = KV_Xform::Identity();
};
