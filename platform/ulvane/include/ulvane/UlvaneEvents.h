/*
 * Carries changes in documents, commands and the render kit to plug-in code through virtual
 * callbacks. There are three families of listener: general watchers, watchers of object
 * transforms, and render-kit sinks. For the first and last, the caller hands a notify template a
 * small callable, which a for-each function runs on the listeners and which picks the method and
 * its arguments; transform watchers get a filled parameter record instead. Watchers need both
 * registering and enabling before they hear anything, while sinks have one enabled switch. Every
 * listener starts out disabled.
 */
#pragma once
// Event watchers: plug-ins derive from CUlvaneEventWatcher and override the
// notices they want. A watcher hears notices only while it is registered and
// enabled. Notices arrive on the UI thread in registration order.

#include <ulvane/KvInstanceDefinition.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/UlvaneObject.h>

// The notices pass these types by reference or pointer, so declarations are enough here; an
// override that uses the document's members must include UlvaneDoc.h itself.
class CUlvaneDoc;
class CUlvaneCommand;
class CUlvaneCommandContext;
class CUlMpxContent;

class CUlvaneEventWatcher {
 public:
  enum TableEvent { table_added = 0, table_deleted = 1, table_undeleted = 2, table_modified = 3, table_sorted = 4 };
  // The numbers skip 3, so the kinds cannot serve as a gapless array index.
  enum UndoEventKind {
    begin_recording = 0,
    end_recording = 1,
    purge_record = 2,
    begin_undo = 4,
    end_undo = 5,
    begin_redo = 6,
    end_redo = 7,
  };

  CUlvaneEventWatcher() = default;
  virtual ~CUlvaneEventWatcher();
  // A memberwise copy would take over m_registered and claim a registration that was made for
  // another object.
  CUlvaneEventWatcher(const CUlvaneEventWatcher&) = delete;
  CUlvaneEventWatcher& operator=(const CUlvaneEventWatcher&) = delete;

  void Register();
  void UnRegister();
  // Sets the flag and leaves the registration alone, so a watcher can be muted for a while and
  // then resumed.
  void Enable(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  bool IsRegistered() const { return m_registered; }

  // The notices have empty bodies rather than being pure, so a plug-in overrides just the ones it
  // needs; the void casts keep unused parameters from raising warnings.
  virtual void OnCloseDocument(CUlvaneDoc& doc) { (void)doc; }
  virtual void OnNewDocument(CUlvaneDoc& doc) { (void)doc; }
  virtual void OnBeginOpenDocument(CUlvaneDoc& doc, const wchar_t* fileName, bool merge, bool reference) { (void)doc, (void)fileName, (void)merge, (void)reference; }
  virtual void OnEndOpenDocument(CUlvaneDoc& doc, const wchar_t* fileName, bool merge, bool reference) { (void)doc, (void)fileName, (void)merge, (void)reference; }
  virtual void OnBeginSaveDocument(CUlvaneDoc& doc, const wchar_t* fileName) { (void)doc, (void)fileName; }
  virtual void OnEndSaveDocument(CUlvaneDoc& doc, const wchar_t* fileName) { (void)doc, (void)fileName; }
  virtual void OnDocumentPropertiesChanged(CUlvaneDoc& doc) { (void)doc; }
  virtual void OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) { (void)command, (void)context; }
  virtual void OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context, int result) { (void)command, (void)context, (void)result; }
  virtual void OnAddObject(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  virtual void OnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  // Both objects carry the same uuid and the old one stays in the document as deleted, so tell
  // them apart by reference, not by id.
  virtual void OnReplaceObject(CUlvaneDoc& doc, CUlvaneObject& oldObject, CUlvaneObject& newObject) { (void)doc, (void)oldObject, (void)newObject; }
  virtual void OnUnDeleteObject(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  virtual void OnModifyObjectAttributes(CUlvaneDoc& doc, CUlvaneObject& object, const CUlvaneObjectAttributes& oldAttributes) { (void)doc, (void)object, (void)oldAttributes; }
  virtual void OnUpdateObjectMesh(CUlvaneDoc& doc, CUlvaneObject& object) { (void)doc, (void)object; }
  virtual void LayerTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const CUlvaneLayer* oldLayer) { (void)event, (void)doc, (void)index, (void)oldLayer; }
  // Modify and delete notices carry the definition's record from before.
  virtual void InstanceDefinitionTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_InstanceDefinition* oldDefinition) {
    (void)event, (void)doc, (void)index, (void)oldDefinition;
  }
  virtual void LightTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_Light* oldLight) { (void)event, (void)doc, (void)index, (void)oldLight; }
  virtual void MaterialTableEvent(TableEvent event, CUlvaneDoc& doc, int index, const KV_Material* oldMaterial) { (void)event, (void)doc, (void)index, (void)oldMaterial; }
  virtual void TextureMappingTableEvent(TableEvent event, CUlvaneDoc& doc, int index) { (void)event, (void)doc, (void)index; }
  virtual void UndoEvent(UndoEventKind event, unsigned int recordSerial, const CUlvaneCommand* command) { (void)event, (void)recordSerial, (void)command; }
  // The document comes as a pointer here, not a reference as in the other document notices, so an
  // override should allow for null.
  virtual void OnSetActiveDocument(CUlvaneDoc* doc) { (void)doc; }
  // A user string of the document (object null) or of an object changed.
  virtual void OnUserStringChanged(CUlvaneDoc& doc, CUlvaneObject* object, const wchar_t* key) { (void)doc, (void)object, (void)key; }

 private:
  bool m_enabled = false;
  bool m_registered = false;
};

// Runs `notify` on every registered, enabled watcher (in registration order).
// A watcher may unregister itself or others from inside a notice.
template <typename F>
void UlvaneNotifyWatchers(F notify);
// Takes a plain function pointer and an untyped argument, which lets the loop be an ordinary
// function instead of a template that exposes the watcher list.
void UlvaneForEachWatcher(void (*call)(CUlvaneEventWatcher&, void*), void* data);

template <typename F>
void UlvaneNotifyWatchers(F notify) {
  // The lambda captures nothing, so it converts to a function pointer; the callable travels as the
  // void pointer and is cast back to its own type F. It points at this function's by-value
  // parameter, so it is valid only until this call returns.
  UlvaneForEachWatcher([](CUlvaneEventWatcher& w, void* data) { (*static_cast<F*>(data))(w); }, &notify);
}

// Watchers of one kind of extended notice: the objects of a TransformObjects
// edit, before and after they move.
class CUlvaneTransformObjectsParams {
 public:
  CUlvaneDoc* m_doc = nullptr;
  int m_objectCount = 0;
  // Borrowed array of m_objectCount pointers: with a count of 3, entries 0 to 2 may be read.
  CUlvaneObject* const* m_objects = nullptr;
  KV_Xform m_xform;
};

// The kind is fixed at construction, so a plug-in that wants notices both before and after a move
// needs two watchers.
class CUlvaneEventWatcherEx {
 public:
  enum Kind { before_transform_objects = 1, after_transform_objects = 2 };
  explicit CUlvaneEventWatcherEx(Kind kind) : m_kind(kind) {}
  virtual ~CUlvaneEventWatcherEx();
  CUlvaneEventWatcherEx(const CUlvaneEventWatcherEx&) = delete;
  CUlvaneEventWatcherEx& operator=(const CUlvaneEventWatcherEx&) = delete;
  Kind WatcherKind() const { return m_kind; }
  void Register();
  void UnRegister();
  void Enable(bool on) { m_enabled = on; }
  bool IsEnabled() const { return m_enabled; }
  virtual void Notify(const CUlvaneTransformObjectsParams& params) = 0;

 private:
  Kind m_kind;
  bool m_enabled = false;
  bool m_registered = false;
};
// Runs Notify on every registered, enabled extended watcher of that kind.
void UlvaneNotifyWatchersEx(CUlvaneEventWatcherEx::Kind kind, const CUlvaneTransformObjectsParams& params);

// Render-kit notices. Sinks hear them while enabled.
class CUlMpxEventSinkBase {
 public:
  virtual ~CUlMpxEventSinkBase() = default;
  virtual void OnContentListCleared() {}
  // The flags are separate bits, to be tested with a bitwise and: sun and ground plane together
  // would be 4 + 16 = 20 (0x14), which equals neither flag.
  virtual void OnDocumentSettingsChanged(unsigned int flags) { (void)flags; }
  virtual void OnContentModified(CUlMpxContent& content, int changeContext) { (void)content, (void)changeContext; }
  virtual void OnCurrentContentChanged(const wchar_t* kind) { (void)kind; }
  virtual void OnRenderPlugInChanged() {}
  virtual void OnRestartRequested() {}
  // The data has no type of its own, so compare eventId before casting it; the object-data event,
  // for one, passes an object.
  virtual void OnCustomEvent(const KV_UUID& eventId, void* data) { (void)eventId, (void)data; }
};

class CUlMpxEventSink : public CUlMpxEventSinkBase {
 public:
  CUlMpxEventSink() = default;
  ~CUlMpxEventSink() override;
  CUlMpxEventSink(const CUlMpxEventSink&) = delete;
  CUlMpxEventSink& operator=(const CUlMpxEventSink&) = delete;
  void Enable(bool on);
  bool IsEnabled() const { return m_enabled; }

 private:
  bool m_enabled = false;
};
void UlMpxForEachSink(void (*call)(CUlMpxEventSinkBase&, void*), void* data);
template <typename F>
void UlMpxNotifySinks(F notify) {
  // Same hand-over as in UlvaneNotifyWatchers; since the callable is taken by value, results must
  // leave it through reference captures.
  UlMpxForEachSink([](CUlMpxEventSinkBase& s, void* data) { (*static_cast<F*>(data))(s); }, &notify);
}
// Document-settings flags of the render kit.
enum : unsigned int { UL_mpx_settings_sun = 4, UL_mpx_settings_ground_plane = 0x10 };
