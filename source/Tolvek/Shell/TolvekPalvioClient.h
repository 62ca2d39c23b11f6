#pragma once
// A client of the plug-in's one SDK session: a raytraced view. Clients stack
// up in the plug-in object; only the top one renders. The plug-in object
// tells them when the top of the stack changes and around a restart of the
// session; pausing and locking come from the render-control command, the
// HUD and the host event watcher.

class ITolvekPalvioClient {
 public:
  virtual ~ITolvekPalvioClient() = default;
  // Another client took the renderer, or the session is going down for a
  // restart.
  virtual void OnRendererTaken() = 0;
  // This client is on top again, or the restarted session is ready.
  virtual void OnRendererGiven() = 0;
  virtual void SetPaused(bool paused) = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual bool IsPaused() const = 0;
  virtual bool IsLocked() const = 0;
};
