#pragma once
// The host event watcher embedded in the plug-in object: it hears the
// host's notices while a raytraced view holds the renderer and turns them
// into scene events. Off (disabled and unregistered) while no client holds
// the renderer; a restart of the session leaves it as it is.

#include <ulvane/UlvaneEvents.h>

class CTolvekEventWatcher : public CUlvaneEventWatcher {
 public:
  CTolvekEventWatcher() = default;
  // Registered and enabled.
  void SwitchOn();
  // Disabled and unregistered.
  void SwitchOff();
  bool IsOn() const { return IsRegistered() && IsEnabled(); }
};
