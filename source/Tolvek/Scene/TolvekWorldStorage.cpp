/*
 * Keeps two lookup indexes in step with the base storage's lists: object uuid to an array of mesh
 * primitives, and path key to a primitive instance. Adding or removing an entry updates the index
 * first and then hands over to the base class. An instance that leaves its primitive without
 * references only raises m_bCollectGarbage; the deleting waits for CollectGarbage. Removing a
 * primitive reads its uuid and index from its mesh server, so both paths that delete one remove it
 * before Shutdown and delete.
 */
#include "Scene/TolvekWorldStorage.h"

#include <vector>

#include <Orvex/Entities/IMeshPrimitive.h>
#include <Orvex/Entities/IPrimitiveInstance.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekShaders.h"
#include "Materials/ContentManager.h"
#include "Materials/TolvekMaterialWrapper.h"
#include "Scene/TolvekMeshPrimitive.h"
#include "Scene/TolvekMeshServer.h"
#include "Utilities/QFTUuid.h"

using Orvex::Entities::IMeshPrimitive;
using Orvex::Entities::IPrimitiveInstance;

namespace {

// Null for a null primitive and for one whose server is of another type, so callers use the result
// as the test for "can be indexed".
CTolvekMeshServer* ServerOf(IMeshPrimitive* primitive) {
  return primitive ? dynamic_cast<CTolvekMeshServer*>(primitive->GetMeshPrimitiveServer()) : nullptr;
}

const CTolvekInstancePath* PathOf(IPrimitiveInstance* instance) {
  auto* mesh = dynamic_cast<CTolvekMeshPrimitiveInstance*>(instance);
  return mesh ? &mesh->GetPath() : nullptr;
}

bool HasPrimitive(const CTolvekWorldStorage::PrimitiveArray& array) {
  for (IMeshPrimitive* entry : array)
    if (entry) return true;
  return false;
}

}  // namespace

CTolvekWorldStorage::CTolvekWorldStorage(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekWorldStorage::~CTolvekWorldStorage() {
  DeleteArrays();
  m_mapPrimitiveInstances.RemoveAll();
}

void CTolvekWorldStorage::Print(const CQFTString& text) const {
  if (m_pSceneServer) TolvekPrintOnMainThread(m_pSceneServer->GetSession(), text);
}

// Callers must have checked that ServerOf(primitive) is not null; it is used here without a test.
void CTolvekWorldStorage::PrintMeshLine(const wchar_t* what, IMeshPrimitive* primitive) const {
  CTolvekMeshServer* server = ServerOf(primitive);
  UUID object = QFTUuidNil();
  server->GetObjectUuid(object);
  CQFTString text = QFTFormat(L"%ls a mesh primitive: Faces: %d UUID/MeshIndex: ", what, server->GetFaceCount(0));
  text += QFTUuidToString(object);
  text += QFTFormat(L"%d\n", server->GetMeshIndex());
  Print(text);
}

// Deletes the arrays only, which this class allocates with new; the primitives they point to are
// left alone.
void CTolvekWorldStorage::DeleteArrays() {
  m_mapMeshPrimitives.ForEach([](const UUID&, PrimitiveArray* array) { delete array; });
  m_mapMeshPrimitives.RemoveAll();
}

bool CTolvekWorldStorage::AddMeshPrimitive(IMeshPrimitive* primitive) {
  CTolvekMeshServer* server = ServerOf(primitive);
  // Without a CTolvekMeshServer there is no uuid or index to file it under, so the primitive
  // reaches the base storage unindexed and CollectGarbage will not find it.
  if (!server) return WorldStorageBase::AddMeshPrimitive(primitive);
  UUID object = QFTUuidNil();
  server->GetObjectUuid(object);
  const int index = server->GetMeshIndex();
  if (index < 0) return false;
  if (GetMeshPrimitive(object, index) == primitive) return false;  // already in its place
  PrintMeshLine(L"Adding", primitive);

  // The order matters: the instances go first because they refer to the old primitive, then the
  // primitive leaves index and base list, and only then is it deleted.
  if (IMeshPrimitive* previous = GetMeshPrimitive(object, index)) {
    DestroyInstancesOf(previous);
    RemoveMeshPrimitive(previous);
    previous->Shutdown();
    delete previous;
  }
  // Looked up only now, because RemoveMeshPrimitive above deletes the object's array when the
  // replaced primitive was its last one.
  PrimitiveArray* array = nullptr;
  if (!m_mapMeshPrimitives.Lookup(object, array)) {
    array = new PrimitiveArray;
    m_mapMeshPrimitives.SetAt(object, array);
  }
  while (array->Count() < index) array->Append(nullptr);
  // For a new object and index 2, two nulls have been appended, the count is 2 and the primitive
  // is appended as third entry. A later index 0 finds the count at 3 and overwrites its null.
  if (array->Count() == index)
    array->Append(primitive);
  else
    (*array)[index] = primitive;
  return WorldStorageBase::AddMeshPrimitive(primitive);
}

void CTolvekWorldStorage::DestroyInstancesOf(IMeshPrimitive* primitive) {
  // Each pass takes one instance out of the primitive's references.
  while (IPrimitiveInstance* instance = primitive->GetHeadPrimitiveInstanceReference()) {
    const bool stored = RemovePrimitiveInstance(instance);
    // RemovePrimitiveInstance drops the reference only on the primitive the instance itself names.
    // Dropping it here on this primitive too keeps the loop from meeting the same head again.
    primitive->RemovePrimitiveInstanceReference(instance);
    if (stored)
      delete instance;
    else
      instance->SetIMeshPrimitive(nullptr);  // not ours to delete; it must not keep the old primitive
  }
}

bool CTolvekWorldStorage::RemoveMeshPrimitive(IMeshPrimitive* primitive) {
  if (CTolvekMeshServer* server = ServerOf(primitive)) {
    PrintMeshLine(L"Removing", primitive);
    UUID object = QFTUuidNil();
    server->GetObjectUuid(object);
    const int index = server->GetMeshIndex();
    PrimitiveArray* array = nullptr;
    if (m_mapMeshPrimitives.Lookup(object, array) && index >= 0) {
      // Only the last place may shrink the array; a place further down becomes null so that the
      // later primitives keep their mesh index. With three entries, removing index 2 leaves two,
      // while removing index 0 leaves three.
      if (array->Count() == index + 1)
        array->Remove(index);
      else if (array->Count() > index)
        (*array)[index] = nullptr;
      // An array holding nothing but nulls is dropped: taking B out of [null, B] leaves [null],
      // and the uuid becomes unknown again.
      if (!HasPrimitive(*array)) {
        delete array;
        m_mapMeshPrimitives.RemoveKey(object);
      }
    }
  }
  return WorldStorageBase::RemoveMeshPrimitive(primitive);
}

void CTolvekWorldStorage::DestroyMeshPrimitives() {
  Print(L"Destroying all mesh primitives\n");
  // The index is emptied before the base class destroys the primitives, so it never holds pointers
  // to deleted ones.
  DeleteArrays();
  WorldStorageBase::DestroyMeshPrimitives();
}

void CTolvekWorldStorage::PrintInstanceLine(const wchar_t* what, const CTolvekInstancePath* path) const {
  const CTolvekInstancePath empty;
  CQFTString text = QFTFormat(L"%ls a primitive instance with UUID history: ", what);
  text += (path ? *path : empty).Describe();
  Print(text);
}

bool CTolvekWorldStorage::AddPrimitiveInstance(IPrimitiveInstance* instance) {
  if (!instance) return false;
  const CTolvekInstancePath* path = PathOf(instance);
  PrintInstanceLine(L"Adding", path);
  // A second instance with the same path key takes over the entry; the earlier one stays in the
  // base storage but is no longer found by path.
  if (path) m_mapPrimitiveInstances.SetAt(path->GetKey(), instance);
  return WorldStorageBase::AddPrimitiveInstance(instance);
}

bool CTolvekWorldStorage::RemovePrimitiveInstance(IPrimitiveInstance* instance) {
  if (!instance) return false;
  const CTolvekInstancePath* path = PathOf(instance);
  PrintInstanceLine(L"Removing", path);
  // Only the instance indexed under the key leaves the index: a newer
  // instance of the same path stays findable.
  IPrimitiveInstance* indexed = nullptr;
  if (path && m_mapPrimitiveInstances.Lookup(path->GetKey(), indexed) && indexed == instance)
    m_mapPrimitiveInstances.RemoveKey(path->GetKey());

  // The material is taken off the instance before it is released, so the instance does not keep
  // pointing at something the manager may let go. Only slot 0 is handled.
  if (Orvex::Entities::IMaterial* material = instance->GetMaterial(0)) {
    instance->AssignMaterial(nullptr, 0);
    ContentManager::GetInstance().ReleaseMaterial(dynamic_cast<CTolvekMaterialWrapper*>(material));
  }
  // Null for an instance that DestroyInstancesOf has detached from its primitive.
  if (IMeshPrimitive* primitive = instance->GetIMeshPrimitive()) {
    primitive->RemovePrimitiveInstanceReference(instance);
    if (primitive->GetReferenceCount() == 0) m_bCollectGarbage = true;
  }
  return WorldStorageBase::RemovePrimitiveInstance(instance);
}

void CTolvekWorldStorage::DestroyPrimitiveInstances() {
  m_mapPrimitiveInstances.RemoveAll();
  WorldStorageBase::DestroyPrimitiveInstances();
}

IMeshPrimitive* CTolvekWorldStorage::GetMeshPrimitive(const UUID& object, int meshIndex) {
  PrimitiveArray* array = nullptr;
  if (meshIndex < 0 || !m_mapMeshPrimitives.Lookup(object, array) || meshIndex >= array->Count()) return nullptr;
  return (*array)[meshIndex];
}

int CTolvekWorldStorage::GetMeshPrimitiveCount(const UUID& object) {
  PrimitiveArray* array = nullptr;
  return m_mapMeshPrimitives.Lookup(object, array) ? array->Count() : 0;
}

IPrimitiveInstance* CTolvekWorldStorage::FindPrimitiveInstance(const CTolvekInstancePath& path) {
  IPrimitiveInstance* instance = nullptr;
  return m_mapPrimitiveInstances.Lookup(path.GetKey(), instance) ? instance : nullptr;
}

void CTolvekWorldStorage::CollectGarbage() {
  if (!m_bCollectGarbage) return;
  Print(L"WorldStorage::Collecting Garbage\n");
  // Gathered first and removed afterwards, because RemoveMeshPrimitive shrinks or deletes the very
  // arrays and map entries that this loop walks.
  std::vector<IMeshPrimitive*> unused;
  m_mapMeshPrimitives.ForEach([&unused](const UUID&, PrimitiveArray* array) {
    for (IMeshPrimitive* primitive : *array)
      if (primitive && primitive->GetReferenceCount() == 0) unused.push_back(primitive);
  });
  for (IMeshPrimitive* primitive : unused) {
    RemoveMeshPrimitive(primitive);
    primitive->Shutdown();
    delete primitive;
  }
  m_bCollectGarbage = false;
}
