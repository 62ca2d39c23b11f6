/*
 * Implements the document's objects: the common base, and meshes, lights, spheres and instance
 * references. Each kind can duplicate itself, report a bounding box and be cast to by its type
 * value. Spheres make their mesh on request and lose it when transformed, while instance
 * references hold no geometry and reach it through their document. Dynamic transforms and light
 * locations are kept beside the stored geometry, which they do not change.
 */
#include <ulvane/UlvaneObject.h>

#include <atomic>
#include <cmath>

#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneMeshing.h>

namespace {
// Atomic, so that objects made on different threads still get different serials.
std::atomic<unsigned int> g_nextSerial{1};
}

CUlvaneObject::CUlvaneObject() : m_serial(g_nextSerial++) {}

// The copy is a new object: it has its own serial and belongs to no document. The dynamic
// transform and the grip selection are not taken over.
CUlvaneObject::CUlvaneObject(const CUlvaneObject& o)
    : m_attributes(o.m_attributes),
      m_doc(nullptr),
      m_serial(g_nextSerial++),
      m_idefGeometry(o.m_idefGeometry),
      m_grips(o.m_grips),
      m_userData(o.m_userData) {}

KV_BoundingBox CUlvaneObject::BoundingBox() const {
  std::vector<const KV_Mesh*> meshes;
  GetMeshes(meshes);
  KV_BoundingBox box;
  for (const KV_Mesh* m : meshes) box.Union(m->BoundingBox());
  return box;
}

void CUlvaneObject::TurnGripsOn(const std::vector<KV_3dPoint>& locations) {
  // The grips are rebuilt from nothing, so pointers to earlier ones are no longer valid. An empty
  // list turns the grips off, and their selection with them.
  m_grips.clear();
  for (const KV_3dPoint& p : locations) m_grips.emplace_back(p);
  if (m_grips.empty()) m_gripsSelected = false;
}

bool CUlvaneObject::GetDynamicTransform(KV_Xform& xform) const {
  // Without a dynamic transform the caller's value stays untouched.
  if (!m_hasDynamic) return false;
  xform = m_dynamic;
  return true;
}

void CUlvaneObject::SetDynamicTransform(const KV_Xform& xform) {
  m_dynamic = xform;
  m_hasDynamic = true;
}

std::unique_ptr<CUlvaneObject> CUlvaneMeshObject::Duplicate() const { return std::make_unique<CUlvaneMeshObject>(*this); }
CUlvaneMeshObject* CUlvaneMeshObject::Cast(CUlvaneObject* o) {
  // The type value alone decides the cast, so no other class may report UL_mesh_object. Null gives
  // null.
  return o && o->ObjectType() == UL_mesh_object ? static_cast<CUlvaneMeshObject*>(o) : nullptr;
}
const CUlvaneMeshObject* CUlvaneMeshObject::Cast(const CUlvaneObject* o) {
  return o && o->ObjectType() == UL_mesh_object ? static_cast<const CUlvaneMeshObject*>(o) : nullptr;
}

std::unique_ptr<CUlvaneObject> CUlvaneLight::Duplicate() const { return std::make_unique<CUlvaneLight>(*this); }
KV_BoundingBox CUlvaneLight::BoundingBox() const {
  KV_BoundingBox box;
  // The box is the single point of the location (false starts a new box); the light's length and
  // width do not count.
  box.Set(m_light.m_location, false);
  return box;
}
bool CUlvaneLight::Transform(const KV_Xform& xform) {
  m_light.m_location = xform * m_light.m_location;
  m_light.m_direction = xform * m_light.m_direction;
  m_light.m_length = xform * m_light.m_length;
  m_light.m_width = xform * m_light.m_width;
  return true;
}

CUlvaneLight* CUlvaneLight::Cast(CUlvaneObject* o) { return o && o->ObjectType() == UL_light_object ? static_cast<CUlvaneLight*>(o) : nullptr; }
const CUlvaneLight* CUlvaneLight::Cast(const CUlvaneObject* o) {
  return o && o->ObjectType() == UL_light_object ? static_cast<const CUlvaneLight*>(o) : nullptr;
}

bool CUlvaneLight::GetDynamicLightLocation(KV_3dPoint& location) const {
  if (!m_hasDynamicLocation) return false;
  location = m_dynamicLocation;
  return true;
}

bool CUlvaneLight::GetDynamicLightLocation(KV_Light& light) const {
  // Filled in before the check, so on false the caller still has the light at its stored location.
  // The overload for a point leaves its argument alone in that case.
  light = m_light;
  if (!m_hasDynamicLocation) return false;
  light.m_location = m_dynamicLocation;
  return true;
}

void CUlvaneLight::SetDynamicLightLocation(const KV_3dPoint& location) {
  m_dynamicLocation = location;
  m_hasDynamicLocation = true;
}

std::unique_ptr<CUlvaneObject> CUlvaneSphereObject::Duplicate() const { return std::make_unique<CUlvaneSphereObject>(*this); }

void CUlvaneSphereObject::GetMeshes(std::vector<const KV_Mesh*>& meshes) const {
  // Adds nothing until CreateRenderMeshes has succeeded. The pointer is good until the next
  // Transform or CreateRenderMeshes.
  if (m_mesh) meshes.push_back(m_mesh.get());
}

KV_BoundingBox CUlvaneSphereObject::BoundingBox() const {
  const KV_3dVector r(m_radius, m_radius, m_radius);
  return {m_center + -r, m_center + r};
}

bool CUlvaneSphereObject::Transform(const KV_Xform& xform) {
  // The cube root of the volume change serves as one scale for the radius, as a sphere stays a
  // sphere. Scaling by 2 each way has determinant 8 and gives 2; a mirror has -1 and gives 1.
  const double scale = std::cbrt(std::fabs(xform.Determinant()));
  // Refuses a flattening or NaN transform before any member is changed.
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  m_center = xform * m_center;
  m_radius *= scale;
  // The mesh shows the old place and size, so it is dropped; CreateRenderMeshes has to run again
  // before the sphere can be drawn.
  m_mesh.reset();
  return true;
}

bool CUlvaneSphereObject::CreateRenderMeshes() {
  std::unique_ptr<KV_Mesh> mesh(UlvaneMeshSphere(m_center, m_radius, m_segments));
  // On failure an earlier mesh is kept.
  if (!mesh) return false;
  mesh->m_parent_object_id = Id();
  m_mesh = std::move(mesh);
  return true;
}

CUlvaneSphereObject* CUlvaneSphereObject::Cast(CUlvaneObject* o) {
  return o && o->ObjectType() == UL_surface_object ? static_cast<CUlvaneSphereObject*>(o) : nullptr;
}
const CUlvaneSphereObject* CUlvaneSphereObject::Cast(const CUlvaneObject* o) {
  return o && o->ObjectType() == UL_surface_object ? static_cast<const CUlvaneSphereObject*>(o) : nullptr;
}

std::unique_ptr<CUlvaneObject> CUlvaneInstanceObject::Duplicate() const { return std::make_unique<CUlvaneInstanceObject>(*this); }
CUlvaneInstanceObject* CUlvaneInstanceObject::Cast(CUlvaneObject* o) {
  return o && o->ObjectType() == UL_instance_reference ? static_cast<CUlvaneInstanceObject*>(o) : nullptr;
}
const CUlvaneInstanceObject* CUlvaneInstanceObject::Cast(const CUlvaneObject* o) {
  return o && o->ObjectType() == UL_instance_reference ? static_cast<const CUlvaneInstanceObject*>(o) : nullptr;
}

const CUlvaneInstanceDefinition* CUlvaneInstanceObject::InstanceDefinition() const {
  // Looked up on each call, so an instance outside a document, such as a fresh duplicate, has no
  // definition.
  return Document() ? Document()->InstanceDefinition(m_definition) : nullptr;
}

KV_BoundingBox CUlvaneInstanceObject::BoundingBox() const {
  KV_BoundingBox box;
  const CUlvaneInstanceDefinition* def = InstanceDefinition();
  if (!def) return box;
  for (const auto& o : def->m_objects) {
    const KV_BoundingBox b = o->BoundingBox();
    if (!b.IsValid()) continue;
    // All eight corners are transformed, since after a rotation the two extreme ones no longer
    // bound the box. The bits of i choose the sides: 5 is maximum x, minimum y, maximum z. The
    // result may be larger than the objects themselves.
    for (int i = 0; i < 8; ++i) {
      const KV_3dPoint corner{(i & 1) ? b.m_max.x : b.m_min.x, (i & 2) ? b.m_max.y : b.m_min.y, (i & 4) ? b.m_max.z : b.m_min.z};
      box.Set(m_xform * corner, true);
    }
  }
  return box;
}
