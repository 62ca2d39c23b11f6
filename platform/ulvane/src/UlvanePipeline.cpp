#include <ulvane/UlvanePipeline.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneView.h>

IMPLEMENT_DYNCREATE(CUlvaneDisplayPipeline, CObject)
IMPLEMENT_DYNCREATE(CUlvaneDisplayPipeline_OGL, CUlvaneDisplayPipeline)

namespace {
std::vector<CUlvaneDisplayConduit*>& Conduits() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<CUlvaneDisplayConduit*>();
  return *list;
}

struct PipelineClass {
  const CRuntimeClass* cls;
  KV_UUID id;
  std::wstring name;
};
std::vector<PipelineClass>& PipelineClasses() {
  // Never destroyed: objects that leave it may outlive static destruction.
  static auto* list = new std::vector<PipelineClass>();
  return *list;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06X", v);
  return buf;
}

// The frame's per-object state while one object is drawn.
thread_local const CUlvaneObject* t_currentObject = nullptr;
}  // namespace

CUlvaneDisplayConduit::~CUlvaneDisplayConduit() { CUlvaneDisplayPipeline::UnregisterConduit(*this); }

bool RegisterDisplayPipeline(const CRuntimeClass* cls, const KV_UUID& id, const wchar_t* name, bool flag1, bool flag2) {
  (void)flag1, (void)flag2;
  if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(CUlvaneDisplayPipeline))) return false;
  for (const PipelineClass& p : PipelineClasses())
    if (p.cls == cls || p.id == id) return false;
  PipelineClasses().push_back({cls, id, name ? name : L""});
  return true;
}

bool UnregisterDisplayPipeline(const CRuntimeClass* cls) {
  auto& list = PipelineClasses();
  const size_t before = list.size();
  list.erase(std::remove_if(list.begin(), list.end(), [&](const PipelineClass& p) { return p.cls == cls; }), list.end());
  return list.size() != before;
}

const CRuntimeClass* FindDisplayPipeline(const KV_UUID& id) {
  for (const PipelineClass& p : PipelineClasses())
    if (p.id == id) return p.cls;
  return nullptr;
}

bool IsDisplayPipelineRegistered(const CRuntimeClass* cls) {
  for (const PipelineClass& p : PipelineClasses())
    if (p.cls == cls) return true;
  return false;
}

CUlvaneDisplayPipeline::CUlvaneDisplayPipeline() = default;
CUlvaneDisplayPipeline::~CUlvaneDisplayPipeline() = default;

bool CUlvaneDisplayPipeline::RegisterConduit(CUlvaneDisplayConduit& conduit) {
  auto& list = Conduits();
  if (std::find(list.begin(), list.end(), &conduit) != list.end()) return false;
  list.push_back(&conduit);
  return true;
}

bool CUlvaneDisplayPipeline::UnregisterConduit(CUlvaneDisplayConduit& conduit) {
  auto& list = Conduits();
  auto it = std::find(list.begin(), list.end(), &conduit);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}

void CUlvaneDisplayPipeline::RecordCall(const char* name, const std::string& args) {
  // Keep the record bounded: a long-running view drops its oldest calls.
  if (m_calls.size() >= 100000) m_calls.erase(m_calls.begin(), m_calls.begin() + 50000);
  m_calls.push_back({name, args});
}

bool CUlvaneDisplayPipeline::RunChannel(unsigned int channel) {
  CUlvaneChannelAttributes attrs;
  attrs.m_pObject = t_currentObject;
  return RunChannelWith(channel, attrs);
}

bool CUlvaneDisplayPipeline::RunChannelWith(unsigned int channel, CUlvaneChannelAttributes& attrs) {
  const std::vector<CUlvaneDisplayConduit*> snapshot = Conduits();
  bool ok = true;
  for (CUlvaneDisplayConduit* c : snapshot) {
    const auto& live = Conduits();
    if (std::find(live.begin(), live.end(), c) == live.end() || !(c->ChannelMask() & channel)) continue;
    c->m_pDoc = m_pDoc;
    c->m_pView = m_pView;
    c->m_pChannelAttrs = &attrs;
    c->m_pDisplayAttrs = m_pDisplayAttrs;
    bool terminate = false;
    if (!c->ExecConduit(*this, channel, terminate)) ok = false;
    c->m_pChannelAttrs = nullptr;
    if (terminate) break;
  }
  return ok;
}

void CUlvaneDisplayPipeline::Attach(CUlvaneDoc* doc, CUlvaneView* view, CUlvaneViewport* viewport) {
  m_pDoc = doc;
  m_pView = view;
  m_pViewport = viewport;
}

bool CUlvaneDisplayPipeline::DrawFrame() {
  if (!m_pViewport) return false;
  if (m_pView && m_pView->DisplayModeDesc()) m_pDisplayAttrs = m_pView->DisplayModeDesc()->m_pAttrs.get();
  m_nFrameWidth = m_pViewport->VP().ScreenPortWidth();
  m_nFrameHeight = m_pViewport->VP().ScreenPortHeight();
  m_pDrawTarget = &m_backBuffer;
  const bool ok = DrawFrameBuffer(m_pDisplayAttrs, true, true, 0xffffffffu);
  m_pDrawTarget = nullptr;
  return ok;
}

bool CUlvaneDisplayPipeline::IsPipelineRegistered() const { return IsDisplayPipelineRegistered(GetRuntimeClass()); }

bool CUlvaneDisplayPipeline::DrawFrameBuffer(const CDisplayPipelineAttributes* attributes, bool first, bool second, unsigned int flags) {
  (void)first, (void)second;
  RecordCall("DrawFrameBuffer", Hex(flags));
  if (attributes) m_pDisplayAttrs = attributes;
  if (!m_pViewport) return false;
  InitializePipeline();
  for (CUlvaneDisplayConduit* c : std::vector<CUlvaneDisplayConduit*>(Conduits())) {
    const auto& live = Conduits();
    if (std::find(live.begin(), live.end(), c) != live.end()) c->NotifyConduit(UL_NOTIFY_FRAME_SETUP, *this);
  }
  if (!InitFrameBuffer()) return false;
  RunChannel(UL_CHANNEL_INITFRAMEBUFFER);
  RunChannel(UL_CHANNEL_CALCBOUNDINGBOX);
  DrawBackground();
  DrawMiddleground();
  DrawForeground();
  PostProcessFrameBuffer();
  RunChannel(UL_CHANNEL_POSTPROCESSFRAMEBUFFER);
  ++m_frames;
  return true;
}

bool CUlvaneDisplayPipeline::InitializePipeline() {
  RecordCall("InitializePipeline", "");
  return true;
}

bool CUlvaneDisplayPipeline::InitFrameBuffer() {
  RecordCall("InitFrameBuffer", std::to_string(m_nFrameWidth) + "x" + std::to_string(m_nFrameHeight));
  if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return false;
  if (m_backBuffer.Width() != m_nFrameWidth || m_backBuffer.Height() != m_nFrameHeight)
    if (!m_backBuffer.CreateDib(m_nFrameWidth, m_nFrameHeight, 32, true)) return false;
  m_depth.assign(static_cast<size_t>(m_nFrameWidth) * static_cast<size_t>(m_nFrameHeight), 2.0f);
  if (m_pViewport) m_pViewport->VP().GetXform(KV_world_cs, KV_screen_cs, m_worldToScreen);
  m_bFrameBufferValid = true;
  return true;
}

bool CUlvaneDisplayPipeline::DrawBackground() {
  RecordCall("DrawBackground", "");
  KV_Color top(160, 160, 160), bottom = top;
  const int mode = m_pDisplayAttrs ? m_pDisplayAttrs->m_BackgroundMode : CDisplayPipelineAttributes::bg_viewport;
  if (mode == CDisplayPipelineAttributes::bg_solid) {
    top = bottom = m_pDisplayAttrs->m_SolidColor;
  } else if (mode == CDisplayPipelineAttributes::bg_gradient) {
    top = m_pDisplayAttrs->m_GradientTop, bottom = m_pDisplayAttrs->m_GradientBottom;
  } else if (m_pDoc) {
    const KV_3dmRenderSettings& rs = m_pDoc->Properties().RenderSettings();
    top = rs.m_background_color;
    bottom = rs.m_background_style == 2 ? rs.m_background_bottom_color : top;
  }
  const int h = m_backBuffer.Height();
  for (int y = 0; y < h; ++y) {
    const double t = h > 1 ? double(y) / (h - 1) : 0.0;
    const KV_Color c(int(std::lround(top.Red() + (bottom.Red() - top.Red()) * t)),
                     int(std::lround(top.Green() + (bottom.Green() - top.Green()) * t)),
                     int(std::lround(top.Blue() + (bottom.Blue() - top.Blue()) * t)));
    for (int x = 0; x < m_backBuffer.Width(); ++x) m_backBuffer.SetPixel(x, y, c.Packed() & 0xffffff, 255);
  }
  RunChannel(UL_CHANNEL_DRAWBACKGROUND);
  return true;
}

bool CUlvaneDisplayPipeline::DrawMiddleground() {
  RecordCall("DrawMiddleground", "");
  RunChannel(UL_CHANNEL_PREDRAWOBJECTS);
  m_owners.clear();
  bool ok = true;
  if (m_pDoc) {
    CUlvaneObjectIterator it(*m_pDoc);
    it.IncludeLights(true);
    for (CUlvaneObject* o = it.First(); o; o = it.Next()) {
      const CUlvaneLayer* layer = m_pDoc->Layer(o->Attributes().m_layer_index);
      if (!o->IsVisible() || (layer && !layer->m_visible)) continue;
      ok = DrawObject(*o, KV_Xform::Identity(), -1) && ok;
    }
  }
  RunChannel(UL_CHANNEL_POSTDRAWOBJECTS);
  return ok;
}

bool CUlvaneDisplayPipeline::DrawObject(const CUlvaneObject& object, const KV_Xform& xform, int ownerIndex) {
  CUlvaneChannelAttributes attrs;
  attrs.m_pObject = &object;
  attrs.m_nObjectOwnerIndex = ownerIndex;
  RunChannelWith(UL_CHANNEL_DRAWOBJECT, attrs);
  if (!attrs.m_bDrawObject) return true;
  if (const CUlvaneInstanceObject* inst = CUlvaneInstanceObject::Cast(&object)) {
    const CUlvaneInstanceDefinition* def = inst->InstanceDefinition();
    if (!def) return true;
    m_owners.push_back(&object);
    const int owner = static_cast<int>(m_owners.size()) - 1;
    const KV_Xform childXform = xform * inst->InstanceXform();
    bool ok = true;
    for (const auto& child : def->m_objects) ok = DrawObject(*child, childXform, owner) && ok;
    return ok;
  }
  std::vector<const KV_Mesh*> meshes;
  object.GetMeshes(meshes);
  if (meshes.empty()) return true;
  const CUlvaneObject* saved = t_currentObject;
  t_currentObject = &object;
  KV_Xform dynamic;
  m_meshXform = object.GetDynamicTransform(dynamic) ? dynamic * xform : xform;
  const bool ok = DrawSurface(0);
  m_meshXform = KV_Xform::Identity();
  t_currentObject = saved;
  return ok;
}

bool CUlvaneDisplayPipeline::DrawSurface(int phase) {
  RecordCall("DrawSurface", std::to_string(phase));
  const CUlvaneObject* object = t_currentObject;
  if (!object || (m_pDisplayAttrs && !m_pDisplayAttrs->m_bShadeSurface)) return true;
  CDisplayAttributeMaterial material;
  material.Default();
  if (m_pDisplayAttrs) material = m_pDisplayAttrs->m_FrontMaterial;
  if (material.m_bUseObjectMaterial && m_pDoc) material.m_FrontMaterial = m_pDoc->ObjectMaterial(*object);
  std::vector<const KV_Mesh*> meshes;
  object->GetMeshes(meshes);
  bool ok = true;
  for (const KV_Mesh* m : meshes) ok = DrawShadedMesh(*m, &material) && ok;
  return ok;
}

uint32_t CUlvaneDisplayPipeline::ShadeColour(const KV_Material& material, const KV_3dVector& normal) const {
  KV_3dVector toCamera = m_pViewport ? -m_pViewport->VP().CameraDirection() : KV_3dVector(0, 0, 1);
  const double lit = 0.25 + 0.75 * std::fabs(KV_DotProduct(normal, toCamera));
  const KV_Color d = material.Diffuse();
  auto ch = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * lit))); };
  return KV_Color(ch(d.Red()), ch(d.Green()), ch(d.Blue())).Packed() & 0xffffff;
}

void CUlvaneDisplayPipeline::RasterizeTriangle(const KV_3dPoint s[3], uint32_t colour) {
  const int w = m_backBuffer.Width(), h = m_backBuffer.Height();
  const double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
  if (std::fabs(area) < 1e-12) return;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
  const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
  const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const double b0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
      const double b1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
      const double b2 = 1.0 - b0 - b1;
      if (b0 < 0 || b1 < 0 || b2 < 0) continue;
      const float z = static_cast<float>(b0 * s[0].z + b1 * s[1].z + b2 * s[2].z);
      float& depth = m_depth[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      if (z < 0.0f || z > 1.0f || z >= depth) continue;
      depth = z;
      m_backBuffer.SetPixel(x, y, colour, 255);
    }
}

bool CUlvaneDisplayPipeline::DrawShadedMesh(const KV_Mesh& mesh, const CDisplayAttributeMaterial* material) {
  RecordCall("DrawShadedMesh", std::to_string(mesh.VertexCount()) + " vertices, " + std::to_string(mesh.FaceCount()) + " faces");
  if (!m_backBuffer.IsValid() || !mesh.IsValid()) return false;
  KV_Material plain;
  const KV_Material& m = material ? material->m_FrontMaterial : plain;
  KV_Xform clipXform;
  if (!m_pViewport || !m_pViewport->VP().GetXform(KV_world_cs, KV_camera_cs, clipXform)) return false;
  auto world = [&](int i) {
    const KV_3fPoint& p = mesh.m_V[i];
    return m_meshXform * KV_3dPoint(p.x, p.y, p.z);
  };
  for (const KV_MeshFace& f : mesh.m_F) {
    const int tris = f.IsQuad() ? 2 : 1;
    for (int t = 0; t < tris; ++t) {
      const int idx[3] = {f.vi[0], f.vi[t == 0 ? 1 : 2], f.vi[t == 0 ? 2 : 3]};
      KV_3dPoint wp[3], sp[3];
      bool visible = true;
      for (int k = 0; k < 3; ++k) {
        wp[k] = world(idx[k]);
        // Triangles reaching behind the camera are not drawn.
        if ((clipXform * wp[k]).z >= -1e-9) visible = false;
        sp[k] = m_worldToScreen * wp[k];
      }
      if (!visible) continue;
      KV_3dVector n = KV_CrossProduct(wp[1] - wp[0], wp[2] - wp[0]);
      if (!n.Unitize()) continue;
      RasterizeTriangle(sp, ShadeColour(m, n));
    }
  }
  return true;
}

bool CUlvaneDisplayPipeline::DrawForeground() {
  RecordCall("DrawForeground", "");
  return RunChannel(UL_CHANNEL_DRAWFOREGROUND);
}

bool CUlvaneDisplayPipeline::PostProcessFrameBuffer() {
  RecordCall("PostProcessFrameBuffer", "");
  return true;
}

bool CUlvaneDisplayPipeline::CaptureFrameBuffer(bool force) {
  RecordCall("CaptureFrameBuffer", force ? "1" : "0");
  if (!m_pCaptureDib || !m_backBuffer.IsValid()) return false;
  *m_pCaptureDib = m_backBuffer;
  return true;
}

bool CUlvaneDisplayPipeline::DrawToDib(CUlvaneUiDib& dib, int width, int height, const CDisplayPipelineAttributes* attributes) {
  RecordCall("DrawToDib", std::to_string(width) + "x" + std::to_string(height));
  if (!dib.CreateDib(width, height, 32, true)) return false;
  CDC dc(&dib);
  return DrawToDC(&dc, width, height, attributes);
}

bool CUlvaneDisplayPipeline::DrawToDC(CDC* dc, int width, int height, const CDisplayPipelineAttributes* attributes) {
  RecordCall("DrawToDC", std::to_string(width) + "x" + std::to_string(height));
  if (!dc || !dc->Target() || width <= 0 || height <= 0) return false;
  const int savedW = m_nFrameWidth, savedH = m_nFrameHeight;
  m_nFrameWidth = width, m_nFrameHeight = height;
  void* savedTarget = m_pDrawTarget;
  m_pDrawTarget = dc->Target();
  bool ok = DrawFrameBuffer(attributes ? attributes : m_pDisplayAttrs, true, true, 0xffffffffu);
  if (ok) ok = BlitFrameBuffer(dc);
  m_pDrawTarget = savedTarget;
  m_nFrameWidth = savedW, m_nFrameHeight = savedH;
  return ok;
}

bool CUlvaneDisplayPipeline::BlitFrameBuffer(CDC* dc) {
  RecordCall("BlitFrameBuffer", "");
  if (!dc || !dc->Target() || !m_backBuffer.IsValid()) return false;
  CUlvaneUiDib& target = *dc->Target();
  if (target.Width() != m_backBuffer.Width() || target.Height() != m_backBuffer.Height() || target.BitCount() != 32) {
    target = m_backBuffer;
    return true;
  }
  std::memcpy(target.FindDIBBits(), m_backBuffer.FindDIBBits(), m_backBuffer.Bitmap()->SizeBytes());
  return true;
}

void CUlvaneDisplayPipeline::CloneFrom(const CUlvaneDisplayPipeline& source) {
  RecordCall("CloneFrom", "");
  m_pDoc = source.m_pDoc;
  m_pView = source.m_pView;
  m_pViewport = source.m_pViewport;
  m_pDisplayAttrs = source.m_pDisplayAttrs;
  m_nFrameWidth = source.m_nFrameWidth;
  m_nFrameHeight = source.m_nFrameHeight;
  m_nTileFullWidth = source.m_nTileFullWidth;
  m_nTileFullHeight = source.m_nTileFullHeight;
  m_rcTile = source.m_rcTile;
}

bool CUlvaneDisplayPipeline::CopyToBackBuffer(const CUlvaneUiDib& dib) {
  RecordCall("CopyToBackBuffer", std::to_string(dib.Width()) + "x" + std::to_string(dib.Height()));
  if (!dib.IsValid() || !m_backBuffer.IsValid()) return false;
  const int w = std::min(dib.Width(), m_backBuffer.Width()), h = std::min(dib.Height(), m_backBuffer.Height());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = 0;
      dib.GetPixel(x, y, c);
      m_backBuffer.SetPixel(x, y, c, 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::FillSolidRect(int left, int top, int right, int bottom, uint32_t colour, int alpha) {
  RecordCall("FillSolidRect", std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                                  std::to_string(bottom) + " " + Hex(colour & 0xffffff) + " " + std::to_string(alpha));
  if (!m_backBuffer.IsValid()) return false;
  const int a = std::clamp(alpha, 0, 255);
  for (int y = std::max(0, top); y < std::min(bottom, m_backBuffer.Height()); ++y)
    for (int x = std::max(0, left); x < std::min(right, m_backBuffer.Width()); ++x) {
      uint32_t under = 0;
      m_backBuffer.GetPixel(x, y, under);
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (colour >> shift) & 0xff, d = (under >> shift) & 0xff;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
      }
      m_backBuffer.SetPixel(x, y, out, 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::DrawSprite(const CUlvaneUiDib& sprite, int x0, int y0) {
  RecordCall("DrawSprite", std::to_string(sprite.Width()) + "x" + std::to_string(sprite.Height()) + " at " + std::to_string(x0) + "," +
                               std::to_string(y0));
  if (!sprite.IsValid() || !m_backBuffer.IsValid()) return false;
  for (int y = 0; y < sprite.Height(); ++y)
    for (int x = 0; x < sprite.Width(); ++x) {
      uint32_t c = 0, under = 0;
      if (!sprite.GetPixel(x, y, c) || !m_backBuffer.GetPixel(x0 + x, y0 + y, under)) continue;
      const uint32_t a = static_cast<uint32_t>(sprite.GetAlpha(x, y));
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8)
        out |= ((((c >> shift) & 0xff) * a + ((under >> shift) & 0xff) * (255 - a) + 127) / 255) << shift;
      m_backBuffer.SetPixel(x0 + x, y0 + y, out, 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::DrawString(const wchar_t* text, uint32_t colour, int x, int y) {
  RecordCall("DrawString", KV_Narrow(text ? text : L"") + " " + Hex(colour & 0xffffff) + " at " + std::to_string(x) + "," + std::to_string(y));
  return text != nullptr;
}

void CUlvaneDisplayPipeline::EnableGroundPlane(bool on) {
  RecordCall("EnableGroundPlane", on ? "1" : "0");
  m_bGroundPlane = on;
}

const CUlvaneObject* CUlvaneDisplayPipeline::GetObjectOwner(int ownerIndex) const {
  return ownerIndex >= 0 && ownerIndex < static_cast<int>(m_owners.size()) ? m_owners[static_cast<size_t>(ownerIndex)] : nullptr;
}
