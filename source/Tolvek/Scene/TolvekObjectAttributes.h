#pragma once
// What the scene remembers of one host object between edits: its uuid, the
// CRCs of its decals and texture mappings, whether its meshes came from a
// render plug-in's custom meshes or need baked textures, and its shadow and
// ray visibility. An attribute edit compares a new record with this one to
// tell which kind of change it is.

#include <ui/Guid.h>

class CTolvekPelkLink;
class CUlvaneObject;

class CTolvekObjectAttributes {
 public:
  // The nil uuid, zero CRCs, no custom meshes and no baking; casts and
  // receives shadows and is seen by every ray class.
  CTolvekObjectAttributes() = default;

  // The object's uuid and CRCs, then ReadVisibility.
  void Read(const CUlvaneObject& object);
  // Shadows from the object's attributes, the ray classes from the older
  // renderer's object values "vis-primary", "vis-indirect", "vis-reflect",
  // "vis-refract" (absent: seen) and "vis-shadow" (absent: the object's
  // cast-shadows attribute), which casting shadows then follows. The
  // values come through the process's link to the older renderer, or the
  // given one.
  void ReadVisibility(const CUlvaneObject& object);
  void ReadVisibility(const CUlvaneObject& object, const CTolvekPelkLink& link);
  // The six shadow and ray-class flags of another record.
  void CopyVisibility(const CTolvekObjectAttributes& other);

  UUID m_uuid{};
  uint32_t m_nDecalCRC = 0;
  uint32_t m_nMappingCRC = 0;
  bool m_bHasCustomMeshes = false;
  bool m_bNeedsBaking = false;
  bool m_bReceivesShadows = true;
  bool m_bCastsShadows = true;
  bool m_bVisiblePrimary = true;
  bool m_bVisibleIndirect = true;
  bool m_bVisibleReflect = true;
  bool m_bVisibleRefract = true;
};
