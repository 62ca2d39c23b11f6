#pragma once
// The base of the materials whose surface mixes the surfaces of child
// materials (blends, angular and fresnel blends, double-sided, display and
// shellac materials, and the brightness material, which has no children):
// the child list of a fixed length, one "SurfaceNull" shared by every slot
// without a child material, the child-slot colour blends (a constant colour
// optionally blended with a child's surface), the type-checked creation and
// the release visit with its keep list. Each class of this family calls
// ReleaseShared first in its destructor.

#include <string>
#include <vector>

#include "Materials/TolvekMaterialWrapper.h"

class CTolvekRootComponent;

class CTolvekChildSurfaceMaterial : public CTolvekMaterialWrapper {
 public:
  const wchar_t* GetHighlightLevelName() const override { return L""; }
  const wchar_t* GetHighlightLevelTextureName() const override { return L""; }
  // Keeps the inputs of the keep list; gives back what any other input holds
  // (a channel whole, a library default with its emptied element), after
  // visiting the inputs of a held "AccumulatorColorStd" when the class
  // descends. Always true.
  bool ReleaseVisitor(const std::string& name, Orvex::Effects::IParameter* parameter) override;

  // The shared "SurfaceNull", or null before a slot needed it.
  Orvex::Effects::IShader* GetNullSurface() const { return m_pNullSurface; }

 protected:
  // `childCount` null entries in the child list; the root component is
  // the class's (a basic root unless it sets another before use).
  CTolvekChildSurfaceMaterial(ITolvekSceneServer* sceneServer, CTolvekMaterialWrapper* owner, const KV_UUID& type,
                              int childCount, CTolvekRootComponent* root);

  // False for a content of another type (nothing is made); otherwise the
  // shared creation over a surface of the class.
  bool CreateOfType(const CUlMpxContent& content, const char* surfaceClass);

  // Brings child entry `index` in step with the material in the slot: a
  // material is translated (updated in place or replaced); anything else
  // deletes the entry, and a texture there prints the warning. The surface
  // for the slot is the child's surface or the shared null surface; null
  // when the child or the null surface cannot be made.
  Orvex::Effects::IShader* ChildSurface(const CUlMpxContent& content, const wchar_t* slot, int index,
                                        const char* warning);
  // The child-slot colour blend of child entry `index`: a
  // "SurfaceConstantColorBlend" (made on first use) whose "m_vColor" is the
  // content's colour (gamma applied), "m_rSurface" the child's surface (or
  // the null surface) and "m_fBlendAmount" the slot's "texture-amount" / 100
  // while "texture-on" is set and the slot holds a material, else 0 (the
  // child is then deleted; a texture in the slot prints the warning).
  bool SetColourBlend(const CUlMpxContent& content, const wchar_t* colourName, const wchar_t* slot, int index,
                      const char* warning);
  // The array input's elements are the colour blends of the slots in order;
  // every slot is brought in step, elements after a failed set are not set.
  bool SetColourBlendArray(const CUlMpxContent& content, Orvex::Effects::IParameter* parameter,
                           const std::vector<const wchar_t*>& slots, const char* warning);
  Orvex::Effects::IShader* GetColourBlend(int index) const { return m_aColourBlends[index]; }

  // One line at warning level on the session's console (never a format).
  void Warn(const char* text) const;

  // Shutdown, the release visit and release of the surface, then the colour
  // blends, the null surface and the root component. Idempotent.
  void ReleaseShared();

  // Inputs whose shaders the release visit leaves alone.
  std::vector<std::string> m_keptInputs;
  // Whether the release visit walks a held "AccumulatorColorStd" first.
  bool m_bReleaseDescends = true;

 private:
  Orvex::Effects::IShader* NullSurface();

  Orvex::Effects::IShader* m_pNullSurface = nullptr;
  std::vector<Orvex::Effects::IShader*> m_aColourBlends;
  bool m_bReleased = false;
};
