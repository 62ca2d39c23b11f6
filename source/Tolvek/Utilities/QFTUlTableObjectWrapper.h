#pragma once
// Edits of one object of a document table (a light, a layer...) together
// with the plug-in's user data on it. A table object is not changed in
// place: the first change makes a writable copy, user data is read from and
// attached to that copy, and a subclass writes the copy back to the table
// (Commit). Reading alone never makes a copy.
//
// TUserData is the plug-in's user-data class: default-constructible (a new
// record carries its default tree) and with a user-data id
// (m_userdata_uuid) that the shared default record also carries.

#include <ulvane/KvBasics.h>
#include <ulvane/KvObject.h>

class CUlvaneDoc;

template <class TUserData>
class CQFTUlTableObjectWrapper {
 public:
  CQFTUlTableObjectWrapper(const KV_Object* object, const KV_UUID& id, int table)
      : m_pObject(object), m_uuidObject(id), m_iTable(table) {}
  CQFTUlTableObjectWrapper(const CQFTUlTableObjectWrapper&) = delete;
  CQFTUlTableObjectWrapper& operator=(const CQFTUlTableObjectWrapper&) = delete;

  // The copy when there is one, else the document's object.
  virtual const KV_Object* GetObject() const { return m_pCopy ? m_pCopy : m_pObject; }
  virtual void GetObjectId(KV_UUID& out) const { out = m_uuidObject; }
  virtual const KV_Object* GetOriginal() const { return m_pObject; }

  // Takes the plug-in's user data off a copy of the object; true when it is
  // gone (also when there was none).
  virtual bool RemoveUserData() {
    if (!HasUserData()) return true;
    if (!MakeCopy()) return false;
    KV_UserData* detached = m_pCopy->DetachUserData(UserDataId());
    delete detached;
    return true;
  }

  virtual void DiscardCopy() {
    delete m_pCopy;
    m_pCopy = nullptr;
  }

  // Writes the copy back to the document; false when nothing was written.
  virtual bool Commit() = 0;

  // Finds the object again in the active document.
  virtual bool Refresh() {
    const KV_Object* found = FindInActiveDocument(m_uuidObject);
    if (!found) return false;
    m_pObject = found;
    return true;
  }

  virtual TUserData* UserDataForWrite() { return GetUserDataForWrite(); }

  virtual bool HasUserData() const { return GetUserData(true) != nullptr; }
  virtual bool HasCopy() const { return m_pCopy != nullptr; }

  // The wrapper keeps no pending status of its own, so it never reports one.
  virtual bool IsStatusPending() const { return false; }

  virtual int GetTable() const { return m_iTable; }
  virtual void OnChanged() {}

  // The plug-in's user data on the object (or its copy); without any, null
  // when `attachedOnly` is set, else the shared default record. Null
  // without an object.
  virtual const TUserData* GetUserData(bool attachedOnly) const {
    const KV_Object* object = GetObject();
    if (!object) return nullptr;
    if (const TUserData* attached = Attached(*object)) return attached;
    return attachedOnly ? nullptr : &GetSharedDefault();
  }

  // The user data to change: on the copy, made (with the user data's
  // default tree) when needed. Null without an object, or when the copy
  // refuses the data.
  virtual TUserData* GetUserDataForWrite() {
    if (!m_pObject) return nullptr;
    if (m_pCopy) {
      if (TUserData* attached = Attached(*m_pCopy)) return attached;
    }
    return AttachUserData();
  }

  virtual ~CQFTUlTableObjectWrapper() { DiscardCopy(); }

  // A new writable copy of the object, owned by the caller.
  virtual KV_Object* Duplicate(const KV_Object& object) const = 0;
  // The record that objects without the plug-in's user data read as.
  virtual const TUserData& GetSharedDefault() const = 0;

 protected:
  // The object with that id in the active document, or null.
  virtual const KV_Object* FindInActiveDocument(const KV_UUID& id) const = 0;

  const KV_UUID& UserDataId() const { return GetSharedDefault().m_userdata_uuid; }

  TUserData* Attached(const KV_Object& object) const {
    return dynamic_cast<TUserData*>(object.GetUserData(UserDataId()));
  }

  bool MakeCopy() {
    if (!m_pCopy && m_pObject) m_pCopy = Duplicate(*m_pObject);
    return m_pCopy != nullptr;
  }

  TUserData* AttachUserData() {
    if (!MakeCopy()) return nullptr;
    if (TUserData* attached = Attached(*m_pCopy)) return attached;
    TUserData* fresh = new TUserData();
    if (!m_pCopy->AttachUserData(fresh)) {
      delete fresh;
      return nullptr;
    }
    return fresh;
  }

  const KV_Object* m_pObject = nullptr;
  KV_Object* m_pCopy = nullptr;
  KV_UUID m_uuidObject;
  int m_iTable = 0;
};
