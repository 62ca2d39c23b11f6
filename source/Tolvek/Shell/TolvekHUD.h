#pragma once
// The heads-up display of a raytraced view: a thin bar along the view's
// bottom edge with the run/pause and lock/unlock buttons, the product name,
// the rendering state, the elapsed time and the pass counter. Its buttons
// run the render-control command through the host's script interface; a
// click on the pass counter opens an in-place edit of the document's
// maximum number of passes. UI thread only.

#include <cstdint>

#include <ui/Handles.h>
#include <ulvane/KvBasics.h>
#include <ulvane/UlvaneDib.h>

#include "Utilities/QFTString.h"

class CTolvekPalvio;
class CUlvaneDisplayPipeline;
class CUlvaneView;

// What the HUD reads of the view it belongs to (the raytraced display
// pipeline answers it).
class ITolvekHUDOwner {
 public:
  virtual ~ITolvekHUDOwner() = default;
  virtual bool IsRendering() = 0;
  virtual bool IsHardwareAccelerated() = 0;
  virtual CTolvekPalvio* AcquireSession() = 0;
  virtual bool IsPaused() const = 0;
  virtual bool IsLocked() const = 0;
  // False without a renderer; else its start time in seconds since 1970
  // (0 until its first pass began).
  virtual bool GetRendererStartTime(int64_t& start) = 0;
  // The host pipeline the HUD draws with: its viewport and drawing calls.
  virtual CUlvaneDisplayPipeline& HUDCanvas() = 0;
};

class CTolvekHUD {
 public:
  static constexpr int kBarHeight = 11;
  static constexpr int kGlyphWidth = 8;
  static constexpr int kGlyphCount = 5;
  static constexpr int kEditControlId = 0x1234;
  static constexpr int kMinMaxPasses = 1;
  static constexpr int kMaxMaxPasses = 1024;
  enum Glyph { kRunning = 0, kPaused = 1, kStop = 2, kLocked = 3, kUnlocked = 4 };

  explicit CTolvekHUD(ITolvekHUDOwner* owner);
  // An edit still open is closed without a change.
  virtual ~CTolvekHUD();
  CTolvekHUD(const CTolvekHUD&) = delete;
  CTolvekHUD& operator=(const CTolvekHUD&) = delete;

  // 1 when the click was the HUD's, else 0 (it goes on to the host).
  virtual int OnMouseDown(CUlvaneView& view, int button, unsigned int flags, const POINT& point);
  void Draw();
  // A value of 1 to 1024 that differs from the document's maximum is
  // written to the document inside one undo record; others are ignored.
  void SetMaxPasses(int value);
  void BeginEditMaxPasses(CUlvaneView& view);

  // The document's maximum passes, read at every use (the options page may
  // change it while the HUD lives).
  static int MaxPasses();
  const CUlvaneUiDib& Icons() const { return m_icons; }
  const CQFTString& Title() const { return m_title; }

  // Shown on every view; set by the command VaxilHUD.
  static bool IsVisible();
  static void SetVisible(bool visible);
  // Seconds since 1970; tests set a clock of their own (null: the system's).
  static void SetClock(int64_t (*now)());

 private:
  static int64_t Now();
  void BuildIcons();

  KV_Color m_textColor{255, 255, 255};
  KV_Color m_accentColor{255, 140, 0};
  int64_t m_elapsed = 0;
  CUlvaneUiDib m_icons;
  CQFTString m_title;
  ITolvekHUDOwner* m_owner;
  HWND m_edit = nullptr;  // the open edit box, if any
};
