#pragma once
// Documents: objects, block definitions, layers, materials, render-kit
// contents, render settings, plug-in data, and undo records.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvInstanceDefinition.h>
#include <ulvane/KvTextureMapping.h>
#include <ulvane/KvViewport.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxPlugIn.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneObject.h>

class CUlvaneDoc;
class CUlvaneApp;
class CUlvaneCommand;

enum UlvaneUnitSystem { UL_no_unit = 0, UL_millimeters = 2, UL_centimeters = 3, UL_meters = 4, UL_inches = 8, UL_feet = 9 };

class CUlvaneDocProperties {
 public:
  const KV_3dmRenderSettings& RenderSettings() const { return m_render; }
  void SetRenderSettings(const KV_3dmRenderSettings& settings) { m_render = settings; }
  UlvaneUnitSystem ModelUnits() const { return m_model_units; }
  // Linear workflow of the render kit.
  bool m_linear_workflow = false;
  float m_linear_workflow_gamma = 2.2f;
  UlvaneUnitSystem m_model_units = UL_meters;

 private:
  KV_3dmRenderSettings m_render;
};

// A custom step of an undo record: called with bUndo true on undo, false on
// redo, with the command that made the record (null outside commands) and
// the record's serial. Owned by the record.
class CUlvaneUndoEventHandler {
 public:
  virtual ~CUlvaneUndoEventHandler() = default;
  virtual void Undo(CUlvaneDoc& doc, const CUlvaneCommand* command, bool bUndo, unsigned int undoRecordSerial) = 0;
};

// The document's lights by light index (deleted ones included).
class CUlvaneLightTable {
 public:
  explicit CUlvaneLightTable(CUlvaneDoc& doc) : m_doc(doc) {}
  CUlvaneDoc& Document() const { return m_doc; }
  int LightCount() const;
  // Null for an index without a light.
  CUlvaneLight* Light(int index) const;
  // Replaces the light at `index` by `light` (its user data included; index
  // and id stay). `quiet` leaves the views alone. The undo serial is that of
  // the record the change belongs to, 0 for the open one.
  bool ModifyLight(const KV_Light& light, int index, bool quiet, unsigned int undoSerial);

 private:
  CUlvaneDoc& m_doc;
};

// Iterates live objects of a document. State filter (bits): 1 normal,
// 2 locked, 4 hidden; category filter: 1 model, 2 page, 3 both. Lights are
// included only when `includeLights` is set.
class CUlvaneObjectIterator {
 public:
  CUlvaneObjectIterator(const CUlvaneDoc& doc, int stateFilter = 3, int categoryFilter = 3);
  // The state bit of an object (1, 2 or 4).
  static int ObjectState(const CUlvaneObject& object);
  void IncludeLights(bool on) { m_lights = on; }
  CUlvaneObject* First();
  CUlvaneObject* Next();

 private:
  const CUlvaneDoc& m_doc;
  int m_state;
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
  // The preview picture the save commands draw (kept in memory; the text
  // format does not store it).
  const CUlvaneUiDib& Thumbnail() const { return m_thumbnail; }
  void SetThumbnail(const CUlvaneUiDib& picture) { m_thumbnail = picture; }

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
  // Changing the material assignment, mapping channels or decals also fires
  // the render kit's object-data custom event with the object.
  bool ModifyObjectAttributes(CUlvaneObject* object, const CUlvaneObjectAttributes& attributes);
  // User strings of the document and of objects; an empty value removes the
  // key. Watchers hear every change.
  bool SetDocumentUserString(const wchar_t* key, const wchar_t* value);
  bool GetDocumentUserString(const wchar_t* key, std::wstring& value) const;
  const std::map<std::wstring, std::wstring>& DocumentUserStrings() const { return m_userStrings; }
  bool SetObjectUserString(CUlvaneObject* object, const wchar_t* key, const wchar_t* value);
  // Asks the render kit's sinks to restart rendering.
  void RequestRestart();
  // Custom render meshes kept for a live object and the render plug-in that
  // asks for them (nil: every plug-in), in world coordinates. An empty list
  // removes them. A change requests a restart. False for an unknown object.
  bool SetCustomRenderMeshes(const KV_UUID& objectId, const KV_UUID& plugInId, std::vector<KV_Mesh> meshes);
  // The object's meshes for the plug-in, else those for every plug-in; null
  // when there are none.
  const std::vector<KV_Mesh>* CustomRenderMeshes(const KV_UUID& objectId, const KV_UUID& plugInId) const;
  using CustomMeshKey = std::pair<KV_UUID, KV_UUID>;  // object, plug-in
  const std::map<CustomMeshKey, std::vector<KV_Mesh>>& AllCustomRenderMeshes() const { return m_customMeshes; }
  // Moves objects by one transform: extended watchers hear one
  // before-transform notice (count and array) and one after-transform notice
  // around the replacements. Answers how many objects moved.
  int TransformObjects(const std::vector<CUlvaneObject*>& objects, const KV_Xform& xform);
  // Selected live objects in document order.
  std::vector<CUlvaneObject*> SelectedObjects() const;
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
  // Renames a definition; watchers get the record from before.
  bool ModifyInstanceDefinition(int index, const wchar_t* name);
  // Marks a definition deleted (its index stays taken); refused while a
  // live instance uses it.
  bool DeleteInstanceDefinition(int index);
  static KV_InstanceDefinition DefinitionRecord(const CUlvaneInstanceDefinition& definition);

  // Layers.
  int AddLayer(const CUlvaneLayer& layer);
  bool ModifyLayer(int index, const CUlvaneLayer& layer);
  const CUlvaneLayer* Layer(int index) const;
  int LayerCount() const { return static_cast<int>(m_layers.size()); }
  int FindLayer(const wchar_t* name) const;
  // Marks a layer deleted; its child layers move to the root. The default
  // layer (0) and layers that hold live objects are not deleted.
  bool DeleteLayer(int index);

  // Materials; index -1 is the default material. A classic material whose
  // render-kit content is a basic material is one material with it: an edit
  // of the classic material carries onto the content what it changed
  // (UlMpxCarryMaterialEdit) and an edit of the content shows in the classic
  // material (FollowContent); undo and redo of a classic edit put back, on
  // both, what the edit changed (the content's own edits since stay). Two
  // classic materials may name one content (a document's file may say so):
  // an edit of either shows in the content and so in the other.
  int AddMaterial(const KV_Material& material);
  bool ModifyMaterial(int index, const KV_Material& material);
  // The classic materials that a basic material renders take its values
  // (called by CUlMpxContent::Changed); a classic material that changes so
  // is reported as modified, outside the undo records (the content's own
  // edits are not recorded either).
  void FollowContent(const CUlMpxContent& content);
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
  bool ModifyTextureMapping(int index, const KV_TextureMapping& mapping);
  // Lights (light objects) in the order added.
  std::vector<CUlvaneLight*> Lights() const;
  bool ModifyLight(CUlvaneLight* light, const KV_Light& newLight);
  CUlvaneLightTable& LightTable() { return m_lightTable; }

  // The render engine (a render plug-in's id). A change tells the render
  // kit's sinks that the render plug-in changed.
  const KV_UUID& RenderEngine() const { return m_renderEngine; }
  void SetRenderEngine(const KV_UUID& plugInId);
  // Document properties; a change tells the watchers.
  void SetModelUnits(UlvaneUnitSystem units);
  void SetLinearWorkflow(bool on, float gamma);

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
  // Serial of the record being recorded; 0 when none is.
  unsigned int RecordingUndoSerial() const { return m_recordDepth > 0 ? m_recording.serial : 0; }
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
    const CUlvaneCommand* command = nullptr;
    std::wstring description;
    std::vector<UndoStep> steps;
  };
  void Record(std::function<void(bool undo)> step);
  // The edit of a classic material from `from` to `to`, made, undone or
  // redone: the entry takes `to` and the basic material it names (if it
  // keeps it) what `from` and `to` differ in; the values the content
  // shows in the entry that the edit left alone stay as they are now. The
  // other classic materials of the content follow it.
  void PutMaterialEdit(int index, const KV_Material& from, const KV_Material& to);
  // Sets a material's entry and tells the watchers.
  void PutMaterial(int index, const KV_Material& material);
  // FollowContent for every classic material but the one at `except`.
  void FollowContent(const CUlMpxContent& content, int except);
  void Changed();
  void RunRecord(UndoRecord& record, bool undo);
  std::unique_ptr<CUlvaneObject>* Slot(const CUlvaneObject* object);

  unsigned int m_serial;
  std::wstring m_path;
  CUlvaneUiDib m_thumbnail;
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
  CUlMpxGroundPlane m_groundPlane{nullptr};
  std::map<KV_UUID, std::vector<uint8_t>> m_plugInData;
  KV_UserDataList m_userData;
  std::vector<StoredUserData> m_unknownUserData;
  CUlvaneLightTable m_lightTable{*this};
  KV_UUID m_renderEngine;
  std::map<std::wstring, std::wstring> m_userStrings;
  std::map<CustomMeshKey, std::vector<KV_Mesh>> m_customMeshes;
  std::vector<UndoRecord> m_undo;
  std::vector<UndoRecord> m_redo;
  UndoRecord m_recording;
  int m_recordDepth = 0;
  bool m_replaying = false;
  bool m_modified = false;
  unsigned int m_nextUndoSerial = 1;
};
