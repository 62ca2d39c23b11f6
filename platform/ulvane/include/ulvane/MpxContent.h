#pragma once
// Render-kit contents: materials, textures and environments with named
// parameters, child contents in named slots and the document's content list.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvMaterial.h>
#include <ulvane/MpxVariant.h>

class CUlvaneDoc;

class CUlMpxContent {
 public:
  // Kind texts: "material", "environment", "texture".
  CUlMpxContent(const wchar_t* kind, const KV_UUID& typeId, const wchar_t* typeName);
  virtual ~CUlMpxContent();
  CUlMpxContent(const CUlMpxContent&) = delete;
  CUlMpxContent& operator=(const CUlMpxContent&) = delete;

  const KV_UUID& InstanceId() const { return m_instanceId; }
  void SetInstanceId(const KV_UUID& id) { m_instanceId = id; }
  const KV_UUID& TypeId() const { return m_typeId; }
  const std::wstring& TypeName() const { return m_typeName; }
  const std::wstring& Kind() const { return m_kind; }
  bool IsKind(const wchar_t* kind) const { return m_kind == kind; }
  const std::wstring& InstanceName() const { return m_name; }
  void SetInstanceName(const wchar_t* name) { m_name = name ? name : L""; }

  // Parameters by name; an unknown name answers a null variant.
  CUlMpxVariant GetParameter(const wchar_t* name) const;
  // Context: 0 programmatic, 1 user interface, 2 extra requirement.
  bool SetParameter(const wchar_t* name, const CUlMpxVariant& value, int setContext = 0);
  bool HasParameter(const wchar_t* name) const { return m_params.count(name) != 0; }
  std::vector<std::wstring> ParameterNames() const;
  // Extra requirements of a parameter ("texture-on", "texture-amount").
  CUlMpxVariant GetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement) const;
  bool SetExtraRequirementParameter(const wchar_t* paramName, const wchar_t* requirement, const CUlMpxVariant& value, int setContext);
  static std::wstring ParamNameFromChildSlotName(const wchar_t* slot) { return slot ? slot : L""; }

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
  // Tells the document's render-kit sinks that the content changed.
  void Changed(int changeContext = 0);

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
  // The classic material record this content stands for.
  void SimulateMaterial(KV_Material& out) const;
  std::wstring DiffuseTextureChildSlotName() const { return L"bitmap-texture"; }
  std::wstring BumpTextureChildSlotName() const { return L"bump-texture"; }
  std::wstring TransparencyTextureChildSlotName() const { return L"transparency-texture"; }
  std::wstring EnvironmentTextureChildSlotName() const { return L"environment-texture"; }
};

class CUlMpxTexture : public CUlMpxContent {
 public:
  CUlMpxTexture(const KV_UUID& typeId, const wchar_t* typeName);
  static CUlMpxTexture* Cast(CUlMpxContent* c);
};

class CUlMpxEnvironment : public CUlMpxContent {
 public:
  CUlMpxEnvironment(const KV_UUID& typeId, const wchar_t* typeName);
  static CUlMpxEnvironment* Cast(CUlMpxContent* c);
};

// Type ids of the host's own content types.
extern const KV_UUID uuidBasicMaterialType;
extern const KV_UUID uuidBasicEnvironmentType;
extern const KV_UUID uuidBitmapTextureType;
extern const KV_UUID uuidSimpleBitmapTextureType;

// A basic material ("color", "shine", "transparency", "reflectivity", "ior",
// "emission") whose parameters come from a classic material.
CUlMpxMaterial* UlMpxNewBasicMaterial(const KV_Material& material);
// A basic environment ("background-color").
CUlMpxEnvironment* UlMpxNewBasicEnvironment(const CUlMpxColor& background);
// A bitmap texture ("filename").
CUlMpxTexture* UlMpxNewBasicTexture(const wchar_t* fileName);

// Content found by instance id in any open document (top level or child).
CUlMpxContent* UlMpxFindContentInstance(const KV_UUID& instanceId);
