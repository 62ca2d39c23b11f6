/*
 * Draws a document's objects in software into a back buffer, calling the registered conduits at
 * each stage. DrawFrameBuffer runs a frame: set-up, background, objects, foreground,
 * post-processing. DrawObject walks into instances, DrawSurface chooses materials, and
 * DrawShadedMesh turns faces into screen triangles. Gradients and triangles are held back until
 * pixels are needed, so code that touches m_backBuffer must first call DrawHeldColours, or
 * HideHeldColours if it covers everything. The other drawing and copying methods work on the same
 * buffer.
 */
#include <ulvane/UlvanePipeline.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvaneView.h>

// These macros give the classes a run-time class that can create them by itself, which MakeClone
// and the pipeline registration build on.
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
  // Six digits are the least, not the most: 0xFF gives 0000FF, and the flags 0xFFFFFFFF come out
  // in full.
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
  // Both class and id have to be new, so a lookup by either has one answer.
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

// Half the record goes at once, so the cost of moving the rest comes up once in 50000 calls rather
// than on each one.
void CUlvaneDisplayPipeline::RecordCall(const char* name, const std::string& args) {
  // Keep the record bounded: a long-running view drops its oldest calls.
  if (m_calls.size() >= 100000) m_calls.erase(m_calls.begin(), m_calls.begin() + 50000);
  m_calls.push_back({name, args});
}

// For stages that need no answer from the conduits beyond success: what they write into these
// attributes is dropped on return.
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
    // The list is searched before ChannelMask is called, as an earlier conduit may have removed or
    // deleted this one.
    if (std::find(live.begin(), live.end(), c) == live.end() || !(c->ChannelMask() & channel)) continue;
    c->m_pDoc = m_pDoc;
    c->m_pView = m_pView;
    c->m_pChannelAttrs = &attrs;
    c->m_pDisplayAttrs = m_pDisplayAttrs;
    bool terminate = false;
    // A failure is remembered, but the remaining conduits still run; only terminate stops the
    // round.
    if (!c->ExecConduit(*this, channel, terminate)) ok = false;
    // The attributes belong to the caller of this round, so the pointer must not outlast it. This
    // also writes to c after the call, so a conduit must not delete itself inside ExecConduit.
    c->m_pChannelAttrs = nullptr;
    if (terminate) break;
  }
  return ok;
}

// The pointers are borrowed, so document, view and viewport must live for as long as the pipeline
// uses them.
void CUlvaneDisplayPipeline::Attach(CUlvaneDoc* doc, CUlvaneView* view, CUlvaneViewport* viewport) {
  m_pDoc = doc;
  m_pView = view;
  m_pViewport = viewport;
}

std::unique_ptr<CUlvaneDisplayPipeline> CUlvaneDisplayPipeline::MakeClone() const {
  // The run-time class creates the same derived class as this one, without the base having to know
  // it.
  CObject* made = GetRuntimeClass()->CreateObject();
  std::unique_ptr<CUlvaneDisplayPipeline> clone(dynamic_cast<CUlvaneDisplayPipeline*>(made));
  if (!clone) {
    // An object was made but is no pipeline, or nothing was made; deleting null does nothing.
    delete made;
    return nullptr;
  }
  clone->CloneFrom(*this);
  return clone;
}

void CUlvaneDisplayPipeline::SetCaptureTarget(bool captureMode, CUlvaneUiDib* capture) {
  m_bCaptureMode = captureMode;
  m_pCaptureDib = capture;
}

void CUlvaneDisplayPipeline::SetTile(int fullWidth, int fullHeight, const RECT& tile) {
  m_nTileFullWidth = fullWidth;
  m_nTileFullHeight = fullHeight;
  m_rcTile = tile;
}

// Renders into the back buffer without naming a target. The frame size stays set afterwards,
// unlike in DrawToDC, which restores it.
bool CUlvaneDisplayPipeline::DrawWithoutTarget(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  m_nFrameWidth = width, m_nFrameHeight = height;
  m_pDrawTarget = nullptr;
  return DrawFrameBuffer(m_pDisplayAttrs, true, true, 0xffffffffu);
}

bool CUlvaneDisplayPipeline::DrawFrame() {
  if (!m_pViewport) return false;
  // The view's display mode replaces the current attributes at each frame, so a changed mode shows
  // at the next one. Without a mode, the attributes already set stay in use.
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
  // The attributes stay in force after the frame; null keeps those set before.
  if (attributes) m_pDisplayAttrs = attributes;
  if (!m_pViewport) return false;
  InitializePipeline();
  // Goes over a copy for the same reason as RunChannelWith, and passes over conduits that have
  // left meanwhile. The channel mask plays no part in this notice.
  for (CUlvaneDisplayConduit* c : std::vector<CUlvaneDisplayConduit*>(Conduits())) {
    const auto& live = Conduits();
    if (std::find(live.begin(), live.end(), c) == live.end()) continue;
    // The conduit sees what is being drawn during the notice as well.
    c->m_pDoc = m_pDoc;
    c->m_pView = m_pView;
    c->m_pDisplayAttrs = m_pDisplayAttrs;
    c->NotifyConduit(UL_NOTIFY_FRAME_SETUP, *this);
  }
  // Without a usable buffer the frame ends here: no channel runs and the frame is not counted.
  if (!InitFrameBuffer()) return false;
  RunChannel(UL_CHANNEL_INITFRAMEBUFFER);
  RunChannel(UL_CHANNEL_CALCBOUNDINGBOX);
  DrawBackground();
  DrawMiddleground();
  // The results of the stages are not passed on, so one object that cannot be drawn does not make
  // the whole frame fail.
  DrawForeground();
  PostProcessFrameBuffer();
  RunChannel(UL_CHANNEL_POSTPROCESSFRAMEBUFFER);
  // Brings the finished picture into the buffer. Triangles held for their depths alone may stay
  // until the next InitFrameBuffer drops them.
  DrawHeldColours();
  ++m_frames;
  return true;
}

bool CUlvaneDisplayPipeline::InitializePipeline() {
  RecordCall("InitializePipeline", "");
  return true;
}

bool CUlvaneDisplayPipeline::InitFrameBuffer() {
  RecordCall("InitFrameBuffer", std::to_string(m_nFrameWidth) + "x" + std::to_string(m_nFrameHeight));
  // Colours held back go in before the new frame starts on the old
  // picture; depths only held back belong to the old frame's depth buffer.
  DrawHeldColours();
  m_heldTriangles.clear();
  if (m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return false;
  // A buffer of the right size is kept from frame to frame with its old picture, which the
  // background then covers.
  if (m_backBuffer.Width() != m_nFrameWidth || m_backBuffer.Height() != m_nFrameHeight)
    if (!m_backBuffer.CreateDib(m_nFrameWidth, m_nFrameHeight, 32, true)) return false;
  m_bDepthCleared = false;  // cleared when the first triangle is drawn
  if (m_pViewport) {
    if (m_nTileFullWidth > 0 && m_nTileFullHeight > 0) {
      // A tile: the screen of the full picture (same frustum), moved so
      // that the tile's corner is the frame's.
      KV_Viewport full = m_pViewport->VP();
      double l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
      full.GetFrustum(&l, &r, &b, &t, &n, &f);
      full.SetScreenPort(0, m_nTileFullWidth, m_nTileFullHeight, 0);
      full.SetFrustum(l, r, b, t, n, f);
      KV_Xform toScreen;
      full.GetXform(KV_world_cs, KV_screen_cs, toScreen);
      // The shift stands on the left and so applies after the projection. With a tile at left 800,
      // top 600, a point at (1000, 700) of the full picture lands on (200, 100) of the frame.
      m_worldToScreen = KV_Xform::Translation(KV_3dVector(-m_rcTile.left, -m_rcTile.top, 0)) * toScreen;
    } else {
      m_pViewport->VP().GetXform(KV_world_cs, KV_screen_cs, m_worldToScreen);
    }
  }
  m_bFrameBufferValid = true;
  return true;
}

namespace {
// t runs from 0 (a) to 1 (b): 10 and 20 at 0.5 give 15.
uint8_t Mix(int a, int b, double t) { return static_cast<uint8_t>(std::lround(a + (b - a) * t)); }
KV_Color Lerp(const KV_Color& a, const KV_Color& b, double t) {
  return KV_Color(Mix(a.Red(), b.Red(), t), Mix(a.Green(), b.Green(), t), Mix(a.Blue(), b.Blue(), t));
}

// Writes a host colour (0x00BBGGRR) as an opaque pixel of a 32-bit row, in
// the bitmap's byte order (blue, green, red, alpha): what SetPixel with
// alpha 255 writes, without its checks and conversions per pixel.
void StoreOpaque(uint8_t* pixel, uint32_t colour) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour), 255};
  std::memcpy(pixel, bytes, sizeof bytes);
}
}  // namespace

// The back buffer's row y (counted from the top) when the buffer holds 32
// bits a pixel, which the drawing loops write directly; null otherwise.
uint8_t* CUlvaneDisplayPipeline::OpaqueRow(int y) {
  DibBitmap* bitmap = m_backBuffer.Bitmap();
  return bitmap && bitmap->IsValid() && bitmap->BitCount() == 32 ? bitmap->Row(y) : nullptr;
}

void CUlvaneDisplayPipeline::PutOpaque(int x, int y, uint32_t colour) {
  // Writes straight into the row where possible; other bit depths and columns outside the row are
  // left to SetPixel.
  if (uint8_t* row = OpaqueRow(y); row && x >= 0 && x < m_backBuffer.Width())
    StoreOpaque(row + static_cast<size_t>(x) * 4, colour);
  else
    m_backBuffer.SetPixel(x, y, colour, 255);
}

// Fills the back buffer with the colours of four corners (top left, bottom
// left, top right, bottom right), interpolated: held back, as it covers
// every pixel; it hides the colours of the triangles held before it.
void CUlvaneDisplayPipeline::FillGradient(const KV_Color corners[4]) {
  // Must come before the flag is set, as it also drops a held gradient.
  HideHeldColours();
  std::copy(corners, corners + 4, m_heldCorners);
  m_bGradientHeld = true;
}

// Draws what is held back: the gradient, then the triangles in order. A row
// of the gradient whose two ends are one colour is that colour throughout
// (the interpolation between equal values gives the value itself), so it is
// filled without interpolating per pixel: every background but a
// four-colour gradient is such rows only.
void CUlvaneDisplayPipeline::DrawHeld() {
  std::vector<HeldTriangle> triangles;
  // Taken out of the member first, so that nothing counts as held any more while it is being
  // drawn.
  triangles.swap(m_heldTriangles);
  if (m_bGradientHeld) {
    m_bGradientHeld = false;
    // The gradient goes first: FillGradient took the colours of the triangles held before it, so
    // any that are still coloured came later and belong on top.
    FillGradientNow(m_heldCorners);
  }
  if (!triangles.empty() && !m_bDepthCleared) {
    // 2 lies beyond the accepted depths of 0 to 1, so the first triangle at a pixel passes the
    // test. Clearing waits until here so that a frame without triangles does not pay for it.
    m_depth.assign(static_cast<size_t>(m_backBuffer.Width()) * static_cast<size_t>(m_backBuffer.Height()), 2.0f);
    m_bDepthCleared = true;
  }
  for (const HeldTriangle& t : triangles) RasterizeTriangle(t.screen, t.colour, t.coloured);
}

// Draws what is held back when any of it would show.
void CUlvaneDisplayPipeline::DrawHeldColours() {
  bool shows = m_bGradientHeld;
  // Triangles without colour do not cause drawing by themselves. They stay held in order, so that
  // their depths are in place before a later coloured one is tested.
  for (size_t i = 0; i < m_heldTriangles.size() && !shows; ++i) shows = m_heldTriangles[i].coloured;
  if (shows) DrawHeld();
}

// Something opaque now covers every pixel: the held gradient is dropped and
// the held triangles keep only their depths.
void CUlvaneDisplayPipeline::HideHeldColours() {
  m_bGradientHeld = false;
  for (HeldTriangle& t : m_heldTriangles) t.coloured = false;
}

CUlvaneUiDib& CUlvaneDisplayPipeline::BackBuffer() {
  // Later drawing is held back again, so a kept reference may lag behind the picture until this is
  // called once more.
  DrawHeldColours();
  return m_backBuffer;
}

const CUlvaneUiDib& CUlvaneDisplayPipeline::BackBuffer() const {
  // The held drawing belongs to the picture a reader asks for; a pipeline
  // is never itself a constant object.
  return const_cast<CUlvaneDisplayPipeline*>(this)->BackBuffer();
}

void CUlvaneDisplayPipeline::FillGradientNow(const KV_Color corners[4]) {
  const int w = m_backBuffer.Width(), h = m_backBuffer.Height();
  for (int y = 0; y < h; ++y) {
    // A single row would divide by zero; it takes the top colours.
    const double ty = h > 1 ? double(y) / (h - 1) : 0.0;
    const KV_Color left = Lerp(corners[0], corners[1], ty), right = Lerp(corners[2], corners[3], ty);
    uint8_t* row = OpaqueRow(y);
    if (row && left == right) {
      for (int x = 0; x < w; ++x) StoreOpaque(row + static_cast<size_t>(x) * 4, left.Packed() & 0xffffff);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const double tx = w > 1 ? double(x) / (w - 1) : 0.0;
      PutOpaque(x, y, Lerp(left, right, tx).Packed() & 0xffffff);
    }
  }
}

// The display mode's bitmap background, stretched over the frame; false
// when the file cannot be found or read.
bool CUlvaneDisplayPipeline::FillBitmap(const std::wstring& file) {
  std::string path;
  CUlvaneImage image;
  // The path must be resolved before it is loaded, and a non-empty text from the loader is an
  // error. Returning here leaves the held drawing alone, so the caller can still fill a plain
  // background.
  if (file.empty() || !UlvaneResolveImagePath(KV_Narrow(file), m_pDoc, path) || !UlvaneLoadImage(path, image).empty()) return false;
  // Anything still held would otherwise be drawn later, over the bitmap.
  DrawHeldColours();
  const int w = m_backBuffer.Width(), h = m_backBuffer.Height();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Takes the nearest pixel to the upper left, multiplying in 64 bits to avoid overflow. A 100
      // pixel wide image over 400 columns gives column 99 for x = 399, so the index stays inside.
      const float* px = image.Pixel(static_cast<int>(int64_t(x) * image.Width() / w), static_cast<int>(int64_t(y) * image.Height() / h));
      // Image values may exceed 1, as in RGBE files, so they are clamped before scaling to a byte.
      auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
      m_backBuffer.SetPixel(x, y, KV_Color(byte(px[0]), byte(px[1]), byte(px[2])).Packed() & 0xffffff, 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::DrawBackground() {
  RecordCall("DrawBackground", "");
  using A = CDisplayPipelineAttributes;
  const KV_Color viewport = CUlvaneAppSettings::ViewportBackgroundColor();
  KV_Color corners[4] = {viewport, viewport, viewport, viewport};
  // Without attributes the mode is bg_viewport, so the branches below that read a are reached only
  // when it is not null.
  const int mode = m_pDisplayAttrs ? m_pDisplayAttrs->FillMode() : static_cast<int>(A::bg_viewport);
  const A* a = m_pDisplayAttrs;
  if (mode == A::bg_solid) {
    for (KV_Color& c : corners) c = a->m_SolidColor;
  } else if (mode == A::bg_gradient_2) {
    // Corners 0 and 2 are the top and 1 and 3 the bottom, so two colours run from top to bottom.
    corners[0] = corners[2] = a->m_GradientColors[0];
    corners[1] = corners[3] = a->m_GradientColors[1];
  } else if (mode == A::bg_gradient_4) {
    std::copy(std::begin(a->m_GradientColors), std::end(a->m_GradientColors), corners);
  } else if (mode == A::bg_none && m_pDoc) {
    // The document's render background: its colour, or its two-colour gradient.
    const KV_3dmRenderSettings& rs = m_pDoc->Properties().RenderSettings();
    corners[0] = corners[1] = corners[2] = corners[3] = rs.m_background_color;
    if (rs.m_background_style == 2) corners[1] = corners[3] = rs.m_background_bottom_color;
  }
  // For a bitmap that cannot be loaded, the corners still hold the viewport colour, which then
  // fills the frame. The conduits come afterwards and so draw over the background.
  if (mode != A::bg_bitmap || !FillBitmap(a->m_BackgroundBitmap.Str())) FillGradient(corners);
  RunChannel(UL_CHANNEL_DRAWBACKGROUND);
  return true;
}

bool CUlvaneDisplayPipeline::DrawMiddleground() {
  RecordCall("DrawMiddleground", "");
  RunChannel(UL_CHANNEL_PREDRAWOBJECTS);
  // Owner indexes count from zero again in each frame; those handed out in the frame before end
  // here.
  m_owners.clear();
  bool ok = true;
  if (m_pDoc) {
    CUlvaneObjectIterator it(*m_pDoc);
    // Lights are visited too, so that conduits get the object channel for them, whether or not
    // they have meshes.
    it.IncludeLights(true);
    for (CUlvaneObject* o = it.First(); o; o = it.Next()) {
      const CUlvaneLayer* layer = m_pDoc->Layer(o->Attributes().m_layer_index);
      // An object whose layer is not found is treated as being on a visible one.
      if (!o->IsVisible() || (layer && !layer->m_visible)) continue;
      // The call stands before && so that objects are still drawn after one has failed.
      ok = DrawObject(*o, KV_Xform::Identity(), -1) && ok;
    }
  }
  RunChannel(UL_CHANNEL_POSTDRAWOBJECTS);
  return ok;
}

// Draws one object, going into instance references at any depth. xform places the object in the
// world, and ownerIndex names the instance that holds it in m_owners, or is -1 at the top level.
bool CUlvaneDisplayPipeline::DrawObject(const CUlvaneObject& object, const KV_Xform& xform, int ownerIndex) {
  CUlvaneChannelAttributes attrs;
  attrs.m_pObject = &object;
  attrs.m_nObjectOwnerIndex = ownerIndex;
  RunChannelWith(UL_CHANNEL_DRAWOBJECT, attrs);
  // A conduit can clear this to hide the object or draw it itself. For an instance reference that
  // leaves out everything inside it, and it counts as success.
  if (!attrs.m_bDrawObject) return true;
  if (const CUlvaneInstanceObject* inst = CUlvaneInstanceObject::Cast(&object)) {
    const CUlvaneInstanceDefinition* def = inst->InstanceDefinition();
    if (!def) return true;
    m_owners.push_back(&object);
    // Owners are not removed on the way back, so indexes stay valid for the frame. If the first
    // instance, 0, contains another, that one becomes 1, and later children of the first still
    // report 0.
    const int owner = static_cast<int>(m_owners.size()) - 1;
    // The instance's own placement applies first, then that of the instances around it.
    const KV_Xform childXform = xform * inst->InstanceXform();
    bool ok = true;
    for (const auto& child : def->m_objects) ok = DrawObject(*child, childXform, owner) && ok;
    return ok;
  }
  std::vector<const KV_Mesh*> meshes;
  object.GetMeshes(meshes);
  if (meshes.empty()) return true;
  // Saved and put back, so that a nested DrawObject returns to the object that was being drawn.
  const CUlvaneObject* saved = t_currentObject;
  t_currentObject = &object;
  KV_Xform dynamic;
  // The dynamic transform stands on the left and so moves the object in world space, after its
  // placement.
  m_meshXform = object.GetDynamicTransform(dynamic) ? dynamic * xform : xform;
  const bool ok = DrawSurface(0);
  // Identity outside this call, so meshes that a conduit passes to DrawShadedMesh between objects
  // are taken as world coordinates.
  m_meshXform = KV_Xform::Identity();
  t_currentObject = saved;
  return ok;
}

// The material a side of an object shows in the display mode.
KV_Material CUlvaneDisplayPipeline::SideMaterial(const CDisplayAttributeMaterial& side, const CUlvaneObject& object) const {
  // The object's own material wins over all settings below, the colour included. Without a
  // document the display mode's material is used instead.
  if (side.m_bUseObjectMaterial && m_pDoc) return m_pDoc->ObjectMaterial(object);
  KV_Material m;
  if (side.m_bUseWholeMaterial) {
    m = side.m_Material;
  } else {
    m.SetShine(side.m_Material.Shine());
    m.SetTransparency(side.m_Material.Transparency());
    m.SetDiffuse(side.m_Color);
  }
  if (!side.m_bKeepColor) {
    const KV_Color draw = object.Attributes().m_color;
    // Black would stay black however ShadeColour scales it, leaving the shape invisible, so it is
    // shown as white.
    m.SetDiffuse(draw.Red() == 0 && draw.Green() == 0 && draw.Blue() == 0 ? KV_Color(255, 255, 255) : draw);
  }
  return m;
}

bool CUlvaneDisplayPipeline::DrawSurface(int phase) {
  RecordCall("DrawSurface", std::to_string(phase));
  const CUlvaneObject* object = t_currentObject;
  // Having no current object, or shading switched off, is not a failure: there is simply nothing
  // to draw.
  if (!object || (m_pDisplayAttrs && !m_pDisplayAttrs->m_bShadeSurface)) return true;
  CDisplayAttributeMaterial front, back;
  if (m_pDisplayAttrs) front = m_pDisplayAttrs->m_FrontMaterial, back = m_pDisplayAttrs->m_BackMaterial;
  // SideMaterial reads the settings of front and returns a new material, which then replaces the
  // one in front for DrawShadedMesh.
  front.m_Material = SideMaterial(front, *object);
  const bool separate = m_pDisplayAttrs && m_pDisplayAttrs->m_bUseSeparateBack;
  const KV_Material backMaterial = separate ? SideMaterial(back, *object) : front.m_Material;
  // Points to a local, so it is cleared before returning. While it is null, DrawShadedMesh uses
  // the front material for both sides.
  m_pBackMaterial = &backMaterial;
  std::vector<const KV_Mesh*> meshes;
  object->GetMeshes(meshes);
  bool ok = true;
  for (const KV_Mesh* m : meshes) ok = DrawShadedMesh(*m, &front) && ok;
  m_pBackMaterial = nullptr;
  return ok;
}

uint32_t CUlvaneDisplayPipeline::ShadeColour(const KV_Material& material, const KV_3dVector& normal) const {
  KV_3dVector toCamera = m_pViewport ? -m_pViewport->VP().CameraDirection() : KV_3dVector(0, 0, 1);
  // Light comes from the camera and both sides count alike. It runs from 0.25 for an edge-on face
  // to 1 for one seen squarely; at 60 degrees it is 0.625, which turns a channel of 200 into 125.
  const double lit = 0.25 + 0.75 * std::fabs(KV_DotProduct(normal, toCamera));
  const KV_Color d = material.Diffuse();
  auto ch = [&](int v) { return std::min(255, static_cast<int>(std::lround(v * lit))); };
  return KV_Color(ch(d.Red()), ch(d.Green()), ch(d.Blue())).Packed() & 0xffffff;
}

// Fills one triangle given in screen pixels, with z as depth from 0 (near) to 1 (far). Without
// colour it writes depths only, which still hide what lies behind.
void CUlvaneDisplayPipeline::RasterizeTriangle(const KV_3dPoint s[3], uint32_t colour, bool coloured) {
  const int w = m_backBuffer.Width(), h = m_backBuffer.Height();
  // Twice the signed area. Dividing by it with its sign makes the weights positive inside for
  // either winding, and a triangle without area is left out before the division.
  const double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
  if (std::fabs(area) < 1e-12) return;
  // The bounding rectangle is cut to the buffer, which keeps the depth index below in range.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].x, s[1].x, s[2].x}))));
  const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({s[0].y, s[1].y, s[2].y}))));
  const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Tests the pixel's centre. For corners (0,0), (4,0), (0,4) the area value is 16, and pixel
      // (0,0) gets weights 0.75, 0.125 and 0.125.
      const double px = x + 0.5, py = y + 0.5;
      const double b0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
      const double b1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
      const double b2 = 1.0 - b0 - b1;
      // A weight of zero counts as inside, so neighbouring triangles leave no gap along a shared
      // edge.
      if (b0 < 0 || b1 < 0 || b2 < 0) continue;
      const float z = static_cast<float>(b0 * s[0].z + b1 * s[1].z + b2 * s[2].z);
      float& depth = m_depth[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
      // Smaller is nearer, and at equal depth the first triangle stays, so the order of the held
      // list matters. This also clips to the near and far planes pixel by pixel.
      if (z < 0.0f || z > 1.0f || z >= depth) continue;
      depth = z;
      if (coloured) PutOpaque(x, y, colour);
    }
}

// Turns the mesh's faces into held triangles; no pixel changes yet. InitFrameBuffer must have run
// for this viewport, as it sets m_worldToScreen.
bool CUlvaneDisplayPipeline::DrawShadedMesh(const KV_Mesh& mesh, const CDisplayAttributeMaterial* material) {
  RecordCall("DrawShadedMesh", std::to_string(mesh.VertexCount()) + " vertices, " + std::to_string(mesh.FaceCount()) + " faces");
  if (!m_backBuffer.IsValid() || !mesh.IsValid()) return false;
  KV_Material plain;
  const KV_Material& m = material ? material->m_Material : plain;
  const KV_Material& backMaterial = m_pBackMaterial ? *m_pBackMaterial : m;
  // Without attributes back faces are drawn.
  const bool cull = m_pDisplayAttrs && m_pDisplayAttrs->m_bCullBackfaces;
  KV_Xform clipXform;
  if (!m_pViewport || !m_pViewport->VP().GetXform(KV_world_cs, KV_camera_cs, clipXform)) return false;
  const KV_3dVector toCamera = -m_pViewport->VP().CameraDirection();
  auto world = [&](int i) {
    const KV_3fPoint& p = mesh.m_V[i];
    return m_meshXform * KV_3dPoint(p.x, p.y, p.z);
  };
  for (const KV_MeshFace& f : mesh.m_F) {
    const int tris = f.IsQuad() ? 2 : 1;
    for (int t = 0; t < tris; ++t) {
      // A quad is split along one diagonal into 0, 1, 2 and 0, 2, 3.
      const int idx[3] = {f.vi[0], f.vi[t == 0 ? 1 : 2], f.vi[t == 0 ? 2 : 3]};
      KV_3dPoint wp[3], sp[3];
      // In camera coordinates the view runs along negative z, so a corner at zero or above has no
      // usable projection. One such corner drops the whole triangle.
      bool visible = true;
      for (int k = 0; k < 3; ++k) {
        wp[k] = world(idx[k]);
        // Triangles reaching behind the camera are not drawn.
        if ((clipXform * wp[k]).z >= -1e-9) visible = false;
        sp[k] = m_worldToScreen * wp[k];
      }
      if (!visible) continue;
      // The normal comes from the transformed corners, not from the mesh's vertex normals, so each
      // triangle has one flat colour. A triangle without area has no normal and is skipped.
      KV_3dVector n = KV_CrossProduct(wp[1] - wp[0], wp[2] - wp[0]);
      if (!n.Unitize()) continue;
      const bool backFacing = KV_DotProduct(n, toCamera) < 0;
      if (backFacing && cull) continue;
      // Colour and screen points are worked out now and stored by value, since the mesh and the
      // materials may be gone when the triangle is drawn.
      m_heldTriangles.push_back({{sp[0], sp[1], sp[2]}, ShadeColour(backFacing ? backMaterial : m, n), true});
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
  // Needs a target from SetCaptureTarget and a buffer that has been created; otherwise the capture
  // request stays pending.
  if (!m_pCaptureDib || !m_backBuffer.IsValid()) return false;
  DrawHeldColours();
  *m_pCaptureDib = m_backBuffer;
  m_bCapture = false;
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
  // Size and target are restored on both outcomes, as nothing returns in between. The back buffer
  // keeps the new size, and attributes passed in stay current through DrawFrameBuffer.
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
  DrawHeldColours();
  CUlvaneUiDib& target = *dc->Target();
  // A target of another size or depth is replaced by a copy of the back buffer. The raw copy below
  // needs both bitmaps to have the same layout.
  if (target.Width() != m_backBuffer.Width() || target.Height() != m_backBuffer.Height() || target.BitCount() != 32) {
    target = m_backBuffer;
    return true;
  }
  std::memcpy(target.FindDIBBits(), m_backBuffer.FindDIBBits(), m_backBuffer.Bitmap()->SizeBytes());
  return true;
}

// Takes over the scene, attributes, frame size and tile, but not the picture, the held drawing,
// the capture target or the call record. Document, view and viewport are shared, so they must
// outlive the clone as well.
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
  // Nothing is scaled: the upper left parts that overlap are copied.
  const int w = std::min(dib.Width(), m_backBuffer.Width()), h = std::min(dib.Height(), m_backBuffer.Height());
  // A full cover makes held colours pointless. With a smaller picture they still show around it
  // and must be drawn first.
  if (w == m_backBuffer.Width() && h == m_backBuffer.Height())
    HideHeldColours();
  else
    DrawHeldColours();
  const DibBitmap& source = *dib.Bitmap();
  // Bytes per source pixel, 3 for 24 bits and 4 for 32, while the target row moves on by 4.
  const size_t step = static_cast<size_t>(source.BitCount() / 8);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = OpaqueRow(y);
    if (!row) {
      // The slower way for a back buffer without 32 bits a pixel, through the bitmap's own
      // conversions.
      for (int x = 0; x < w; ++x) {
        uint32_t c = 0;
        dib.GetPixel(x, y, c);
        m_backBuffer.SetPixel(x, y, c, 255);
      }
      continue;
    }
    // Both bitmaps keep blue, green and red in that byte order: the
    // source's three colour bytes go over as they are, made opaque.
    const uint8_t* from = source.Row(y);
    for (int x = 0; x < w; ++x, from += step, row += 4) {
      const uint8_t bytes[4] = {from[0], from[1], from[2], 255};
      std::memcpy(row, bytes, sizeof bytes);
    }
  }
  return true;
}

namespace {
// a over b with alpha 0..255, channel by channel (0x00BBGGRR).
uint32_t Blend(uint32_t a, uint32_t b, uint32_t alpha) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((((a >> shift) & 0xff) * alpha + ((b >> shift) & 0xff) * (255 - alpha) + 127) / 255) << shift;
  return out;
}
}  // namespace

bool CUlvaneDisplayPipeline::FillSolidRect(int x0, int y0, int width, int height, uint32_t colour, int transparency) {
  RecordCall("FillSolidRect", std::to_string(x0) + "," + std::to_string(y0) + " " + std::to_string(width) + "x" + std::to_string(height) +
                                  " " + Hex(colour & 0xffffff) + " " + std::to_string(transparency));
  // A width or height of zero is accepted and draws nothing; negative ones are refused.
  if (!m_backBuffer.IsValid() || width < 0 || height < 0) return false;
  // The blend reads the pixels below, so the held drawing has to be in the buffer by now.
  DrawHeldColours();
  // Transparency is turned round into opacity: 0 covers fully, 255 leaves the picture as it is.
  const uint32_t alpha = 255u - static_cast<uint32_t>(std::clamp(transparency, 0, 255));
  // Clipped in 64 bits so that no sum of the caller's values overflows.
  const int64_t left = std::max<int64_t>(0, x0), right = std::min<int64_t>(int64_t(x0) + width, m_backBuffer.Width());
  const int64_t top = std::max<int64_t>(0, y0), bottom = std::min<int64_t>(int64_t(y0) + height, m_backBuffer.Height());
  for (int64_t y = top; y < bottom; ++y)
    for (int64_t x = left; x < right; ++x) {
      uint32_t under = 0;
      m_backBuffer.GetPixel(int(x), int(y), under);
      m_backBuffer.SetPixel(int(x), int(y), Blend(colour, under, alpha), 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::DrawSprite(const CUlvaneUiDib& strip, int x0, int y0, int glyph, int count) {
  RecordCall("DrawSprite", std::to_string(strip.Width()) + "x" + std::to_string(strip.Height()) + " glyph " + std::to_string(glyph) +
                               "/" + std::to_string(count) + " at " + std::to_string(x0) + "," + std::to_string(y0));
  if (!strip.IsValid() || !m_backBuffer.IsValid() || count < 1 || glyph < 0 || glyph >= count) return false;
  // The strip holds its glyphs side by side in equal widths, and columns left over at the end are
  // not used. 100 columns for 3 glyphs give 33 each, with glyph 2 starting at 66.
  const int glyphWidth = strip.Width() / count;
  if (glyphWidth < 1) return false;
  DrawHeldColours();
  for (int y = 0; y < strip.Height(); ++y)
    for (int x = 0; x < glyphWidth; ++x) {
      uint32_t c = 0, under = 0;
      const int64_t tx = int64_t(x0) + x, ty = int64_t(y0) + y;
      // Each pixel is checked by itself, so a sprite partly off the frame shows its visible part.
      // The 64-bit sums keep extreme positions from wrapping round.
      if (tx < 0 || ty < 0 || tx >= m_backBuffer.Width() || ty >= m_backBuffer.Height()) continue;
      if (!strip.GetPixel(glyph * glyphWidth + x, y, c) || !m_backBuffer.GetPixel(int(tx), int(ty), under)) continue;
      // The strip's own alpha decides how much of the glyph shows, while the buffer stays opaque.
      m_backBuffer.SetPixel(int(tx), int(ty), Blend(c, under, static_cast<uint32_t>(strip.GetAlpha(glyph * glyphWidth + x, y))), 255);
    }
  return true;
}

bool CUlvaneDisplayPipeline::DrawString(const wchar_t* text, int length, uint32_t colour, const POINT& point, bool centred, int rotation,
                                        int height, const wchar_t* font) {
  std::wstring shown = text ? text : L"";
  // A negative length means the whole text, and one beyond its end does not lengthen it.
  if (length >= 0 && static_cast<size_t>(length) < shown.size()) shown.resize(static_cast<size_t>(length));
  RecordCall("DrawString", KV_Narrow(shown) + " " + Hex(colour & 0xffffff) + " at " + std::to_string(point.x) + "," + std::to_string(point.y) +
                               (centred ? " centred" : "") + " rotation " + std::to_string(rotation) + " height " + std::to_string(height) +
                               " font " + KV_Narrow(font ? font : L""));
  // Null text is recorded as an empty string but reported as failure.
  return text != nullptr;
}

void CUlvaneDisplayPipeline::EnableGroundPlane(bool on) {
  RecordCall("EnableGroundPlane", on ? "1" : "0");
  m_bGroundPlane = on;
}

const CUlvaneObject* CUlvaneDisplayPipeline::GetObjectOwner(int ownerIndex) const {
  // The -1 of a top-level object, or an index from a larger earlier frame, gives null.
  return ownerIndex >= 0 && ownerIndex < static_cast<int>(m_owners.size()) ? m_owners[static_cast<size_t>(ownerIndex)] : nullptr;
}
