#pragma once
// Document data records of a plug-in (a settings record that lives with the
// active document) and the classes that change them with undo:
//
// - a location says where the live record is and hears undo and redo;
// - a wrapper hands out read and write access; the first write access takes
//   a snapshot of the record (when recording), and when a modified,
//   recording wrapper goes, the snapshot becomes a custom step of a host undo
//   record. Undo and redo each swap the snapshot with the live record, so a
//   redo puts back what the undo replaced;
// - a reference counts one use of the process-wide shared wrapper: the first
//   reference makes it, the last one deletes it.
//
// Host UI thread only, except the shared wrapper's pointer and use count,
// which one lock guards.

#include <mutex>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include "Utilities/QFTString.h"

class CUlvaneCommand;

template <class T>
class CQFTUlDocumentDataLocation {
 public:
  explicit CQFTUlDocumentDataLocation(const KV_UUID& uuid) : m_uuid(uuid) {}
  virtual ~CQFTUlDocumentDataLocation() = default;
  CQFTUlDocumentDataLocation(const CQFTUlDocumentDataLocation&) = delete;
  CQFTUlDocumentDataLocation& operator=(const CQFTUlDocumentDataLocation&) = delete;

  virtual T* GetData() = 0;
  // Before an undo or redo puts `restored` in place of `current`; true when
  // the location has done it itself.
  virtual bool OnUndoData(CUlvaneDoc& doc, const CUlvaneCommand* command, bool undo, unsigned int serial, T& current,
                          T& restored) = 0;
  // After the record was put back (`current` is the live record again).
  virtual void AfterUndoData(CUlvaneDoc& doc, const CUlvaneCommand* command, bool undo, unsigned int serial,
                             T& current, T& restored) = 0;
  const KV_UUID& Uuid() const { return m_uuid; }

 protected:
  KV_UUID m_uuid;
};

template <class T>
class CQFTUlDocumentDataWrapper {
 public:
  using Location = CQFTUlDocumentDataLocation<T>;

  // The custom undo step: owns the record as it was before the change.
  class CQFTUlDocumentDataUndoRecord : public CUlvaneUndoEventHandler {
   public:
    CQFTUlDocumentDataUndoRecord(Location* location, const CQFTString& name, T* snapshot)
        : m_description(static_cast<const wchar_t*>(name)), m_snapshot(snapshot), m_location(location) {}
    ~CQFTUlDocumentDataUndoRecord() override { delete m_snapshot; }
    CQFTUlDocumentDataUndoRecord(const CQFTUlDocumentDataUndoRecord&) = delete;
    CQFTUlDocumentDataUndoRecord& operator=(const CQFTUlDocumentDataUndoRecord&) = delete;

    void Undo(CUlvaneDoc& doc, const CUlvaneCommand* command, bool undo, unsigned int serial) override {
      if (m_snapshot == nullptr) return;
      T* current = m_location->GetData();
      if (current == nullptr) return;
      if (!m_location->OnUndoData(doc, command, undo, serial, *current, *m_snapshot)) {
        T replaced(*current);
        *current = *m_snapshot;
        *m_snapshot = replaced;
      }
      if (T* after = m_location->GetData()) m_location->AfterUndoData(doc, command, undo, serial, *after, *m_snapshot);
    }
    const KV_wString& Description() const { return m_description; }

   private:
    KV_wString m_description;
    T* m_snapshot;
    Location* m_location;
  };

  // `shared`: the process-wide wrapper, whose changes become undo steps. A
  // wrapper that is not shared never records an undo step (its location may
  // go before the step would be undone).
  CQFTUlDocumentDataWrapper(Location* location, const CQFTString& undoName, bool recording, bool shared)
      : m_undoName(undoName),
        m_location(location),
        m_recording(recording),
        m_shared(shared),
        m_locationId(location != nullptr ? location->Uuid() : KV_UUID()) {}
  virtual ~CQFTUlDocumentDataWrapper() {
    CUlvaneDoc* doc = UlvaneApp().ActiveDoc();
    if (m_modified && m_recording && m_shared && m_snapshot != nullptr && doc != nullptr) {
      const unsigned int serial = doc->BeginUndoRecord(static_cast<const wchar_t*>(m_undoName));
      doc->AddCustomUndoEvent(new CQFTUlDocumentDataUndoRecord(m_location, m_undoName, m_snapshot));
      m_snapshot = nullptr;
      if (serial != 0) doc->EndUndoRecord(serial);
    }
    delete m_snapshot;
  }
  CQFTUlDocumentDataWrapper(const CQFTUlDocumentDataWrapper&) = delete;
  CQFTUlDocumentDataWrapper& operator=(const CQFTUlDocumentDataWrapper&) = delete;

  const KV_UUID& DataUuid() const { return m_locationId; }
  // Puts the snapshot back and forgets the changes.
  virtual void DiscardChanges() {
    if (m_modified && m_snapshot != nullptr) {
      if (T* live = GetDataForRead()) *live = *m_snapshot;
      delete m_snapshot;
      m_snapshot = nullptr;
    }
    m_modified = false;
  }
  // Document data is changed in place: nothing is left to commit.
  virtual bool Commit() { return true; }
  bool HasData() { return GetDataForRead() != nullptr; }
  bool IsModified() const { return m_modified; }
  bool IsRecording() const { return m_recording; }
  bool IsShared() const { return m_shared; }
  bool IsLastUser() const { return m_useCount == 1; }
  int UseCount() const { return m_useCount; }
  // The record before the first change; null when no change was recorded.
  T* Snapshot() const { return m_snapshot; }
  const CQFTString& UndoName() const { return m_undoName; }
  void SetUndoName(const CQFTString& name) { m_undoName = name; }

  T* GetDataForRead() { return m_location != nullptr ? m_location->GetData() : nullptr; }
  T* GetDataForWrite() {
    if (m_undoName.IsEmpty()) m_undoName = DefaultUndoName();
    if (!m_modified) {
      if (m_recording && m_snapshot == nullptr)
        if (const T* live = GetDataForRead()) m_snapshot = new T(*live);
      OnFirstChange();
      m_modified = true;
    }
    return GetDataForRead();
  }

 protected:
  // The first write access of a recording wrapper.
  virtual void OnFirstChange() {}
  virtual CQFTString DefaultUndoName() const = 0;

 private:
  template <class W, class U>
  friend class CQFTUlDocumentDataWrapperRef;

  T* m_snapshot = nullptr;
  CQFTString m_undoName;
  Location* m_location;
  int m_useCount = 0;
  bool m_recording;
  bool m_modified = false;
  bool m_shared;
  KV_UUID m_locationId;
};

// One use of the process-wide shared wrapper of class W.
template <class W, class T>
class CQFTUlDocumentDataWrapperRef {
 public:
  CQFTUlDocumentDataWrapperRef(CQFTUlDocumentDataLocation<T>* location, const CQFTString& undoName, bool recording) {
    std::lock_guard<std::mutex> lock(Lock());
    if (s_shared == nullptr)
      s_shared = new W(location, undoName, recording);
    else if (s_shared->m_undoName.IsEmpty())
      s_shared->m_undoName = undoName;
    ++s_shared->m_useCount;
  }
  virtual ~CQFTUlDocumentDataWrapperRef() {
    W* last = nullptr;
    {
      std::lock_guard<std::mutex> lock(Lock());
      if (s_shared != nullptr && --s_shared->m_useCount == 0) {
        last = s_shared;
        s_shared = nullptr;
      }
    }
    delete last;
  }
  CQFTUlDocumentDataWrapperRef(const CQFTUlDocumentDataWrapperRef&) = delete;
  CQFTUlDocumentDataWrapperRef& operator=(const CQFTUlDocumentDataWrapperRef&) = delete;

  // The shared wrapper; null when no reference exists.
  static W* Shared() {
    std::lock_guard<std::mutex> lock(Lock());
    return s_shared;
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static inline W* s_shared = nullptr;
};
