#pragma once
// What the layers below the shell ask of the plug-in object
// (Shell/TolvekPlugIn.h implements it): the host's current render engine
// and its features, the plug-in's id, the material indices changed since the
// last frame and the event machine that hands scene events to every
// receiver. The layers below reach the object through
// TolvekPlugInInterface() without including the shell.
//
// Threads: as the plug-in object's: the engine getters from any thread,
// everything else on the host's UI thread.

#include <ulvane/KvBasics.h>

#include "Base/TolvekEventSink.h"

class ITolvekPlugIn {
 public:
  virtual KV_UUID PlugInID() const = 0;
  // The engine record: the getters answer for the engine as last read.
  virtual bool RenderEngineIsPalvio2() = 0;
  virtual bool RenderEngineSupportsFeature(const KV_UUID& feature) = 0;
  // Filled by the host event watcher, drained at the end of a frame.
  virtual CTolvekMaterialIndexMap& ChangedMaterialIndices() = 0;
  // The event machine, made on first use.
  virtual CTolvekEventSinkBase* EventMachine() = 0;

 protected:
  ~ITolvekPlugIn() = default;
};

// The plug-in object of this module (the one TolvekPlugIn() answers), or
// null. The plug-in object sets it when it becomes the module's object and
// clears it when that object goes.
ITolvekPlugIn* TolvekPlugInInterface();
void TolvekSetPlugInInterface(ITolvekPlugIn* plugIn);
