#pragma once
// The software display pipeline. One pipeline draws one view: it clears the
// back buffer (a 32-bit bitmap), draws the document's objects shaded with a
// depth buffer, runs the registered conduits on their channels and records
// every drawing call. Plug-ins derive from CUlvaneDisplayPipeline_OGL and
// register the class for their display modes.

#include <memory>
#include <string>
#include <vector>

#include <ui/AfxObject.h>
#include <ui/Handles.h>
#include <ulvane/KvMesh.h>
#include <ulvane/UlvaneDib.h>
#include <ulvane/UlvaneDisplayAttrs.h>

class CUlvaneDoc;
class CUlvaneView;
class CUlvaneViewport;
class CUlvaneObject;
class CUlvaneDisplayPipeline;

// A drawing target of DrawToDC: the bitmap drawn into.
class CDC {
 public:
  explicit CDC(CUlvaneUiDib* target = nullptr) : m_target(target) {}
  CUlvaneUiDib* Target() const { return m_target; }

 private:
  CUlvaneUiDib* m_target;
};

// Conduit channels (bits of a conduit's channel mask).
enum : unsigned int {
  UL_CHANNEL_INITFRAMEBUFFER = 0x1,    // a frame begins
  UL_CHANNEL_CALCBOUNDINGBOX = 0x2,    // the scene bounds are computed
  UL_CHANNEL_DRAWBACKGROUND = 0x4,
  UL_CHANNEL_PREDRAWOBJECTS = 0x8,
  UL_CHANNEL_POSTDRAWOBJECTS = 0x10,
  UL_CHANNEL_DRAWFOREGROUND = 0x20,
  UL_CHANNEL_POSTPROCESSFRAMEBUFFER = 0x800,  // the frame is finished
  UL_CHANNEL_DRAWOBJECT = 0x8000,             // one object is drawn
};
// Conduit notification codes.
enum : int { UL_NOTIFY_FRAME_SETUP = 7 };

struct CUlvaneChannelAttributes {
  const CUlvaneObject* m_pObject = nullptr;
  int m_nObjectOwnerIndex = -1;  // index into the pipeline's owner list, -1 none
  bool m_bDrawObject = true;     // a conduit may clear it to skip the object
};

class CUlvaneDisplayConduit {
 public:
  CUlvaneDisplayConduit(unsigned int channelMask, bool flag = false) : m_channels(channelMask), m_flag(flag) {}
  virtual ~CUlvaneDisplayConduit();
  CUlvaneDisplayConduit(const CUlvaneDisplayConduit&) = delete;
  CUlvaneDisplayConduit& operator=(const CUlvaneDisplayConduit&) = delete;
  // Answer false to stop the drawing of the current frame's later steps.
  virtual bool ExecConduit(CUlvaneDisplayPipeline& pipeline, unsigned int channel, bool& terminate) = 0;
  virtual void NotifyConduit(int code, CUlvaneDisplayPipeline& pipeline) { (void)code, (void)pipeline; }
  unsigned int ChannelMask() const { return m_channels; }
  bool Flag() const { return m_flag; }

  // While a channel or a notice runs: what is being drawn.
  CUlvaneDoc* m_pDoc = nullptr;
  CUlvaneView* m_pView = nullptr;
  CUlvaneChannelAttributes* m_pChannelAttrs = nullptr;
  const CDisplayPipelineAttributes* m_pDisplayAttrs = nullptr;

 private:
  unsigned int m_channels;
  bool m_flag;
};

// One recorded drawing call: its name and a text of its arguments.
struct UlvaneDrawCall {
  std::string name;
  std::string args;
};

class CUlvaneDisplayPipeline : public CObject {
  DECLARE_DYNCREATE(CUlvaneDisplayPipeline)
 public:
  CUlvaneDisplayPipeline();
  ~CUlvaneDisplayPipeline() override;

  virtual bool IsPipelineRegistered() const;
  virtual bool DrawShadedMesh(const KV_Mesh& mesh, const CDisplayAttributeMaterial* material);
  virtual bool DrawSurface(int phase);
  virtual bool DrawFrameBuffer(const CDisplayPipelineAttributes* attributes, bool first, bool second, unsigned int flags);
  virtual bool InitFrameBuffer();
  virtual bool DrawBackground();
  virtual bool DrawMiddleground();
  virtual bool DrawForeground();
  virtual bool PostProcessFrameBuffer();
  virtual bool CaptureFrameBuffer(bool force);
  virtual bool DrawToDib(CUlvaneUiDib& dib, int width, int height, const CDisplayPipelineAttributes* attributes);
  virtual bool DrawToDC(CDC* dc, int width, int height, const CDisplayPipelineAttributes* attributes);
  virtual void CloneFrom(const CUlvaneDisplayPipeline& source);
  virtual bool InitializePipeline();

  // Drawing operations (recorded).
  bool CopyToBackBuffer(const CUlvaneUiDib& dib);
  bool BlitFrameBuffer(CDC* dc);
  // A rectangle of `colour` (0x00BBGGRR) blended over the frame;
  // transparency 0 is opaque, 255 invisible.
  bool FillSolidRect(int x, int y, int width, int height, uint32_t colour, int transparency = 0);
  // Glyph `glyph` of a strip of `count` glyphs side by side, blended by the
  // strip's alpha, with its top-left corner at (x, y).
  bool DrawSprite(const CUlvaneUiDib& strip, int x, int y, int glyph = 0, int count = 1);
  // Recorded only (nothing is rasterised): the first `length` characters
  // (-1 all) at `point`, with the font's name and height.
  bool DrawString(const wchar_t* text, int length, uint32_t colour, const POINT& point, bool centred, int rotation, int height,
                  const wchar_t* font);
  bool GetGroundPlane() const { return m_bGroundPlane; }
  void EnableGroundPlane(bool on);
  void SetCapture(bool on) { m_bCapture = on; }
  // The instance reference that owns the object being drawn (index from the
  // channel attributes), null when none.
  const CUlvaneObject* GetObjectOwner(int ownerIndex) const;

  static bool RegisterConduit(CUlvaneDisplayConduit& conduit);
  static bool UnregisterConduit(CUlvaneDisplayConduit& conduit);

  // Host side: attach to a view (document, viewport, attributes) and draw.
  void Attach(CUlvaneDoc* doc, CUlvaneView* view, CUlvaneViewport* viewport);
  // Host flows (prints, captures, thumbnails) draw through a clone: a new
  // pipeline of this one's class made with CloneFrom (null when the class
  // cannot be made), given a viewport of the flow's own.
  std::unique_ptr<CUlvaneDisplayPipeline> MakeClone() const;
  void SetViewport(CUlvaneViewport* viewport) { m_pViewport = viewport; }
  // Capture mode and the capture bitmap (not owned; null for none).
  void SetCaptureTarget(bool captureMode, CUlvaneUiDib* capture);
  // The tile of a tiled drawing: the full picture's size and the tile's
  // pixel rectangle in it; a full height of -1 means no tiling.
  void SetTile(int fullWidth, int fullHeight, const RECT& tile);
  // Whether the capture bitmap still waits for the picture (set by the
  // flow before CaptureFrameBuffer, cleared by whoever fills it).
  bool CaptureWanted() const { return m_bCapture; }
  // Draws a frame of width x height without a draw target (thumbnails).
  bool DrawWithoutTarget(int width, int height);
  bool DrawFrame();
  CUlvaneDoc* GetDocument() const { return m_pDoc; }
  CUlvaneViewport* GetViewport() const { return m_pViewport; }
  CUlvaneView* GetView() const { return m_pView; }
  const CDisplayPipelineAttributes* DisplayAttrs() const { return m_pDisplayAttrs; }
  // The picture drawn so far (what is held back drawn first).
  CUlvaneUiDib& BackBuffer();
  const CUlvaneUiDib& BackBuffer() const;
  const std::vector<UlvaneDrawCall>& DrawCalls() const { return m_calls; }
  void ClearDrawCalls() { m_calls.clear(); }
  int FramesDrawn() const { return m_frames; }

 protected:
  void RecordCall(const char* name, const std::string& args);
  bool RunChannel(unsigned int channel);
  bool RunChannelWith(unsigned int channel, CUlvaneChannelAttributes& attrs);
  bool DrawObject(const CUlvaneObject& object, const KV_Xform& xform, int ownerIndex);

  // Inputs of the drawing, owned by the host.
  CUlvaneDoc* m_pDoc = nullptr;
  CUlvaneView* m_pView = nullptr;
  CUlvaneViewport* m_pViewport = nullptr;
  const CDisplayPipelineAttributes* m_pDisplayAttrs = nullptr;
  int m_nFrameWidth = 0;
  int m_nFrameHeight = 0;
  // Tiled drawing: the full picture size (height -1 when not tiling) and the
  // tile's pixel rectangle in it.
  int m_nTileFullWidth = 0;
  int m_nTileFullHeight = -1;
  RECT m_rcTile{0, 0, 0, 0};
  CUlvaneUiDib* m_pCaptureDib = nullptr;  // capture bitmap of a view capture
  bool m_bNoRayTracing = false;           // drawing for a preview that must not trace
  bool m_bCaptureMode = false;            // drawing for a capture
  void* m_pDrawTarget = nullptr;          // null when drawn without a target
  bool m_bFrameBufferValid = false;       // cleared by InitFrameBuffer
  bool m_bGroundPlane = false;
  bool m_bCapture = false;

 private:
  uint8_t* OpaqueRow(int y);
  void PutOpaque(int x, int y, uint32_t colour);
  void RasterizeTriangle(const KV_3dPoint s[3], uint32_t colour, bool coloured);
  void DrawHeld();
  void DrawHeldColours();
  void HideHeldColours();
  void FillGradient(const KV_Color corners[4]);
  void FillGradientNow(const KV_Color corners[4]);
  bool FillBitmap(const std::wstring& file);
  KV_Material SideMaterial(const CDisplayAttributeMaterial& side, const CUlvaneObject& object) const;
  uint32_t ShadeColour(const KV_Material& material, const KV_3dVector& normal) const;

  CUlvaneUiDib m_backBuffer;
  std::vector<float> m_depth;  // of the back buffer's size once a frame draws a triangle
  bool m_bDepthCleared = false;
  // Drawing held back until a pixel of it is read or drawn over in part:
  // the background's gradient and the shaded triangles. An opaque copy over
  // the whole buffer (a plug-in's frame) hides their colours, so they are
  // never drawn then; the triangles' depths still count for what is drawn
  // after the copy and are drawn before it. Drawn in the order they came.
  struct HeldTriangle {
    KV_3dPoint screen[3];
    uint32_t colour;
    bool coloured;  // false once something opaque covers it: depth only
  };
  std::vector<HeldTriangle> m_heldTriangles;
  bool m_bGradientHeld = false;
  KV_Color m_heldCorners[4];
  std::vector<UlvaneDrawCall> m_calls;
  std::vector<const CUlvaneObject*> m_owners;
  KV_Xform m_worldToScreen;
  KV_Xform m_meshXform = KV_Xform::Identity();
  const KV_Material* m_pBackMaterial = nullptr;  // while DrawSurface runs: what back faces show
  int m_frames = 0;
};

// The pipeline class plug-ins derive from.
class CUlvaneDisplayPipeline_OGL : public CUlvaneDisplayPipeline {
  DECLARE_DYNCREATE(CUlvaneDisplayPipeline_OGL)
};

// Registered pipeline classes (by uuid). Registration answers false when the
// class or uuid is registered already, or the class does not derive from
// CUlvaneDisplayPipeline.
bool RegisterDisplayPipeline(const CRuntimeClass* pipelineClass, const KV_UUID& id, const wchar_t* name, bool flag1, bool flag2);
bool UnregisterDisplayPipeline(const CRuntimeClass* pipelineClass);
const CRuntimeClass* FindDisplayPipeline(const KV_UUID& id);
bool IsDisplayPipelineRegistered(const CRuntimeClass* pipelineClass);
