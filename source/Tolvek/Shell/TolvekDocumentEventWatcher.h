#pragma once
// The document event watcher: made at load, on while the plug-in is loaded.
// It hears the host's document notices and forwards the begin and end of
// every host command to the plug-in object.

#include <ulvane/UlvaneEvents.h>

class CTolvekDocumentEventWatcher : public CUlvaneEventWatcher {
 public:
  void OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) override;
  void OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context, int result) override;
};
