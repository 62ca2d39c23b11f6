#pragma once
// Document objects: meshes, lights and block instances, with attributes
// (name, layer, material), dynamic transforms while dragged, and user strings.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <ulvane/KvLight.h>
#include <ulvane/KvMaterial.h>
#include <ulvane/KvMesh.h>
#include <ulvane/KvUserData.h>
#include <ulvane/KvViewport.h>

class CUlvaneDoc;
class CUlvaneView;

enum UlvaneObjectType : uint32_t {
  UL_unknown_object = 0,
  UL_surface_object = 0x10,
  UL_mesh_object = 0x20,
  UL_light_object = 0x100,
  UL_instance_reference = 0x1000,
  UL_detail_object = 0x20000000,
};

// A texture-mapping channel of an object: the mapping (by id, from the
// document's mapping table) and the transform from object to mapping space.
struct CUlvaneMappingChannel {
  int m_channel = 1;
  KV_UUID m_mapping_id;
  KV_Xform m_object_xform = KV_Xform::Identity();
};

// What renderers read beyond the display: mapping channels and decals (the
// instance ids of the texture contents they project).
struct CUlvaneRenderingAttributes {
  std::vector<CUlvaneMappingChannel> m_mappings;
  std::vector<KV_UUID> m_decals;
};

class CUlvaneObjectAttributes {
 public:
  // From the parent: the material of the block instance the object is seen
  // through (at the top level, the layer's).
  enum MaterialSource { material_from_layer = 0, material_from_object = 1, material_from_parent = 3 };
  KV_UUID m_uuid;
  KV_wString m_name;
  int m_layer_index = 0;
  int m_material_index = -1;
  MaterialSource m_material_source = material_from_layer;
  bool m_visible = true;
  bool m_locked = false;
  bool m_cast_shadows = true;
  bool m_receive_shadows = true;
  KV_Color m_color{0, 0, 0};  // draw colour
  CUlvaneRenderingAttributes m_rendering;
  // Objects of a linked (reference) document.
  bool m_reference = false;
  // Objects on a page layout rather than in the model.
  bool m_page_space = false;
  std::map<std::wstring, std::wstring> m_user_strings;
};

// One grip (control point) of an object that shows its grips: where it
// started and where the user has dragged it.
class CUlvaneGripObject {
 public:
  explicit CUlvaneGripObject(const KV_3dPoint& location) : m_base(location), m_location(location) {}
  KV_3dPoint GripLocation() const { return m_location; }
  KV_3dPoint BasePoint() const { return m_base; }
  void MoveTo(const KV_3dPoint& location) { m_location = location; }
  bool IsMoved() const { return !(m_location == m_base); }

 private:
  KV_3dPoint m_base;
  KV_3dPoint m_location;
};

class CUlvaneObject {
 public:
  virtual ~CUlvaneObject() = default;
  virtual UlvaneObjectType ObjectType() const = 0;
  // Deep copy (same attributes and uuid) used for replacements and undo.
  virtual std::unique_ptr<CUlvaneObject> Duplicate() const = 0;
  // Meshes shown when the object is rendered, in object coordinates.
  virtual void GetMeshes(std::vector<const KV_Mesh*>& meshes) const { (void)meshes; }
  virtual KV_BoundingBox BoundingBox() const;
  // Moves the object's geometry; false for objects that cannot move.
  virtual bool Transform(const KV_Xform& xform) { (void)xform; return false; }
  // Render meshes (kind 1): objects that are not meshes themselves make them
  // on request.
  virtual bool IsMeshableForRendering() const { return false; }
  virtual bool CreateRenderMeshes() { return false; }

  const CUlvaneObjectAttributes& Attributes() const { return m_attributes; }
  CUlvaneObjectAttributes& AttributesForChange() { return m_attributes; }
  const KV_UUID& Id() const { return m_attributes.m_uuid; }
  CUlvaneDoc* Document() const { return m_doc; }
  void SetDocument(CUlvaneDoc* doc) { m_doc = doc; }
  unsigned int RuntimeSerialNumber() const { return m_serial; }
  bool IsDeleted() const { return m_deleted; }
  void SetDeleted(bool deleted) { m_deleted = deleted; }
  bool IsPageObject() const { return m_attributes.m_page_space; }
  bool IsInstanceDefinitionGeometry() const { return m_idefGeometry; }
  void SetInstanceDefinitionGeometry(bool on) { m_idefGeometry = on; }
  bool IsVisible() const { return m_attributes.m_visible; }
  bool IsLocked() const { return m_attributes.m_locked; }
  bool IsReference() const { return m_attributes.m_reference; }
  bool IsSelected() const { return m_selected; }
  void Select(bool on) { m_selected = on; }

  // The transform the host applies while the user drags the object.
  bool HasDynamicTransform() const { return m_hasDynamic; }
  bool GetDynamicTransform(KV_Xform& xform) const;
  void SetDynamicTransform(const KV_Xform& xform);
  void ClearDynamicTransform() { m_hasDynamic = false; }

  // Plug-in user data: AttachUserData takes ownership on success only;
  // DetachUserData hands it back. Copies of the object copy it.
  bool AttachUserData(KV_UserData* data) { return UserDataStore().Attach(data); }
  KV_UserData* GetUserData(const KV_UUID& classUuid) const { return UserDataStore().Get(classUuid); }
  KV_UserData* DetachUserData(const KV_UUID& classUuid) { return UserDataStore().Detach(classUuid); }
  const KV_UserDataList& UserData() const { return UserDataStore(); }

  // Grips: the number of grips that are on, and whether any is selected.
  int GripsOn() const { return static_cast<int>(m_grips.size()); }
  bool GripsSelected() const { return m_gripsSelected; }
  // Turns grips on at these places (an empty list turns them off).
  void TurnGripsOn(const std::vector<KV_3dPoint>& locations);
  std::vector<CUlvaneGripObject>& Grips() { return m_grips; }
  const std::vector<CUlvaneGripObject>& Grips() const { return m_grips; }
  void SetGripsSelected(bool on) { m_gripsSelected = on; }

 protected:
  CUlvaneObject();
  CUlvaneObject(const CUlvaneObject& other);
  // Where the object's user data lives (a light keeps it on its KV_Light).
  virtual KV_UserDataList& UserDataStore() { return m_userData; }
  virtual const KV_UserDataList& UserDataStore() const { return m_userData; }
  CUlvaneObjectAttributes m_attributes;

 private:
  CUlvaneDoc* m_doc = nullptr;
  unsigned int m_serial;
  bool m_deleted = false;
  bool m_idefGeometry = false;
  bool m_hasDynamic = false;
  KV_Xform m_dynamic;
  std::vector<CUlvaneGripObject> m_grips;
  bool m_gripsSelected = false;
  bool m_selected = false;
  KV_UserDataList m_userData;
};

class CUlvaneMeshObject : public CUlvaneObject {
 public:
  CUlvaneMeshObject() = default;
  explicit CUlvaneMeshObject(const KV_Mesh& mesh) : m_mesh(mesh) {}
  UlvaneObjectType ObjectType() const override { return UL_mesh_object; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override;
  void GetMeshes(std::vector<const KV_Mesh*>& meshes) const override { meshes.push_back(&m_mesh); }
  KV_BoundingBox BoundingBox() const override { return m_mesh.BoundingBox(); }
  bool Transform(const KV_Xform& xform) override { return m_mesh.Transform(xform); }
  static CUlvaneMeshObject* Cast(CUlvaneObject* o);
  static const CUlvaneMeshObject* Cast(const CUlvaneObject* o);
  KV_Mesh& Mesh() { return m_mesh; }
  const KV_Mesh& Mesh() const { return m_mesh; }

 private:
  KV_Mesh m_mesh;
};

// A sphere: a surface without meshes until it is meshed for rendering.
class CUlvaneSphereObject : public CUlvaneObject {
 public:
  CUlvaneSphereObject(const KV_3dPoint& center, double radius, int segments) : m_center(center), m_radius(radius), m_segments(segments) {}
  UlvaneObjectType ObjectType() const override { return UL_surface_object; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override;
  void GetMeshes(std::vector<const KV_Mesh*>& meshes) const override;
  KV_BoundingBox BoundingBox() const override;
  // Moves the centre; the radius scales with the transform's volume change.
  // Render meshes are made again on request.
  bool Transform(const KV_Xform& xform) override;
  bool IsMeshableForRendering() const override { return true; }
  bool CreateRenderMeshes() override;
  bool HasRenderMeshes() const { return m_mesh != nullptr; }
  static CUlvaneSphereObject* Cast(CUlvaneObject* o);
  static const CUlvaneSphereObject* Cast(const CUlvaneObject* o);
  const KV_3dPoint& Center() const { return m_center; }
  double Radius() const { return m_radius; }
  int Segments() const { return m_segments; }

 private:
  KV_3dPoint m_center;
  double m_radius;
  int m_segments;
  std::shared_ptr<const KV_Mesh> m_mesh;
};

class CUlvaneLight : public CUlvaneObject {
 public:
  CUlvaneLight() = default;
  explicit CUlvaneLight(const KV_Light& light) : m_light(light) {}
  UlvaneObjectType ObjectType() const override { return UL_light_object; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override;
  KV_BoundingBox BoundingBox() const override;
  bool Transform(const KV_Xform& xform) override;
  static CUlvaneLight* Cast(CUlvaneObject* o);
  static const CUlvaneLight* Cast(const CUlvaneObject* o);
  const KV_Light& Light() const { return m_light; }
  KV_Light& Light() { return m_light; }
  int LightIndex() const { return m_light.m_light_index; }
  bool IsEnabled() const { return m_light.m_bOn; }
  // While the light is dragged: where it is drawn now.
  bool GetDynamicLightLocation(KV_3dPoint& location) const;
  // The light as it is drawn now (at its dynamic location while dragged);
  // answers whether it is being dragged.
  bool GetDynamicLightLocation(KV_Light& light) const;
  void SetDynamicLightLocation(const KV_3dPoint& location);
  void ClearDynamicLightLocation() { m_hasDynamicLocation = false; }

 protected:
  // The user data of a light object is its light's: one list for both.
  KV_UserDataList& UserDataStore() override { return m_light.UserDataList(); }
  const KV_UserDataList& UserDataStore() const override { return m_light.UserDataList(); }

 private:
  KV_Light m_light;
  bool m_hasDynamicLocation = false;
  KV_3dPoint m_dynamicLocation;
};

// A detail view on a page: a page object whose id is the id of the viewport
// it shows.
class CUlvaneDetailViewObject : public CUlvaneObject {
 public:
  explicit CUlvaneDetailViewObject(const KV_3dmView& view) : m_view(view) { m_attributes.m_page_space = true; }
  UlvaneObjectType ObjectType() const override { return UL_detail_object; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override { return std::make_unique<CUlvaneDetailViewObject>(*this); }
  static CUlvaneDetailViewObject* Cast(CUlvaneObject* o) {
    return o && o->ObjectType() == UL_detail_object ? static_cast<CUlvaneDetailViewObject*>(o) : nullptr;
  }
  static const CUlvaneDetailViewObject* Cast(const CUlvaneObject* o) {
    return o && o->ObjectType() == UL_detail_object ? static_cast<const CUlvaneDetailViewObject*>(o) : nullptr;
  }
  const KV_3dmView& View() const { return m_view; }
  // The page view the detail is drawn in (not owned), null when none is open.
  CUlvaneView* ParentView() const { return m_parentView; }
  void SetParentView(CUlvaneView* view) { m_parentView = view; }

 private:
  KV_3dmView m_view;
  CUlvaneView* m_parentView = nullptr;
};

// A block definition: named geometry that instances place with a transform.
class CUlvaneInstanceDefinition {
 public:
  KV_UUID m_uuid;
  KV_wString m_name;
  int m_index = -1;
  bool m_deleted = false;
  // The definition's objects (marked as instance-definition geometry).
  std::vector<std::unique_ptr<CUlvaneObject>> m_objects;
};

class CUlvaneInstanceObject : public CUlvaneObject {
 public:
  CUlvaneInstanceObject(int definitionIndex, const KV_Xform& xform) : m_definition(definitionIndex), m_xform(xform) {}
  UlvaneObjectType ObjectType() const override { return UL_instance_reference; }
  std::unique_ptr<CUlvaneObject> Duplicate() const override;
  KV_BoundingBox BoundingBox() const override;
  bool Transform(const KV_Xform& xform) override {
    m_xform = xform * m_xform;
    return true;
  }
  static CUlvaneInstanceObject* Cast(CUlvaneObject* o);
  static const CUlvaneInstanceObject* Cast(const CUlvaneObject* o);
  int DefinitionIndex() const { return m_definition; }
  const CUlvaneInstanceDefinition* InstanceDefinition() const;
  const KV_Xform& InstanceXform() const { return m_xform; }
  void SetInstanceXform(const KV_Xform& xform) { m_xform = xform; }

 private:
  int m_definition;
  KV_Xform m_xform;
};

class CUlvaneLayer {
 public:
  KV_UUID m_uuid;
  KV_wString m_name;
  // Index of the parent layer; -1 for a layer at the root.
  int m_parent_index = -1;
  KV_Color m_color;
  int m_material_index = -1;
  bool m_visible = true;
  bool m_deleted = false;
};
