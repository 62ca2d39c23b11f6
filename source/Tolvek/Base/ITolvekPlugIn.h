#pragma once
// What the layers below the shell ask of the plug-in object
// (Shell/TolvekPlugIn.h implements it): the host's current render engine
// and its features, the plug-in's id, the materials and render contents
// changed since the last frame, the event machine that hands scene events to
// every receiver, the document settings' record with the document watcher's
// changed mark, and the number of the last pass shown. The layers below
// reach the object through TolvekPlugInInterface() without including the
// shell.
//
// Threads: as the plug-in object's: the engine getters from any thread, the
// pass count from the UI and the render thread, everything else on the
// host's UI thread.

#include <ulvane/KvBasics.h>

#include "Base/TolvekEventMachine.h"

class CTolvekDocumentDataLocation;

class ITolvekPlugIn {
 public:
  virtual KV_UUID PlugInID() const = 0;
  // The engine record: the getters answer for the engine as last read.
  virtual bool RenderEngineIsPalvio2() = 0;
  virtual bool RenderEngineSupportsFeature(const KV_UUID& feature) = 0;
  // Filled by the host event watcher, drained at the end of a frame: the
  // changed material indices and the changed render contents (by instance
  // id).
  virtual CTolvekMaterialIndexMap& ChangedMaterialIndices() = 0;
  virtual CTolvekHashMap<UUID, unsigned int>& ChangedRenderContents() = 0;
  // The event machine, made on first use; the scene events' receivers
  // register with it (Base/TolvekEventSink.h).
  virtual CTolvekEventMachine* EventMachine() = 0;
  // The active document's settings record (Base/TolvekDocumentData.h),
  // made on first use.
  virtual CTolvekDocumentDataLocation* DocumentDataLocation() = 0;
  // Notes with the document watcher that the settings changed, so that
  // they are saved with the document from now on.
  virtual void MarkDocumentDataChanged() = 0;
  // The last pass whose image reached the view; a renderer that opens its
  // session sets the opening mark (-5).
  virtual void SetPassCount(int pass) = 0;

 protected:
  ~ITolvekPlugIn() = default;
};

// The plug-in object of this module (the one TolvekPlugIn() answers), or
// null. The plug-in object sets it when it becomes the module's object and
// clears it when that object goes.
ITolvekPlugIn* TolvekPlugInInterface();
void TolvekSetPlugInInterface(ITolvekPlugIn* plugIn);
