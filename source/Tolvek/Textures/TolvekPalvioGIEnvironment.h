#pragma once
// The older renderer's global-illumination environment: the environment's
// one texture shown separately to camera ("background"), reflection
// ("ss_reflect") and GI ("gi") rays, each from an override slot of its own.
// The camera tracker's GI environment is the same with a black background
// and refractions through the reflection texture, so that the tracked
// camera's video shows through.

#include "Textures/TolvekEnvironmentWrapper.h"

class CTolvekPalvioGIEnvironment : public CTolvekEnvironmentWrapper {
 public:
  enum Slot { kBackgroundSlot = kBaseSlots, kReflectSlot, kGISlot };

  explicit CTolvekPalvioGIEnvironment(ITolvekSceneServer* sceneServer);

  IShader* GetBackgroundTexture() override { return SlotShader(kBackgroundSlot); }
  IShader* GetReflectionTexture() override { return SlotShader(kReflectSlot); }
  IShader* GetGITexture() override { return SlotShader(kGISlot); }
  bool VisitShaderParameter(const std::string& name, IParameter* parameter) override;
  // "background", "ss_reflect", "gi" and the base's names.
  int GetOverrideSlotIndex(const std::wstring& name) override;
  virtual bool UsesCameraTracking() const { return false; }

 private:
  IShader* SlotShader(int slot) const;
  bool SetSlotTexture(const std::wstring& slot, IParameter* input);
};

class CTolvekVispundGIEnvironment : public CTolvekPalvioGIEnvironment {
 public:
  explicit CTolvekVispundGIEnvironment(ITolvekSceneServer* sceneServer);
  bool UsesCameraTracking() const override { return true; }
};
