#pragma once
// Views: a window-less view showing one viewport of a document in a display
// mode. The view makes the mode's pipeline and draws it on Redraw; the back
// buffer of the pipeline is the picture of the view.

#include <memory>
#include <string>

#include <ulvane/KvViewport.h>
#include <ulvane/UlvanePipeline.h>

class CUlvaneDoc;
class CUlvaneView;

class CUlvaneViewport {
 public:
  enum Type { model_viewport = 0, page_viewport = 1, detail_viewport = 2 };
  const KV_3dmView& View() const { return m_view; }
  KV_3dmView& ViewForChange() { return m_view; }
  const KV_Viewport& VP() const { return m_view.m_vp; }
  KV_Viewport& VPForChange() { return m_view.m_vp; }
  const KV_UUID& ViewportId() const { return m_view.m_vp.m_viewport_id; }
  Type ViewportType() const { return m_type; }
  void SetViewportType(Type type) { m_type = type; }
  CUlvaneView* ParentView() const { return m_parent; }
  const KV_UUID& DisplayMode() const { return m_view.m_display_mode_id; }

 private:
  friend class CUlvaneView;
  KV_3dmView m_view;
  Type m_type = model_viewport;
  CUlvaneView* m_parent = nullptr;
};

class CUlvaneView {
 public:
  CUlvaneView(CUlvaneDoc* doc, const KV_3dmView& view, int width, int height);
  ~CUlvaneView();
  CUlvaneView(const CUlvaneView&) = delete;
  CUlvaneView& operator=(const CUlvaneView&) = delete;

  CUlvaneDoc* Document() const { return m_doc; }
  CUlvaneViewport& MainViewport() { return m_viewport; }
  const CUlvaneViewport& MainViewport() const { return m_viewport; }
  CUlvaneViewport& ActiveViewport() { return m_viewport; }
  unsigned int RuntimeSerialNumber() const { return m_serial; }

  // Switches the display mode; false when no mode has that uuid or name or
  // its pipeline class cannot be made.
  bool SetDisplayMode(const KV_UUID& modeId);
  bool SetDisplayModeByName(const wchar_t* englishName);
  const DisplayAttrsMgrListDesc* DisplayModeDesc() const;
  CUlvaneDisplayPipeline* DisplayPipeline() const { return m_pipeline.get(); }

  bool SetSize(int width, int height);
  int Width() const { return m_viewport.VP().ScreenPortWidth(); }
  int Height() const { return m_viewport.VP().ScreenPortHeight(); }

  // Asks for a redraw at the next pump (flags are kept for tests).
  void Redraw(unsigned int flags = 0);
  bool NeedsRedraw() const { return m_redraw; }
  // Draws now; false without a pipeline or when drawing fails.
  bool DrawNow();
  int RedrawRequests() const { return m_redrawRequests; }
  const CUlvaneUiDib* BackBuffer() const;

 private:
  CUlvaneDoc* m_doc;
  CUlvaneViewport m_viewport;
  std::unique_ptr<CUlvaneDisplayPipeline> m_pipeline;
  unsigned int m_serial;
  bool m_redraw = false;
  int m_redrawRequests = 0;
};
