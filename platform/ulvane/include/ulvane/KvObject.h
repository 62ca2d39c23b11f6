#pragma once
// Base of the geometry library's records that carry plug-in user data
// (lights, and whatever else a plug-in attaches data to). Copies duplicate the
// data through the data's class ids. Objects of these classes are allocated by
// the host library itself, so a record made in a plug-in module can be deleted
// by the host and the other way round.

#include <cstddef>

#include <ulvane/KvUserData.h>

class KV_Object {
 public:
  KV_Object() = default;
  KV_Object(const KV_Object&) = default;
  KV_Object& operator=(const KV_Object&) = default;
  virtual ~KV_Object() = default;

  static void* operator new(std::size_t size);
  static void operator delete(void* memory) noexcept;

  // Takes ownership on success only (see KV_UserDataList::Attach).
  bool AttachUserData(KV_UserData* data) { return m_userData.Attach(data); }
  KV_UserData* GetUserData(const KV_UUID& classUuid) const { return m_userData.Get(classUuid); }
  // Hands the data back to the caller; null when none of that class is attached.
  KV_UserData* DetachUserData(const KV_UUID& classUuid) { return m_userData.Detach(classUuid); }
  // Deletes every attached item.
  void PurgeUserData() { m_userData.Purge(); }
  // Moves the items of `source` onto this object; an item whose class is
  // already attached here stays with `source`. Answers how many moved.
  int MoveUserData(KV_Object& source) { return m_userData.MoveFrom(source.m_userData); }

  KV_UserDataList& UserDataList() { return m_userData; }
  const KV_UserDataList& UserDataList() const { return m_userData; }

 private:
  KV_UserDataList m_userData;
};
