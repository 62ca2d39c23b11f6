#pragma once
// The host event watcher embedded in the plug-in object: it hears the
// host's document, table, undo and command notices, the render kit's notices
// and the before- and after-transform notices while a raytraced view holds
// the renderer, and turns them into scene events of the plug-in's event
// machine. Off (disabled and unregistered) while no client holds the
// renderer; a restart of the session leaves it as it is.
//
// A replacement that the host reports as replace, delete and add (or
// undelete) reaches the receivers as one modification; objects that a
// transform moves are reported once each after the transform.

#include <string>
#include <vector>

#include <ulvane/UlvaneEvents.h>

#include "Utilities/TolvekHashMap.h"

class CUlvaneDoc;
class CUlvaneObject;

// One of the two transform notices as a base of its own, so that one object
// can hear both.
template <CUlvaneEventWatcherEx::Kind kKind>
class CTolvekTransformWatcher : public CUlvaneEventWatcherEx {
 public:
  CTolvekTransformWatcher() : CUlvaneEventWatcherEx(kKind) {}
  void Notify(const CUlvaneTransformObjectsParams& params) override { OnTransformNotice(kKind, params); }

 protected:
  virtual void OnTransformNotice(Kind kind, const CUlvaneTransformObjectsParams& params) = 0;
};
using CTolvekBeforeTransformWatcher = CTolvekTransformWatcher<CUlvaneEventWatcherEx::before_transform_objects>;
using CTolvekAfterTransformWatcher = CTolvekTransformWatcher<CUlvaneEventWatcherEx::after_transform_objects>;

class CTolvekEventWatcher : public CUlvaneEventWatcher,
                            public CUlMpxEventSink,
                            public CTolvekBeforeTransformWatcher,
                            public CTolvekAfterTransformWatcher {
 public:
  CTolvekEventWatcher() = default;
  ~CTolvekEventWatcher() override;

  // The host watcher, then the before- and after-transform watchers.
  void Register();
  void Unregister();
  // The host watcher, both transform watchers and the render-kit sink.
  // Switching on forgets what earlier notices left behind (a pending
  // replacement, objects of a transform that never finished).
  void Enable(bool on);
  // Registered and enabled.
  void SwitchOn();
  // Disabled and unregistered.
  void SwitchOff();
  bool IsRegistered() const { return CUlvaneEventWatcher::IsRegistered(); }
  bool IsEnabled() const { return CUlvaneEventWatcher::IsEnabled(); }
  bool IsOn() const { return IsRegistered() && IsEnabled(); }

  // Reports the new object of a replacement as modified.
  virtual void OnObjectReplaced(CUlvaneDoc& doc, CUlvaneObject& oldObject, CUlvaneObject& newObject);

  // "Render", "RenderPreview", "RenderInWindow", "RenderWindow" and
  // "ReduceMesh" pause the rendering view while they run.
  static bool IsPausingCommand(const wchar_t* englishName);
  // Their names in the wide string's order (made on first use).
  static const std::vector<std::wstring>& PausingCommandNames();

  // Host notices.
  void OnCloseDocument(CUlvaneDoc& doc) override;
  void OnDocumentPropertiesChanged(CUlvaneDoc& doc) override;
  void OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) override;
  void OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context, int result) override;
  void OnAddObject(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnReplaceObject(CUlvaneDoc& doc, CUlvaneObject& oldObject, CUlvaneObject& newObject) override;
  void OnUnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void OnModifyObjectAttributes(CUlvaneDoc& doc, CUlvaneObject& object,
                                const CUlvaneObjectAttributes& oldAttributes) override;
  void OnUpdateObjectMesh(CUlvaneDoc& doc, CUlvaneObject& object) override;
  void LayerTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const CUlvaneLayer* oldLayer) override;
  void InstanceDefinitionTableEvent(TableEvent event, CUlvaneDoc& doc, int index,
                                    const KV_InstanceDefinition* oldDefinition) override;
  void LightTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_Light* oldLight) override;
  void MaterialTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_Material* oldMaterial) override;
  void TextureMappingTableEvent(TableEvent event, CUlvaneDoc& doc, int index) override;
  void UndoEvent(UndoEventKind event, unsigned int recordSerial, const CUlvaneCommand* command) override;

  // Render-kit notices.
  void OnContentListCleared() override {}
  void OnDocumentSettingsChanged(unsigned int flags) override;
  void OnContentModified(CUlMpxContent& content, int changeContext) override;
  void OnCurrentContentChanged(const wchar_t* kind) override;
  void OnRenderPlugInChanged() override;
  void OnRestartRequested() override;
  void OnCustomEvent(const KV_UUID& eventId, void* data) override;

  // What the watcher holds between notices (tests look).
  const CUlvaneObject* PendingReplacedObject() const { return m_pPendingReplaced; }
  uint64_t TransformedObjectCount() const { return m_transformed.GetCount(); }

 protected:
  void OnTransformNotice(CUlvaneEventWatcherEx::Kind kind, const CUlvaneTransformObjectsParams& params) override;

 private:
  void OnBeforeTransform(const CUlvaneTransformObjectsParams& params);
  void OnAfterTransform();
  bool InTransformMap(const CUlvaneObject& object) const;
  // A light object sends the light event, any other object the object event.
  void ShownOrHidden(CUlvaneDoc& doc, CUlvaneObject& object, bool visible);
  void LayerVisibilityChanged(CUlvaneDoc& doc, int layerIndex, bool visible);
  void Forget();

  CUlvaneObject* m_pPendingReplaced = nullptr;
  // The document of the pending object, compared only (never followed) when
  // a document closes.
  const CUlvaneDoc* m_pPendingDoc = nullptr;
  // Objects of the transform in progress: uuid to their document.
  CTolvekHashMap<UUID, CUlvaneDoc*> m_transformed;
};
