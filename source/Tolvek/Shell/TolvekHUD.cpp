/*
 * Draws a status bar along a viewport's bottom edge and turns clicks on it into render-control
 * scripts or an in-place edit of the pass limit. Draw and OnMouseDown each work out their
 * positions anew from the viewport's screen port, so their offsets must be kept in step. The owner
 * supplies the rendering state and the canvas, while the pass limit is read from the document each
 * time. Visibility and the clock are shared by every HUD, whereas the elapsed time and the edit
 * window handle belong to one.
 */
#include "Shell/TolvekHUD.h"

#include <ctime>
#include <cwchar>

#include <ui/AfxWnd.h>
#include <ui/System.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvanePipeline.h>
#include <ulvane/UlvaneView.h>
#include <ulvane/UlvaneViewWindow.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekPlugInInfo.h"
#include "Shell/TolvekDocumentUndoRecord.h"
#include "Shell/TolvekEditMaxPass.h"
#include "Shell/TolvekPlugIn.h"
#include "Utilities/QFTServices.h"

namespace {
bool g_visible = true;
int64_t (*g_clock)() = nullptr;

// Eleven rows of eight columns per glyph, bit 7 the leftmost column.
const uint8_t kGlyphRows[CTolvekHUD::kGlyphCount][CTolvekHUD::kBarHeight] = {
    {0x00, 0x40, 0x60, 0x70, 0x78, 0x7C, 0x78, 0x70, 0x60, 0x40, 0x00},  // running (play)
    {0x00, 0x00, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00, 0x00},  // paused
    {0x00, 0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x00, 0x00},  // stop (never drawn)
    {0x00, 0x7E, 0x7E, 0x7E, 0x7E, 0x7E, 0x24, 0x24, 0x24, 0x18, 0x00},  // locked
    {0x00, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x90, 0x90, 0x90, 0x60, 0x00},  // unlocked
};
constexpr int kIconAlpha = 120;
constexpr int kBarTransparency = 120;
constexpr int kCharWidth = 5;  // texts are placed by this estimate, never measured
constexpr int kTextHeight = 9;
const KV_Color kDark(50, 50, 50);
const KV_Color kUnavailable(255, 127, 0);

// Keeps the low 24 bits, so whatever the packed colour holds in its top byte never reaches the
// drawing calls.
uint32_t Rgb(const KV_Color& c) { return c.Packed() & 0xffffffu; }

// A format may use fewer than three numbers, since surplus arguments are ignored; the pass counter
// passes two and leaves c at 0.
std::wstring Printed(const wchar_t* format, int a, int b, int c = 0) {
  wchar_t text[64];
  std::swprintf(text, sizeof text / sizeof text[0], format, a, b, c);
  return text;
}

// Right and bottom edges are exclusive: a rectangle from 8 to 15 takes x = 8 to 14.
bool Inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The shown pass: the plug-in's pass number counts from 0, sub-sampled
// preview passes are negative and shown as they are.
int ShownPass() {
  CTolvekPlugIn* plugIn = TolvekPlugIn();
  // Without a plug-in the result is -1, which the code below returns unchanged, as it would a
  // preview pass.
  const int n = plugIn ? plugIn->GetPassCount() : -1;
  return n >= 0 ? n + 1 : n;
}
}  // namespace

// BuildIcons bakes m_textColor into the pixels, so a later change of that colour would need the
// icons built again.
CTolvekHUD::CTolvekHUD(ITolvekHUDOwner* owner) : m_title(TolvekPlugInName()), m_owner(owner) {
  m_title.MakeUpper();
  BuildIcons();
}

CTolvekHUD::~CTolvekHUD() {
  // m_edit may name a window that is already gone; the lookup and cast then give null and nothing
  // is closed. An open edit was given a pointer to this HUD, so it must not outlive it.
  if (auto* edit = dynamic_cast<CEditMaxPass*>(CWnd::FromHandlePermanent(m_edit))) {
    edit->Cancel();
    edit->DestroyWindow();
  }
}

bool CTolvekHUD::IsVisible() { return g_visible; }
void CTolvekHUD::SetVisible(bool visible) { g_visible = visible; }
void CTolvekHUD::SetClock(int64_t (*now)()) { g_clock = now; }
int64_t CTolvekHUD::Now() { return g_clock ? g_clock() : static_cast<int64_t>(std::time(nullptr)); }

int CTolvekHUD::MaxPasses() { return CTolvekDocument().GetMaxNumPasses(); }

void CTolvekHUD::BuildIcons() {
  if (!m_icons.CreateDib(kGlyphWidth * kGlyphCount, kBarHeight, 32, true)) return;
  for (int g = 0; g < kGlyphCount; ++g)
    for (int y = 0; y < kBarHeight; ++y)
      for (int x = 0; x < kGlyphWidth; ++x) {
        // Column 0 tests bit 7 and column 7 tests bit 0. Glyphs lie side by side, so glyph 3
        // starts at pixel column 24.
        const bool set = (kGlyphRows[g][y] >> (7 - x)) & 1;
        m_icons.SetPixel(g * kGlyphWidth + x, y, Rgb(set ? m_textColor : kDark), kIconAlpha);
      }
}

void CTolvekHUD::Draw() {
  if (!g_visible || !m_owner) return;
  CUlvaneDisplayPipeline& canvas = m_owner->HUDCanvas();
  if (!canvas.GetViewport()) return;
  int left = 0, right = 0, bottom = 0, top = 0;
  canvas.GetViewport()->VP().GetScreenPort(&left, &right, &bottom, &top);
  const int baseline = bottom - 2;
  const int64_t now = Now();
  int64_t start = 0;
  const bool hasRenderer = m_owner->GetRendererStartTime(start);
  const int pass = ShownPass();
  const int max = MaxPasses();
  const bool rendering = m_owner->IsRendering();

  canvas.FillSolidRect(rendering ? 16 : 0, bottom - kBarHeight, right, kBarHeight, Rgb(rendering ? kDark : kUnavailable),
                       kBarTransparency);
  if (rendering) {
    canvas.DrawSprite(m_icons, left, bottom - kBarHeight, m_owner->IsPaused() ? kPaused : kRunning, kGlyphCount);
    canvas.DrawSprite(m_icons, left + kGlyphWidth, bottom - kBarHeight, m_owner->IsLocked() ? kLocked : kUnlocked, kGlyphCount);
  }
  auto text = [&](const std::wstring& s, const KV_Color& colour, int x) {
    const POINT at{x, baseline};
    canvas.DrawString(s.c_str(), static_cast<int>(s.size()), Rgb(colour), at, false, 0, kTextHeight, L"Arial");
  };
  const int x1 = left + 20;
  text(static_cast<const wchar_t*>(m_title), rendering && m_owner->IsHardwareAccelerated() ? m_accentColor : m_textColor, x1);
  // The state text starts two estimated characters after the title: a title of 10 characters puts
  // it 60 pixels right of x1.
  const int x2 = x1 + kCharWidth * (m_title.Length() + 2);
  // The order decides: a missing session hides every other state, and a finished count reads as
  // completed even when nothing is rendering.
  const wchar_t* state = !m_owner->AcquireSession() ? L"Not Available"
                         : pass == max             ? L"Completed"
                         : rendering               ? L"Rendering..."
                                                   : L"Starting...";
  text(state, m_textColor, x2);
  // Past the last pass the time stands; a renderer whose first pass has
  // not begun has no start time yet and shows none.
  if (pass < max && hasRenderer) m_elapsed = start != 0 ? now - start : 0;
  if (!rendering) return;
  // A clock behind the start time would give a negative value, so it is shown as zero. Hours wrap
  // after a day: 90061 seconds print as 01:01:01.
  const int64_t e = m_elapsed < 0 ? 0 : m_elapsed;
  text(Printed(L"%02d:%02d:%02d", static_cast<int>((e / 3600) % 24), static_cast<int>((e / 60) % 60), static_cast<int>(e % 60)),
       m_textColor, x2 + 55);
  const std::wstring passes = Printed(L"%d/%d", pass, max);
  // Right-aligned by the width estimate: "12/500" has 6 characters and starts at right - 29. A
  // negative pass moves the text 2 pixels right.
  text(passes, m_textColor, right + 1 - kCharWidth * static_cast<int>(passes.size()) + (pass < 0 ? 2 : 0));
}

int CTolvekHUD::OnMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point) {
  (void)flags;
  if (button != 1 || !m_owner || !m_owner->IsRendering()) return 0;
  CUlvaneDisplayPipeline& canvas = m_owner->HUDCanvas();
  // Comparing viewport ids lets clicks in other views go on to the host.
  if (!canvas.GetViewport() || view.ActiveViewport().ViewportId() != canvas.GetViewport()->ViewportId()) return 0;
  int left = 0, right = 0, bottom = 0, top = 0;
  canvas.GetViewport()->VP().GetScreenPort(&left, &right, &bottom, &top);
  const RECT run{left, bottom - kBarHeight, left + 7, bottom - 2};
  const RECT lock{left + 8, bottom - kBarHeight, left + 15, bottom - 2};
  // The clickable width covers only the digits of the maximum, so 500 gives 15 pixels and a click
  // on the current pass or the slash is not taken.
  const int digits = static_cast<int>(std::to_wstring(MaxPasses()).size());
  const RECT counter{right - kCharWidth * digits, bottom - kBarHeight, right, bottom - 2};
  if (Inside(run, point)) {
    UlvaneApp().RunScript(m_owner->IsPaused() ? L"_VaxilRenderControl _Render _Yes _Enter" : L"_VaxilRenderControl _Render _No _Enter",
                          false);
    return 1;
  }
  if (Inside(lock, point)) {
    UlvaneApp().RunScript(m_owner->IsLocked() ? L"_VaxilRenderControl _Locked _No _Enter" : L"_VaxilRenderControl _Locked _Yes _Enter",
                          false);
    return 1;
  }
  // This test follows both buttons so that a locked view can still be paused, resumed and
  // unlocked; only the pass edit is blocked.
  if (m_owner->IsLocked()) return 0;
  if (Inside(counter, point)) {
    BeginEditMaxPasses(view);
    return 1;
  }
  return 0;
}

void CTolvekHUD::SetMaxPasses(int value) {
  // Leaving early on an unchanged value also avoids an undo record with nothing in it.
  if (value < kMinMaxPasses || value > kMaxMaxPasses || value == MaxPasses()) return;
  // The record must be a named local made before the write, so that it stays alive until the new
  // value is stored.
  const CTolvekDocumentUndoRecord undo;
  CTolvekDocument().SetMaxNumPasses(value);
}

void CTolvekHUD::BeginEditMaxPasses(CUlvaneView& view) {
  CWnd* parent = UlvaneViewWindow(view);
  if (!parent || !m_owner || !m_owner->HUDCanvas().GetViewport()) return;
  int left = 0, right = 0, bottom = 0, top = 0;
  m_owner->HUDCanvas().GetViewport()->VP().GetScreenPort(&left, &right, &bottom, &top);
  const CQFTString initial(std::to_wstring(MaxPasses()).c_str());
  // The two extra characters leave room for typing: a limit of 500 gets a box as wide as "500XX",
  // anchored at the view's bottom right corner.
  const SIZE size = QFTTextExtent(initial + L"XX");
  const RECT rect{right - size.cx, bottom - size.cy, right, bottom};
  auto* edit = new CEditMaxPass(this, initial);
  if (!edit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, parent, kEditControlId)) {
    // No window took the object over, so it is freed here and m_edit keeps its former value.
    delete edit;
    return;
  }
  // Stored only after creation succeeded; the destructor uses this handle to find and close the
  // edit.
  m_edit = edit->m_hWnd;
  // The font is a stock object, so nobody has to delete it.
  edit->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}
