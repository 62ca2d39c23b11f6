#pragma once
// Documents: objects, block definitions, layers, materials, render-kit
// contents, render settings, plug-in data, and undo records.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvTextureMapping.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneObject.h>

class CUlvaneDoc;
class CUlvaneApp;

class CUlvaneDocProperties {
 public:
  const KV_3dmRenderSettings& RenderSettings() const { return m_render; }
  void SetRenderSettings(const KV_3dmRenderSettings& settings) { m_render = settings; }
  // Linear workflow of the render kit.
  bool m_linear_workflow = false;
  float m_linear_workflow_gamma = 2.2f;

 private:
  KV_3dmRenderSettings m_render;
};

// A custom step of an undo record: called with bUndo true on undo, false on
// redo. Owned by the record.
class CUlvaneUndoEventHandler {
 public:
  virtual ~CUlvaneUndoEventHandler() = default;
  virtual void Undo(const CUlvaneApp& app, CUlvaneDoc& doc, bool bUndo) = 0;
};

// Iterates live objects of a document. State filter: 1 normal, 2 locked,
// 3 both; category filter: 1 model, 2 page, 3 both. Lights are included only
// when `includeLights` is set.
class CUlvaneObjectIterator {
 public:
  CUlvaneObjectIterator(const CUlvaneDoc& doc, int stateFilter = 3, int categoryFilter = 3);
  void IncludeLights(bool on) { m_lights = on; }
  CUlvaneObject* First();
  CUlvaneObject* Next();

 private:
  const CUlvaneDoc& m_doc;
  int m_category;
  bool m_lights = false;
  size_t m_next = 0;
};

class CUlvaneDoc {
 public:
  CUlvaneDoc();
  ~CUlvaneDoc();
  CUlvaneDoc(const CUlvaneDoc&) = delete;
  CUlvaneDoc& operator=(const CUlvaneDoc&) = delete;

  unsigned int RuntimeSerialNumber() const { return m_serial; }
  static CUlvaneDoc* FromRuntimeSerialNumber(unsigned int serial);
  const std::wstring& PathName() const { return m_path; }
  void SetPathName(const std::wstring& path) { m_path = path; }

  // Objects. Added objects get a new uuid when theirs is nil or taken.
  CUlvaneObject* AddObject(std::unique_ptr<CUlvaneObject> object);
  CUlvaneMeshObject* AddMeshObject(const KV_Mesh& mesh, const CUlvaneObjectAttributes* attributes = nullptr);
  CUlvaneLight* AddLight(const KV_Light& light, const CUlvaneObjectAttributes* attributes = nullptr);
  CUlvaneInstanceObject* AddInstanceObject(int definitionIndex, const KV_Xform& xform, const CUlvaneObjectAttributes* attributes = nullptr);
  bool DeleteObject(CUlvaneObject* object);
  bool UndeleteObject(CUlvaneObject* object);
  // Replaces the object by a copy of `replacement` (same uuid); the old one
  // stays in the document, deleted, for undo. Answers the new object.
  CUlvaneObject* ReplaceObject(CUlvaneObject* object, std::unique_ptr<CUlvaneObject> replacement);
  bool ModifyObjectAttributes(CUlvaneObject* object, const CUlvaneObjectAttributes& attributes);
  // Tells the watchers that the object's render mesh changed.
  void UpdateObjectMesh(CUlvaneObject* object);
  CUlvaneObject* LookupObject(const KV_UUID& id) const;  // live objects only
  int ObjectCount() const;                               // live objects
  const std::vector<std::unique_ptr<CUlvaneObject>>& AllObjects() const { return m_objects; }
  KV_BoundingBox BoundingBox() const;

  // Block definitions. Objects handed over become instance geometry.
  int AddInstanceDefinition(const wchar_t* name, std::vector<std::unique_ptr<CUlvaneObject>> objects);
  const CUlvaneInstanceDefinition* InstanceDefinition(int index) const;
  int InstanceDefinitionCount() const { return static_cast<int>(m_idefs.size()); }
  int FindInstanceDefinition(const wchar_t* name) const;

  // Layers.
  int AddLayer(const CUlvaneLayer& layer);
  bool ModifyLayer(int index, const CUlvaneLayer& layer);
  const CUlvaneLayer* Layer(int index) const;
  int LayerCount() const { return static_cast<int>(m_layers.size()); }
  int FindLayer(const wchar_t* name) const;

  // Materials; index -1 is the default material.
  int AddMaterial(const KV_Material& material);
  bool ModifyMaterial(int index, const KV_Material& material);
  const KV_Material* Material(int index) const;
  int MaterialCount() const { return static_cast<int>(m_materials.size()); }
  int FindMaterial(const wchar_t* name) const;
  const KV_Material& DefaultMaterial() const { return m_defaultMaterial; }
  // The material an object renders with (object or layer source).
  const KV_Material& ObjectMaterial(const CUlvaneObject& object) const;
  // Texture mappings. Adding answers the index, -1 when the id is nil or taken.
  int AddTextureMapping(const KV_TextureMapping& mapping);
  const KV_TextureMapping* TextureMapping(int index) const;
  int TextureMappingCount() const { return static_cast<int>(m_mappings.size()); }
  int FindTextureMapping(const KV_UUID& id) const;
  // Lights (light objects) in the order added.
  std::vector<CUlvaneLight*> Lights() const;
  bool ModifyLight(CUlvaneLight* light, const KV_Light& newLight);

  // Render-kit contents at the top level of the document (owned).
  CUlMpxContent* AttachContent(std::unique_ptr<CUlMpxContent> content);
  bool DetachContent(const KV_UUID& instanceId);
  CUlMpxContent* FindContent(const KV_UUID& instanceId) const;
  const std::vector<std::unique_ptr<CUlMpxContent>>& Contents() const { return m_contents; }
  // Instance id of the current content of a kind ("environment"), nil when none.
  KV_UUID CurrentContentInstanceId(const wchar_t* kind) const;
  void SetCurrentContentInstanceId(const wchar_t* kind, const KV_UUID& id);

  CUlMpxDocSun& Sun() { return m_sun; }
  const CUlMpxDocSun& Sun() const { return m_sun; }
  CUlMpxGroundPlane& GroundPlane() { return m_groundPlane; }
  const CUlMpxGroundPlane& GroundPlane() const { return m_groundPlane; }
  // Tells the render-kit sinks that the sun (flag 4) or ground plane (0x10) changed.
  void DocumentSettingsChanged(unsigned int flags);

  CUlvaneDocProperties& Properties() { return m_properties; }
  const CUlvaneDocProperties& Properties() const { return m_properties; }
  void SetRenderSettings(const KV_3dmRenderSettings& settings);

  // Plug-in data written with the document, one block of bytes per plug-in.
  void SetPlugInData(const KV_UUID& plugInId, const std::vector<uint8_t>& bytes);
  bool GetPlugInData(const KV_UUID& plugInId, std::vector<uint8_t>& bytes) const;
  const std::map<KV_UUID, std::vector<uint8_t>>& AllPlugInData() const { return m_plugInData; }

  // Document user data of plug-ins (see CUlvaneObject for the rules).
  bool AttachUserData(KV_UserData* data) { return m_userData.Attach(data); }
  KV_UserData* GetUserData(const KV_UUID& classUuid) const { return m_userData.Get(classUuid); }
  KV_UserData* DetachUserData(const KV_UUID& classUuid) { return m_userData.Detach(classUuid); }
  const KV_UserDataList& UserData() const { return m_userData; }
  // Saved user data whose class was not registered when the file was read;
  // written back unchanged on save. Owner is "document" or an object uuid.
  struct StoredUserData {
    std::string owner;
    KV_UUID classUuid;
    std::vector<uint8_t> bytes;
  };
  std::vector<StoredUserData>& UnknownUserData() { return m_unknownUserData; }
  const std::vector<StoredUserData>& UnknownUserData() const { return m_unknownUserData; }

  // Undo records. Changes made between Begin and End form one record; the
  // outermost End closes it. Answers the record's serial, 0 on refusal.
  unsigned int BeginUndoRecord(const wchar_t* description);
  bool EndUndoRecord(unsigned int serial);
  bool IsRecordingUndo() const { return m_recordDepth > 0; }
  // Adds a custom step to the record being recorded; false (and the handler
  // deleted) when nothing is being recorded.
  bool AddCustomUndoEvent(CUlvaneUndoEventHandler* handler);
  bool Undo();
  bool Redo();
  int UndoRecordCount() const { return static_cast<int>(m_undo.size()); }
  int RedoRecordCount() const { return static_cast<int>(m_redo.size()); }
  std::wstring UndoDescription() const;

  // Redraws every view of the document.
  void Regen();
  void Redraw() { Regen(); }
  bool IsModified() const { return m_modified; }
  void SetModified(bool on) { m_modified = on; }

 private:
  struct UndoStep {
    std::function<void(bool undo)> apply;
    std::unique_ptr<CUlvaneUndoEventHandler> custom;
  };
  struct UndoRecord {
    unsigned int serial = 0;
    std::wstring description;
    std::vector<UndoStep> steps;
  };
  void Record(std::function<void(bool undo)> step);
  void Changed();
  void RunRecord(UndoRecord& record, bool undo);
  std::unique_ptr<CUlvaneObject>* Slot(const CUlvaneObject* object);

  unsigned int m_serial;
  std::wstring m_path;
  std::vector<std::unique_ptr<CUlvaneObject>> m_objects;
  std::vector<std::unique_ptr<CUlvaneInstanceDefinition>> m_idefs;
  std::vector<CUlvaneLayer> m_layers;
  std::vector<KV_Material> m_materials;
  std::vector<KV_TextureMapping> m_mappings;
  KV_Material m_defaultMaterial;
  std::vector<std::unique_ptr<CUlMpxContent>> m_contents;
  std::map<std::wstring, KV_UUID> m_currentContent;
  CUlvaneDocProperties m_properties;
  CUlMpxDocSun m_sun;
  CUlMpxGroundPlane m_groundPlane;
  std::map<KV_UUID, std::vector<uint8_t>> m_plugInData;
  KV_UserDataList m_userData;
  std::vector<StoredUserData> m_unknownUserData;
  std::vector<UndoRecord> m_undo;
  std::vector<UndoRecord> m_redo;
  UndoRecord m_recording;
  int m_recordDepth = 0;
  bool m_replaying = false;
  bool m_modified = false;
  unsigned int m_nextUndoSerial = 1;
};
