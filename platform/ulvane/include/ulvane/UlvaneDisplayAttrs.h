#pragma once
// Display modes: attribute records (materials, background, lighting, which
// pipeline class draws them) kept by the display-attributes manager. The
// host's own modes and any plug-in's come from profile files.

#include <memory>
#include <string>
#include <vector>

#include <ui/AfxObject.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/UlvaneProfile.h>

class CDisplayAttributeMaterial {
 public:
  void Default();
  KV_Material m_FrontMaterial;
  bool m_bUseObjectMaterial = true;
  bool m_bFlipFaces = false;
};

class CDisplayPipelineAttributes : public CObject {
  DECLARE_DYNCREATE(CDisplayPipelineAttributes)
 public:
  enum BackgroundMode { bg_viewport = 0, bg_solid = 1, bg_gradient = 2, bg_image = 3, bg_environment = 4, bg_render = 6 };
  enum LightingScheme { ls_none = 0, ls_default = 1, ls_custom = 2, ls_scene = 3 };

  CDisplayPipelineAttributes() = default;
  ~CDisplayPipelineAttributes() override = default;
  virtual void OnCreate() {}
  virtual void OnDestroy() {}
  virtual void OnChange() {}
  virtual const wchar_t* EnglishName() const { return m_name.c_str(); }
  virtual const wchar_t* LocalName() const { return m_name.c_str(); }
  virtual void Defaults();

  void SetName(const wchar_t* name) { m_name = name ? name : L""; }
  const std::wstring& Name() const { return m_name; }
  void SetUuid(const KV_UUID& id) { m_uuid = id; }
  const KV_UUID& Uuid() const { return m_uuid; }
  void SetPipeline(const CRuntimeClass* pipelineClass) { m_pipeline = pipelineClass; }
  const CRuntimeClass* Pipeline() const { return m_pipeline; }

  // Reads the keys of one profile section; keys that are missing keep their
  // values. See platform/ulvane/README.md for the keys.
  bool LoadProfile(const wchar_t* section, const CUlvaneProfileContext& profile);
  // Copies every setting (not the run-time class) from another record.
  void CopySettingsFrom(const CDisplayPipelineAttributes& other);
  uint32_t DataCRC(uint32_t current) const;

  CDisplayAttributeMaterial m_FrontMaterial;
  CDisplayAttributeMaterial m_BackMaterial;
  bool m_bShadeSurface = true;
  bool m_bShowEdges = false;
  bool m_bShowCurves = true;
  bool m_bCullBackfaces = false;
  bool m_bUseSeparateBack = false;
  int m_BackgroundMode = bg_viewport;
  KV_Color m_SolidColor{160, 160, 160};
  KV_Color m_GradientTop{200, 200, 200};
  KV_Color m_GradientBottom{120, 120, 120};
  int m_LightingScheme = ls_default;
  bool m_bUseLightColor = false;
  std::vector<KV_Light> m_Lights;
  KV_Color m_AmbientColor{0, 0, 0};
  int m_nShadowMapSize = 1024;
  int m_nNumSamples = 0;
  int m_nTransparencyPasses = 1;
  KV_3dVector m_ShadowBias{0, 0, 0};
  uint16_t m_nShadowBitDepth = 0;
  uint16_t m_nStipplePattern = 0;

 private:
  std::wstring m_name;
  KV_UUID m_uuid;
  const CRuntimeClass* m_pipeline = nullptr;
};

class DisplayAttrsMgrListDesc {
 public:
  // Loads the attributes from a profile section (an entry made in code).
  bool LoadProfile(const wchar_t* section, const CUlvaneProfileContext& profile);
  // Re-makes the attribute object as an object of another class (derived from
  // CDisplayPipelineAttributes), keeping its settings, then runs nothing else.
  bool ReplaceAttributes(const CRuntimeClass* attributesClass);

  std::unique_ptr<CDisplayPipelineAttributes> m_pAttrs;
  bool m_bAddToMenu = true;
  bool m_bSupportsShading = true;
  uint16_t m_nSortOrder = 0;
  uint16_t m_flags = 0;
};

class CUlvaneDisplayAttrsMgr {
 public:
  static DisplayAttrsMgrListDesc* FindDisplayAttrsDesc(const KV_UUID& id);
  static DisplayAttrsMgrListDesc* FindDisplayAttrsDescByName(const wchar_t* englishName);
  // A new entry holding fresh default attributes with a new uuid.
  static DisplayAttrsMgrListDesc* AppendNewEntry();
  static bool DeleteEntry(const KV_UUID& id);
  static int Count();
  static DisplayAttrsMgrListDesc* At(int index);
  // Adds an entry for every "[DisplayMode...]" section of the file; answers
  // the number added (entries whose uuid exists are replaced).
  static int LoadProfileFile(const wchar_t* fileName);
  // Drops every entry and adds the host's own modes ("Wireframe", "Shaded").
  static void ResetToBuiltIns();
};

extern const KV_UUID UlvaneWireframeModeUuid;
extern const KV_UUID UlvaneShadedModeUuid;
