/*
 * Registers user data classes and manages lists of user data objects, at most one per class
 * through Attach() and MoveFrom(). A KV_ClassId enters itself in a global registry for as long as
 * it lives. Duplicating looks the class up by the object's uuid, creates an empty object and fills
 * it through the class's copy function. The lists own their items through unique pointers.
 */
#include <ulvane/KvUserData.h>

#include <algorithm>
#include <vector>

namespace {
std::vector<const KV_ClassId*>& Classes() {
  // Never destroyed: class ids of plug-ins leave it during static destruction.
  static auto* list = new std::vector<const KV_ClassId*>();
  return *list;
}
}  // namespace

KV_ClassId::KV_ClassId(const char* className, const char* baseClassName, CreateFunction create, CopyFunction copy, const char* uuid)
    : m_name(className ? className : ""),
      m_base(baseClassName ? baseClassName : ""),
      m_create(create),
      m_copy(copy),
      m_uuid(KV_UuidFromString(uuid)) {
  // The registry holds the bare address, so the object has to stay where it is until its
  // destructor removes it.
  Classes().push_back(this);
}

KV_ClassId::~KV_ClassId() {
  auto& list = Classes();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

KV_UserData* KV_ClassId::Create() const {
  KV_UserData* data = m_create ? m_create() : nullptr;
  // Stamps the class uuid on the object, which is how KV_DuplicateUserData() and the lists
  // identify it later.
  if (data) data->m_userdata_uuid = m_uuid;
  return data;
}

bool KV_ClassId::Copy(const KV_UserData* source, KV_UserData* destination) const {
  if (!source || !destination || !m_copy) return false;
  if (!m_copy(source, destination)) return false;
  // The class's copy function handles the content; the ids are carried over here, and only after
  // it succeeds.
  destination->m_userdata_uuid = source->m_userdata_uuid;
  destination->m_application_uuid = source->m_application_uuid;
  return true;
}

const KV_ClassId* KV_ClassId::ClassId(const KV_UUID& uuid) {
  // If two classes share a uuid, the one registered first is returned.
  for (const KV_ClassId* c : Classes())
    if (c->m_uuid == uuid) return c;
  return nullptr;
}

const KV_ClassId* KV_ClassId::ClassId(const char* className) {
  for (const KV_ClassId* c : Classes())
    if (className && c->m_name == className) return c;
  return nullptr;
}

std::unique_ptr<KV_UserData> KV_DuplicateUserData(const KV_UserData& data) {
  const KV_ClassId* id = KV_ClassId::ClassId(data.m_userdata_uuid);
  if (!id) return nullptr;
  std::unique_ptr<KV_UserData> copy(id->Create());
  // If copying fails, the unique pointer deletes the half-made object.
  if (!copy || !id->Copy(&data, copy.get())) return nullptr;
  return copy;
}

// The list owns data only when this returns true. On false, for null, a nil uuid or a class
// already present, ownership stays with the caller.
bool KV_UserDataList::Attach(KV_UserData* data) {
  if (!data || KV_UuidIsNil(data->m_userdata_uuid) || Get(data->m_userdata_uuid)) return false;
  m_items.emplace_back(data);
  return true;
}

KV_UserData* KV_UserDataList::Get(const KV_UUID& classUuid) const {
  for (const auto& d : m_items)
    if (d->m_userdata_uuid == classUuid) return d.get();
  return nullptr;
}

KV_UserData* KV_UserDataList::Detach(const KV_UUID& classUuid) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it)
    if ((*it)->m_userdata_uuid == classUuid) {
      // Releasing before the erase keeps the object alive; the caller owns it from here on.
      KV_UserData* data = it->release();
      m_items.erase(it);
      return data;
    }
  return nullptr;
}

// Items whose class is already present stay in other. With A here and A and B there, B moves and
// the result is 1.
int KV_UserDataList::MoveFrom(KV_UserDataList& other) {
  if (&other == this) return 0;
  int moved = 0;
  for (auto it = other.m_items.begin(); it != other.m_items.end();) {
    if (Get((*it)->m_userdata_uuid)) {
      ++it;
      continue;
    }
    m_items.push_back(std::move(*it));
    // erase() returns the next item, so the iterator is not advanced again.
    it = other.m_items.erase(it);
    ++moved;
  }
  return moved;
}

void KV_UserDataList::CopyFrom(const KV_UserDataList& other) {
  // The items held so far are deleted, not merged.
  m_items.clear();
  // Data of a class that is no longer registered cannot be copied and stays behind.
  for (const auto& d : other.m_items)
    if (auto copy = KV_DuplicateUserData(*d)) m_items.push_back(std::move(copy));
}
