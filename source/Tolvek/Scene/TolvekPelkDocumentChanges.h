#pragma once
// What a new snapshot of the older renderer's document settings asks of the
// scene, found by comparing it value by value with the one the scene holds.
// The env-in-use choice, the selected environment and the cut-off threshold
// ask for nothing here: the environment choice is followed when the
// settings are read, the threshold is read by the materials when they are
// built.

class CTolvekPelkDocumentData;

struct CTolvekPelkDocumentChanges {
  // The cached lights apply the document's settings again (shadows, direct
  // illumination, point and area lights).
  bool lights = false;
  // The environment's textures, the materials' backgrounds and the ground
  // plane's material (background and reflection maps, sky light, or an
  // edited texture behind one of the three texture copies).
  bool background = false;
  // The materials' ray probes and the ground plane's material (two-sided
  // surfaces, ray depths, reflection and refraction switches, sky light,
  // global illumination).
  bool rayProbes = false;
  // The light manager's slots (default lighting, direct illumination, sky
  // light).
  bool lightSlots = false;

  bool Any() const { return lights || background || rayProbes || lightSlots; }

  // A texture copy counts as changed only when both sides hold one and
  // their render CRCs differ.
  static CTolvekPelkDocumentChanges Between(const CTolvekPelkDocumentData& held, const CTolvekPelkDocumentData& next);
};
