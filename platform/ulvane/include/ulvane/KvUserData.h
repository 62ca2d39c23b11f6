#pragma once
// User data that plug-ins attach to objects and documents. A user-data class
// has a class id (name, base name, create and copy functions, class uuid)
// that the host uses to make and copy its objects; data whose Archive()
// answers true is saved with its owner and read back through its class id.

#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvArchive.h>
#include <ulvane/KvBasics.h>

class KV_UserData {
 public:
  virtual ~KV_UserData() = default;
  // The user-data class (the class id's uuid) and the plug-in it belongs to.
  KV_UUID m_userdata_uuid;
  KV_UUID m_application_uuid;
  // How many copies of the data a copy of its owner gets (0: none).
  int m_userdata_copycount = 0;
  // Saved with the owner when true.
  virtual bool Archive() const { return false; }
  virtual bool Write(KV_BinaryArchive& archive) const { (void)archive; return true; }
  virtual bool Read(KV_BinaryArchive& archive) { (void)archive; return true; }
  virtual bool GetDescription(KV_wString& description) { (void)description; return false; }
};

class KV_ClassId {
 public:
  using CreateFunction = KV_UserData* (*)();
  using CopyFunction = bool (*)(const KV_UserData* source, KV_UserData* destination);
  // Registers the class; a second class with the same uuid is not found.
  KV_ClassId(const char* className, const char* baseClassName, CreateFunction create, CopyFunction copy, const char* uuid);
  ~KV_ClassId();
  KV_ClassId(const KV_ClassId&) = delete;
  KV_ClassId& operator=(const KV_ClassId&) = delete;

  const char* ClassName() const { return m_name.c_str(); }
  const char* BaseClassName() const { return m_base.c_str(); }
  const KV_UUID& Uuid() const { return m_uuid; }
  KV_UserData* Create() const;
  bool Copy(const KV_UserData* source, KV_UserData* destination) const;
  static const KV_ClassId* ClassId(const KV_UUID& uuid);
  static const KV_ClassId* ClassId(const char* className);

 private:
  std::string m_name, m_base;
  CreateFunction m_create;
  CopyFunction m_copy;
  KV_UUID m_uuid;
};

// A copy made through the data's class id; null when the class is unknown.
std::unique_ptr<KV_UserData> KV_DuplicateUserData(const KV_UserData& data);

// The user data attached to one owner (object or document), one per class.
class KV_UserDataList {
 public:
  KV_UserDataList() = default;
  KV_UserDataList(const KV_UserDataList& other) { CopyFrom(other); }
  KV_UserDataList& operator=(const KV_UserDataList& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  // Takes ownership on success; false (the caller keeps the data) for a nil
  // class uuid or a class already attached.
  bool Attach(KV_UserData* data);
  KV_UserData* Get(const KV_UUID& classUuid) const;
  // Hands the data back to the caller; null when none is attached.
  KV_UserData* Detach(const KV_UUID& classUuid);
  // Deletes every item.
  void Purge() { m_items.clear(); }
  // Moves the items of `other` here; items whose class is already attached
  // here stay in `other`. Answers how many moved.
  int MoveFrom(KV_UserDataList& other);
  int Count() const { return static_cast<int>(m_items.size()); }
  KV_UserData* At(int index) const { return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr; }

 private:
  void CopyFrom(const KV_UserDataList& other);
  std::vector<std::unique_ptr<KV_UserData>> m_items;
};
