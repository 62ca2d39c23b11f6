#pragma once
// Display modes: attribute records (materials, background, lighting, which
// pipeline class draws them) kept by the display-attributes manager. The
// host's own modes and any plug-in's come from profile files.

#include <memory>
#include <string>
#include <vector>

#include <ui/AfxObject.h>
#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/UlvaneProfile.h>

// The display material of one side (front or back faces) of a display mode.
class CDisplayAttributeMaterial {
 public:
  void Default();
  KV_Material m_Material;             // the display material
  KV_Color m_Color{255, 255, 255};    // the side's colour
  bool m_bUseWholeMaterial = false;   // the whole display material, not only its colour, shine and transparency
  bool m_bKeepColor = true;           // clear: the object's draw colour replaces the side's colour
  bool m_bUseObjectMaterial = true;   // the object's own material instead of the display material
};

class CDisplayPipelineAttributes : public CObject {
  DECLARE_DYNCREATE(CDisplayPipelineAttributes)
 public:
  // Background fill modes; 0 (older profiles) reads as bg_viewport.
  enum BackgroundMode {
    bg_viewport = 1,    // the application's viewport colour
    bg_solid = 2,       // the mode's solid colour
    bg_gradient_2 = 3,  // top to bottom: gradient colours 1 and 2
    bg_gradient_4 = 4,  // corners: 1 top left, 2 bottom left, 3 top right, 4 bottom right
    bg_bitmap = 5,      // the background bitmap file, stretched
    bg_none = 6,        // no background of the mode's own: the document's render background shows
  };
  // Lighting schemes: 2 the document's lights, 3 the mode's own lights.
  enum LightingScheme { ls_none = 0, ls_default = 1, ls_document = 2, ls_custom = 3 };
  static constexpr int kMaxLights = 8;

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
  // The fill mode as drawn: 0 and values outside 1..6 read as bg_viewport.
  int FillMode() const;
  // Adds one of the mode's own lights; false past kMaxLights.
  bool AddLight(const KV_Light& light);

  CDisplayAttributeMaterial m_FrontMaterial;
  CDisplayAttributeMaterial m_BackMaterial;
  bool m_bUseSeparateBack = false;  // back faces set apart: they show the back material
  bool m_bShadeSurface = true;
  bool m_bShowEdges = false;
  bool m_bShowCurves = true;
  bool m_bCullBackfaces = false;
  bool m_bFlatShade = false;   // faceted shading of every surface
  bool m_bSingleSided = false; // surfaces have one side
  int m_BackgroundMode = bg_viewport;
  KV_Color m_SolidColor{160, 160, 160};
  // Gradient colours 1 to 4 (see BackgroundMode for their places).
  KV_Color m_GradientColors[4] = {{200, 200, 200}, {120, 120, 120}, {200, 200, 200}, {120, 120, 120}};
  KV_wString m_BackgroundBitmap;  // file of the bitmap background
  int m_LightingScheme = ls_default;
  bool m_bShowHiddenLights = false;  // hidden document lights light the view too
  bool m_bUseLightColor = false;
  std::vector<KV_Light> m_Lights;    // the mode's own lights, at most kMaxLights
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
