#pragma once
// Render-kit contents: materials, textures and environments with named
// parameters, extra requirements of parameters, child contents in named
// slots, deep copies and a render CRC, and the document's content list.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/MpxVariant.h>

class CUlvaneDoc;
class CUlMpxTexture;

// Extra requirements of parameters as an automatic user interface sees them
// ("texture-on", "texture-amount" of the parameter behind a child slot).
class IAutoUIExtraRequirements {
 public:
  virtual ~IAutoUIExtraRequirements() = default;
  virtual bool GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, CUlMpxVariant& value) const = 0;
  virtual bool SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value,
                                            int setContext) = 0;
  virtual void* EVF(const wchar_t* functionName, void* data) = 0;
};

class CUlMpxContent : public CUlMpxObject {
 public:
  // Kind texts: "material", "environment", "texture".
  CUlMpxContent(const wchar_t* kind, const KV_UUID& typeId, const wchar_t* typeName);
  ~CUlMpxContent() override;
  CUlMpxContent(const CUlMpxContent&) = delete;
  CUlMpxContent& operator=(const CUlMpxContent&) = delete;

  const KV_UUID& InstanceId() const { return m_instanceId; }
  void SetInstanceId(const KV_UUID& id) { m_instanceId = id; }
  // Type: its id, internal name, the name shown to users and a description.
  virtual KV_UUID TypeId() const { return m_typeId; }
  virtual std::wstring TypeName() const { return m_typeName; }
  virtual std::wstring TypeDisplayName() const { return m_typeName; }
  virtual std::wstring TypeDescription() const { return L""; }
  // The render engine the content is made for and the plug-in that made it;
  // the host's own contents serve every engine.
  virtual KV_UUID RenderEngineId() const;
  virtual KV_UUID PlugInId() const;
  const std::wstring& Kind() const { return m_kind; }
  bool IsKind(const wchar_t* kind) const { return m_kind == kind; }
  const std::wstring& InstanceName() const { return m_name; }
  void SetInstanceName(const wchar_t* name) { m_name = name ? name : L""; }

  // A deep copy: parameters, extra requirements, the class's own state and
  // copies of every child in its slot. The copy keeps the instance id and
  // name, belongs to no document and has no parent. Null when a child cannot
  // be copied. Classes that no factory makes override it.
  virtual CUlMpxContent* MakeCopy() const;
  // CRC of everything that decides how the content renders: its type,
  // parameters, extra requirements, children (with their slots) and, for
  // textures, mapping and adjustments. Names and ids are not covered.
  virtual uint32_t RenderCRC() const;

  // Parameters by name; an unknown name answers a null variant.
  CUlMpxVariant GetParameter(const wchar_t* name) const;
  // Context: 0 programmatic, 1 user interface, 2 extra requirement, 3 render.
  bool SetParameter(const wchar_t* name, const CUlMpxVariant& value, int setContext = 0);
  bool HasParameter(const wchar_t* name) const { return name && m_params.count(name) != 0; }
  std::vector<std::wstring> ParameterNames() const;
  // Extra requirements of a parameter ("texture-on", "texture-amount");
  // true with the value when the content has one.
  virtual bool GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, CUlMpxVariant& value) const;
  // The same as a variant (null when there is none).
  CUlMpxVariant GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement) const;
  virtual bool SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value,
                                            int setContext);
  // (parameter, requirement) of every extra requirement the content holds.
  std::vector<std::pair<std::wstring, std::wstring>> ExtraRequirementNames() const;
  // The parameter behind a child slot and the slot behind a parameter; the
  // host's contents name both alike.
  static std::wstring ParamNameFromChildSlotName(const wchar_t* slot) { return slot ? slot : L""; }
  virtual std::wstring ChildSlotNameFromParamName(const wchar_t* paramName) const { return paramName ? paramName : L""; }

  // Children: each child sits in one named slot of its parent.
  const std::wstring& ChildSlotName() const { return m_childSlot; }
  void SetChildSlotName(const wchar_t* slot) { m_childSlot = slot ? slot : L""; }
  bool AddChild(CUlMpxContent* child);  // takes ownership; a slot holds one child
  CUlMpxContent* FindChild(const wchar_t* slot) const;
  bool DeleteChild(const wchar_t* slot);
  int ChildCount() const { return static_cast<int>(m_children.size()); }
  CUlMpxContent* Child(int index) const;
  class CChildIterator {
   public:
    explicit CChildIterator(const CUlMpxContent* parent) : m_parent(parent) {}
    CUlMpxContent* GetNextChild() { return m_parent ? m_parent->Child(m_next++) : nullptr; }

   private:
    const CUlMpxContent* m_parent;
    int m_next = 0;
  };
  CChildIterator GetChildIterator() const { return CChildIterator(this); }
  CUlMpxContent* Parent() const { return m_parent; }
  const CUlMpxContent* TopLevelParent() const;
  CUlMpxContent* TopLevelParent();

  // Document that holds the top-level content; null while unattached.
  CUlvaneDoc* Document() const;
  void SetDocument(CUlvaneDoc* doc) { m_doc = doc; }
  // Tells the document's render-kit sinks that the content changed; the
  // document's classic materials that it renders take its values first.
  void Changed(int changeContext = 0);

 protected:
  // Takes over the state of another content of the same kind (parameters,
  // extra requirements, name, id); classes with state of their own add it.
  virtual void CopyStateFrom(const CUlMpxContent& source);

 private:
  std::wstring m_kind;
  KV_UUID m_typeId;
  std::wstring m_typeName;
  KV_UUID m_instanceId;
  std::wstring m_name;
  std::wstring m_childSlot;
  std::map<std::wstring, CUlMpxVariant> m_params;
  std::map<std::wstring, CUlMpxVariant> m_extra;  // "param\nrequirement"
  std::vector<std::unique_ptr<CUlMpxContent>> m_children;
  CUlMpxContent* m_parent = nullptr;
  CUlvaneDoc* m_doc = nullptr;
};

class CUlMpxMaterial : public CUlMpxContent {
 public:
  CUlMpxMaterial(const KV_UUID& typeId, const wchar_t* typeName);
  static CUlMpxMaterial* Cast(CUlMpxContent* c);
  static const CUlMpxMaterial* Cast(const CUlMpxContent* c);
  // The classic material record this content stands for. With `forDataOnly`
  // only values are filled in; otherwise textures of bitmap children too.
  virtual void SimulateMaterial(KV_Material& out, bool forDataOnly = false) const;
  virtual std::wstring DiffuseTextureChildSlotName() const { return L"bitmap-texture"; }
  virtual std::wstring BumpTextureChildSlotName() const { return L"bump-texture"; }
  virtual std::wstring TransparencyTextureChildSlotName() const { return L"transparency-texture"; }
  virtual std::wstring EnvironmentTextureChildSlotName() const { return L"environment-texture"; }
};

// The host's basic material: "diffuse", "transparency-color", "emission"
// (colours), "shine" (0..1), "transparency", "reflectivity", "ior",
// "disable-lighting", and four texture slots whose parameters carry the
// extra requirements "texture-on" and "texture-amount" (percent).
class CUlMpxBasicMaterial : public CUlMpxMaterial {
 public:
  CUlMpxBasicMaterial();
  void SimulateMaterial(KV_Material& out, bool forDataOnly = false) const override;
};

class CUlMpxEnvironment : public CUlMpxContent {
 public:
  CUlMpxEnvironment(const KV_UUID& typeId, const wchar_t* typeName);
  static CUlMpxEnvironment* Cast(CUlMpxContent* c);
  static const CUlMpxEnvironment* Cast(const CUlMpxContent* c);
  std::wstring BackgroundTextureChildSlotName() const { return L"background"; }
  // The texture the environment shows (its background child), or null.
  const CUlMpxTexture* Texture() const;
  // Colour, background texture and its projection number (0 automatic,
  // 1 equirect, 2 light probe, 3 emap, 4 planar, 5 box, 6 vertical cross,
  // 7 horizontal cross, 8 hemispherical).
  struct Simulation {
    CUlMpxColor backgroundColor;
    std::wstring backgroundFile;
    int backgroundProjection = 0;
  };
  void SimulateEnvironment(Simulation& out) const;
};

// Type ids of the host's own content types.
extern const KV_UUID uuidBasicMaterialType;
extern const KV_UUID uuidBlendMaterialType;
extern const KV_UUID uuidBasicEnvironmentType;
// The render engine of the host's own contents and the render kit's plug-in id.
extern const KV_UUID uuidUniversalRenderEngine;
extern const KV_UUID uuidRenderKitPlugIn;

// A basic material whose parameters and texture children come from a
// classic material.
CUlMpxMaterial* UlMpxNewBasicMaterial(const KV_Material& material);
// A classic material and the basic material that renders it are one
// material. An edit of the classic one (from `before` to `after`) carries
// onto the basic material each value and texture slot it changed (every
// one when `before` is null); what the edit left alone keeps the content's
// own value, so a content that carries more than a classic material can say
// (a procedural texture, finer colours) keeps it. A changed picture file
// goes into the slot's image texture, or into a new bitmap texture when the
// slot holds none.
void UlMpxCarryMaterialEdit(CUlMpxMaterial& basic, const KV_Material* before, const KV_Material& after);
// The other way: the classic material takes the basic material's colours,
// values and its four texture kinds (file, on, amount, mapping); its name,
// ids, ambient colour, library and the textures' other settings stay.
void UlMpxFollowBasicMaterial(KV_Material& classic, const CUlMpxMaterial& basic);
// An edit of a classic material (from `before` to `edited`) put back by
// undo or redo onto the material as it is `now`: each of the values that
// UlMpxFollowBasicMaterial sets, and each of the four texture kinds, that
// the edit left alone takes its value in `now` (what an edit of the basic
// material since put there); `edited` keeps the rest.
void UlMpxKeepFollowedValues(KV_Material& edited, const KV_Material& before, const KV_Material& now);
// A basic environment ("background-color").
CUlMpxEnvironment* UlMpxNewBasicEnvironment(const CUlMpxColor& background);

// Content found by instance id in any open document (top level or child).
CUlMpxContent* UlMpxFindContentInstance(const KV_UUID& instanceId);
