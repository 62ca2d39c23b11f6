#pragma once
// The bench for light translation: a scene server with its scene-wide
// shaders made (the shadow shaders need its default primitive), the older
// renderer's document switches all on, host lights with the older
// renderer's settings at their defaults, and what a light holds on to in
// the session (live shaders and the users of the area-light integrators).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ulvane/KvLight.h>

#include <Orvex/Render/IMgrIntegrators.h>
#include <Orvex/Render/MgrIntegrators.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkDocumentData.h"
#include "Scene/TolvekPelkLightData.h"
#include "ShaderTree.h"
#include "TranslationFixture.h"

class LightTest : public TranslationTest {
 protected:
  void SetUp() override {
    TranslationTest::SetUp();
    ASSERT_TRUE(Server().Init());
    for (auto row : {CTolvekPelkDocumentData::kDirectOn, CTolvekPelkDocumentData::kPointLights,
                     CTolvekPelkDocumentData::kAreaLights, CTolvekPelkDocumentData::kShadows,
                     CTolvekPelkDocumentData::kDefaultLighting})
      Switch(row, true);
    ClearLines();
  }

  void Switch(CTolvekPelkDocumentData::Row row, bool on) { Server().DocumentData().Value(row).SetValue(on); }

  // A host light of the style with a fresh id; its settings take their
  // defaults.
  static CTolvekPelkLightData LightData(KV_Light::Style style = KV_Light::world_point_light) {
    KV_Light light;
    light.m_style = style;
    light.m_light_id = KV_CreateUuid();
    light.m_light_name = KV_wString(L"Test light");
    light.m_location = KV_3dPoint(1, 2, 3);
    light.m_direction = KV_3dVector(0, 0, -2);
    light.m_width = KV_3dVector(0, 2, 0);
    light.m_length = KV_3dVector(4, 0, 0);
    CTolvekPelkLightData data;
    data.SetFromLight(light);
    return data;
  }
  static void Set(CTolvekPelkLightData& data, CTolvekPelkLightData::Row row, const wchar_t* text) {
    data.Value(row).SetValue(text);
  }
  static void Set(CTolvekPelkLightData& data, CTolvekPelkLightData::Row row, double value) {
    data.Value(row).SetValue(value);
  }
  static void SetFlag(CTolvekPelkLightData& data, CTolvekPelkLightData::Row row, bool on) {
    data.Value(row).SetValue(on);
  }

  // Live shaders, then the users of the rectangular and the disk
  // integrators.
  std::vector<int> Holdings() {
    auto* integrators = dynamic_cast<Orvex::Render::MgrIntegrators*>(Session()->GetMgrIntegrators());
    using Type = Orvex::Render::IMgrIntegrators;
    return {CountLive(*Session()).shaders,
            integrators ? integrators->GetUseCount(Type::kIntegrator_Rect) : -1,
            integrators ? integrators->GetUseCount(Type::kIntegrator_Disc) : -1};
  }

  static bool Contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  static std::string At(const ShaderTree& tree, const std::string& path) {
    auto found = tree.find(path);
    return found == tree.end() ? "absent" : found->second;
  }
};
