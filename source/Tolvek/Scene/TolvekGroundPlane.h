#pragma once
// The document's ground plane in the SDK scene: a square, flat mesh a
// hundred times as wide as the scene, planar-textured by the plane's texture
// size, offset and rotation, at the plane's altitude, with the plane's
// material. The mesh is rebuilt only when the settings that shape it change
// (its CRC); altitude and material are applied at every update. A basic
// material that is fully transparent with an index of refraction of 0 makes
// the plane a shadow catcher: it then wears a shadow matte of its own,
// which never goes through the content manager.

#include <cstdint>

#include <ui/Guid.h>

class CTolvekMeshPrimitiveInstance;
class CTolvekShadowMatteHack;
class CTolvekWorldStorage;
class CUlMpxContent;
class ITolvekSceneServer;
class CTolvekSceneServer;
struct CTolvekGroundPlaneRecord;
namespace Orvex {
namespace Entities {
class MeshPrimitive;
}
}  // namespace Orvex

// The plane's object uuid in the world storage and its instance path.
const UUID& TolvekGroundPlaneUuid();

// Whether a ground plane of this material content catches shadows: a host
// basic material with transparency 1 and an index of refraction of 0.
bool TolvekIsShadowCatcher(const CUlMpxContent* content);

class CTolvekGroundPlane {
 public:
  explicit CTolvekGroundPlane(ITolvekSceneServer* sceneServer);
  // Deletes the matte material only; the owner clears the storage first.
  ~CTolvekGroundPlane();
  CTolvekGroundPlane(const CTolvekGroundPlane&) = delete;
  CTolvekGroundPlane& operator=(const CTolvekGroundPlane&) = delete;

  // Brings the plane in step with the record. False leaves what was
  // registered so far in the storage: the owner clears it (Clear) and
  // deletes the plane.
  bool Update(const CTolvekGroundPlaneRecord& record, CTolvekSceneServer& sceneServer);
  // Removes and deletes the instance and the primitive. The matte material
  // is taken off the instance first: it is the plane's, not the content
  // manager's.
  void Clear(CTolvekWorldStorage* storage);
  // Refreshes the matte material's probes and background.
  void RefreshMaterial();

  bool IsOn() const { return m_bOn; }
  uint32_t GetGeometryCRC() const { return m_uGeometryCRC; }
  Orvex::Entities::MeshPrimitive* GetPrimitive() const { return m_pPrimitive; }
  CTolvekMeshPrimitiveInstance* GetInstance() const { return m_pInstance; }
  CTolvekShadowMatteHack* GetMatteMaterial() const { return m_pMatteMaterial; }

 private:
  bool Rebuild(const CTolvekGroundPlaneRecord& record, double size, uint32_t crc, CTolvekSceneServer& sceneServer);
  // The instance's material goes back: the content manager's is released,
  // the matte is only detached.
  void DetachMaterial();
  void DeleteMatte();

  bool m_bOn = false;
  uint32_t m_uGeometryCRC = 0;
  Orvex::Entities::MeshPrimitive* m_pPrimitive = nullptr;
  CTolvekMeshPrimitiveInstance* m_pInstance = nullptr;
  CTolvekShadowMatteHack* m_pMatteMaterial = nullptr;
  ITolvekSceneServer* m_pSceneServer;
};
