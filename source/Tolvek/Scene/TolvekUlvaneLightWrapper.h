#pragma once
// One host light with the plug-in's own light properties, kept in the
// plug-in's user data under "plugin_data/properties" (today the shadow
// softness). Reading never changes the light; the first change makes a copy
// that carries the user data (with its default tree) and the destructor
// writes the copy back to the document's light table.

#include <ulvane/KvLight.h>

#include "Base/TolvekEntityUserData.h"
#include "Utilities/QFTUlLightWrapper.h"
#include "Utilities/QFTVariant.h"

class CUlvaneDoc;
class CUlvaneLight;

class CTolvekUlvaneLightWrapper : public CQFTUlLightWrapper<CTolvekEntityUserData> {
 public:
  explicit CTolvekUlvaneLightWrapper(const KV_Light& light);
  // A light outside the document's table that the wrapper may change.
  explicit CTolvekUlvaneLightWrapper(KV_Light& light);
  explicit CTolvekUlvaneLightWrapper(const CUlvaneLight& light);
  // A light of `document`'s table, written back there even while another
  // document is active.
  CTolvekUlvaneLightWrapper(const CUlvaneLight& light, CUlvaneDoc& document);

  // "shadow_softness": 0 when the light has none.
  int GetShadowSoftness() const;
  void SetShadowSoftness(int softness);

  // The property's value, or a null value when the light has no such
  // property (or no user data).
  CQFTVariant GetProperty(const wchar_t* name) const;
  // Stores the value on the light's copy, creating the user data and the
  // property when needed; nothing happens when the copy refuses the data.
  void SetProperty(const wchar_t* name, const CQFTVariant& value);

  // Also null without a document to write to.
  CTolvekEntityUserData* GetUserDataForWrite() override;
  const CTolvekEntityUserData& GetSharedDefault() const override;
};
