/*
 * Ties a viewport to a drawing pipeline picked by the display mode, and gives a view a native
 * child window on request. Redraw only sets a flag and counts the request; the drawing happens in
 * DrawNow. Child windows sit in a map keyed by the view's address. UlvaneViewWindow fills it on
 * first use, SetSize keeps the window's size in step, and the view's destructor removes the entry,
 * so a later view at the same address cannot inherit it.
 */
#include <ulvane/UlvaneView.h>

#include <atomic>
#include <map>
#include <memory>

#include <ui/AfxWnd.h>
#include <ui/System.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneViewWindow.h>

namespace {
std::atomic<unsigned int> g_nextViewSerial{1};
}

CUlvaneView::CUlvaneView(CUlvaneDoc* doc, const KV_3dmView& view, int width, int height) : m_doc(doc), m_serial(g_nextViewSerial++) {
  m_viewport.m_view = view;
  m_viewport.m_parent = this;
  // A view that arrives without an id gets a fresh one; an existing id is kept.
  if (KV_UuidIsNil(m_viewport.m_view.m_vp.m_viewport_id)) m_viewport.m_view.m_vp.m_viewport_id = KV_CreateUuid();
  SetSize(width, height);
  // Falls back to the shaded mode when the requested one is unknown or its pipeline cannot be
  // made.
  if (!SetDisplayMode(view.m_display_mode_id)) SetDisplayMode(UlvaneShadedModeUuid);
}

namespace {
// Never destroyed: views may outlive static destruction.
std::map<const CUlvaneView*, std::unique_ptr<CWnd>>& ViewWindows() {
  static auto* windows = new std::map<const CUlvaneView*, std::unique_ptr<CWnd>>();
  return *windows;
}
}  // namespace

CWnd* UlvaneViewWindow(CUlvaneView& view) {
  // The subscript leaves an empty entry if creation then fails, which is why the other functions
  // test the pointer as well as the iterator.
  std::unique_ptr<CWnd>& window = ViewWindows()[&view];
  if (window && window->GetSafeHwnd()) return window.get();
  auto made = std::make_unique<CWnd>();
  if (!made->CreateEx(0, nullptr, "UlvaneView", WS_CHILD | WS_VISIBLE, 0, 0, view.Width(), view.Height(), CUlvaneApp::MainWnd(), 0))
    return nullptr;
  made->SetFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  window = std::move(made);
  return window.get();
}

void UlvaneDestroyViewWindow(const CUlvaneView& view) {
  auto it = ViewWindows().find(&view);
  if (it == ViewWindows().end()) return;
  // The window leaves the map before it is destroyed, so code that runs during DestroyWindow finds
  // no entry for this view.
  std::unique_ptr<CWnd> window = std::move(it->second);
  ViewWindows().erase(it);
  if (window && window->GetSafeHwnd()) window->DestroyWindow();
}

void UlvaneResizeViewWindow(const CUlvaneView& view, int width, int height) {
  auto it = ViewWindows().find(&view);
  if (it != ViewWindows().end() && it->second && it->second->GetSafeHwnd()) it->second->MoveWindow(0, 0, width, height, TRUE);
}

// The window goes first, so that its child controls end while the pipeline
// that made them still lives.
CUlvaneView::~CUlvaneView() { UlvaneDestroyViewWindow(*this); }

const DisplayAttrsMgrListDesc* CUlvaneView::DisplayModeDesc() const {
  return CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(m_viewport.m_view.m_display_mode_id);
}

bool CUlvaneView::SetDisplayMode(const KV_UUID& modeId) {
  DisplayAttrsMgrListDesc* desc = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDesc(modeId);
  if (!desc || !desc->m_pAttrs) return false;
  const CRuntimeClass* cls = desc->m_pAttrs->Pipeline();
  if (!cls) cls = RUNTIME_CLASS(CUlvaneDisplayPipeline_OGL);
  // Modes that share a pipeline class keep the present pipeline, and only the mode id changes.
  if (!m_pipeline || m_pipeline->GetRuntimeClass() != cls) {
    CObject* made = cls->CreateObject();
    auto* pipeline = dynamic_cast<CUlvaneDisplayPipeline*>(made);
    if (!pipeline) {
      // The old pipeline is still in place here, so a failed switch leaves the view drawing in its
      // former mode.
      delete made;
      return false;
    }
    m_pipeline.reset();  // the old pipeline goes before the new one draws
    m_pipeline.reset(pipeline);
    m_pipeline->Attach(m_doc, this, &m_viewport);
  }
  m_viewport.m_view.m_display_mode_id = modeId;
  Redraw(0);
  return true;
}

bool CUlvaneView::SetDisplayModeByName(const wchar_t* englishName) {
  const DisplayAttrsMgrListDesc* desc = CUlvaneDisplayAttrsMgr::FindDisplayAttrsDescByName(englishName);
  return desc && desc->m_pAttrs && SetDisplayMode(desc->m_pAttrs->Uuid());
}

bool CUlvaneView::SetSize(int width, int height) {
  // A refused size changes nothing: the viewport and the child window keep the old one.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  if (!m_viewport.m_view.m_vp.SetScreenPort(0, width, height, 0)) return false;
  UlvaneResizeViewWindow(*this, width, height);
  Redraw(0);
  return true;
}

void CUlvaneView::Redraw(unsigned int flags) {
  (void)flags;
  m_redraw = true;
  ++m_redrawRequests;
}

bool CUlvaneView::DrawNow() {
  // Cleared before drawing, so a Redraw requested while the frame is being drawn still counts for
  // the next one.
  m_redraw = false;
  return m_pipeline && m_pipeline->DrawFrame();
}

const CUlvaneUiDib* CUlvaneView::BackBuffer() const { return m_pipeline ? &m_pipeline->BackBuffer() : nullptr; }
