#pragma once
// The plug-in object: the one static object the host loads and unloads. It
// owns the SDK session and hands it to the raytraced views through a stack
// of clients (only the top one renders), restarts the session, keeps the
// record of the host's current render engine with its feature answers, the
// number of the last pass shown, the event machine and the watchers.
//
// Everything runs on the host's UI thread except the engine-record getters
// (any thread) and the pass number (written by the render thread).
//
// Lock order: the acquire lock may be held while the engine lock is taken,
// never the reverse; the pass-count lock is never held with another.

#include <cstdint>
#include <memory>
#include <string>

#include <ui/AfxSync.h>
#include <ulvane/KvBasics.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/ITolvekPlugIn.h"
#include "Base/TolvekEventMachine.h"
#include "Shell/TolvekEventWatcher.h"
#include "Utilities/TolvekHashMap.h"

class CTolvekMpxPlugIn;
class CTolvekDocumentEventWatcher;
class CTolvekDocumentDataLocation;
class CTolvekPalvio;
class ITolvekPalvioClient;
class CUlvaneCommand;
class CUlvaneDoc;
namespace Orvex {
class ILibLoader;
}

class CTolvekPlugIn : public CUlvaneUtilityPlugIn, public ITolvekPlugIn {
 public:
  CTolvekPlugIn();
  ~CTolvekPlugIn() override;

  // The host's queries and notices.
  KV_UUID PlugInID() const override;
  const wchar_t* PlugInName() const override;
  const wchar_t* PlugInVersion() const override;
  int PlugInDescriptionVersion() const override { return 16; }
  // 1 when loaded, 0 after printing why not (nothing of the load is kept).
  int OnLoadPlugIn() override;
  void OnUnloadPlugIn() override;
  bool AllowLoadAtStartup() const override { return true; }
  bool CallWriteDocument(const CUlvaneFileWriteOptions& options) override;
  bool WriteDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileWriteOptions& options) override;
  bool ReadDocument(CUlvaneDoc& doc, KV_BinaryArchive& archive, const CUlvaneFileReadOptions& options) override;
  void AddPagesToObjectPropertiesDialog(KV_SimpleArray<CUlvaneObjectPropertiesDialogPage*>& pages) override;
  void AddPagesToDocumentPropertiesDialog(HWND parent, KV_SimpleArray<CUlvaneOptionsDialogPage*>& pages) override;

  // Clients. The session for the top client (pushing a new client on top),
  // null for a client below the top and when there is no session.
  CTolvekPalvio* AcquireRenderer(ITolvekPalvioClient* client);
  void RemoveClient(ITolvekPalvioClient* client);
  ITolvekPalvioClient* TopClient() const;
  int ClientCount() const { return m_clients.Count(); }
  // Shuts the session down and starts it again (clients are told around
  // it). True without a session; false when it cannot start again, and from
  // then on there is no session. The document is not used.
  bool Restart(CUlvaneDoc* doc);
  CTolvekPalvio* Session() const { return m_pSession; }

  // Made on first use, enabled.
  CTolvekEventMachine* EventMachine() override;
  CTolvekDocumentEventWatcher* DocumentEventWatcher() const { return m_pDocumentEventWatcher; }
  // The active document's settings record, made on first use.
  CTolvekDocumentDataLocation* DocumentDataLocation() override;
  void MarkDocumentDataChanged() override;
  CTolvekEventWatcher& HostEventWatcher() { return m_hostEventWatcher; }
  CTolvekMpxPlugIn* MpxPlugIn() const { return m_pMpxPlugIn; }

  // The engine record. The getters answer for the engine as last read; the
  // first question on the creator thread reads it.
  bool RenderEngineIsPalvio2() override;
  bool RenderEngineSupportsFeature(const KV_UUID& feature) override;
  // Reads the host's current engine; with restartIfChanged (and a
  // document) restarts the session when a known engine changed. Answers the
  // restart's result, else true.
  bool RefreshRenderEngine(bool restartIfChanged, CUlvaneDoc* doc);
  void RefreshRenderEngineIfUnknown();
  KV_UUID RenderEngine() const;
  uint32_t RenderSettingsCRC() const;
  void SetRenderSettingsCRC(uint32_t crc);
  bool LinearWorkflowOn() const;
  void SetLinearWorkflowOn(bool on);
  double LinearWorkflowGamma() const;
  void SetLinearWorkflowGamma(double gamma);

  // The last pass whose image reached the view (-1 before any; -5 while a
  // render session opens).
  int GetPassCount() const;
  void SetPassCount(int pass) override;

  // Begin and end of host commands (the document event watcher forwards
  // them): saves, prints and view captures mark the pipeline's state.
  bool OnBeginCommand(const CUlvaneCommand& command);
  bool OnEndCommand(const CUlvaneCommand& command);

  bool AcquireLibraries();
  // The raytraced display mode at load, and its attributes given back at
  // unload.
  void RegisterDisplayMode();
  void ReleaseDisplayMode();

  // Filled by the host event watcher, drained at the end of a frame.
  CTolvekHashMap<unsigned int, unsigned int>& ChangedMaterialIndices() override { return m_changedMaterials; }
  CTolvekHashMap<UUID, unsigned int>& ChangedRenderContents() override { return m_changedContents; }
  uint32_t CreatorThreadId() const { return m_creatorThread; }

  // Where the plug-in's layout lies ("bin/", "Resources/", "resources/")
  // and which library loader it asks; by default the module's folder and
  // the process's loader. Tests point them elsewhere.
  void SetPlugInFolder(const std::string& folder) { m_plugInFolder = folder; }
  void SetLibLoaderSource(Orvex::ILibLoader* (*source)()) { m_libLoaderSource = source; }

 private:
  std::string PlugInFolder() const;
  Orvex::ILibLoader* LibLoader() const;
  // Reads the host's current engine and its features; true when the
  // recorded engine changed.
  bool ReadRenderEngine();
  // The render-kit object is uninitialised (when asked), deleted and
  // forgotten; likewise the session (shut down first).
  void DropMpxPlugIn(bool uninitialize);
  void DropSession();
  void DropDocumentDataLocation();
  void Print(const wchar_t* text) const;

  // Fields in the order the host's plug-in objects keep them.
  KV_wString m_version;
  CTolvekEventWatcher m_hostEventWatcher;
  CTolvekMpxPlugIn* m_pMpxPlugIn = nullptr;
  CTolvekEventMachine* m_pEventMachine = nullptr;
  CTolvekDocumentDataLocation* m_pDocumentDataLocation = nullptr;
  CTolvekDocumentEventWatcher* m_pDocumentEventWatcher = nullptr;
  CTolvekPalvio* m_pSession = nullptr;
  CCriticalSection m_acquireLock;
  bool m_restarting = false;
  mutable CCriticalSection m_engineLock;
  KV_UUID m_renderEngine;
  bool m_sunSupported = false;
  bool m_groundPlaneSupported = false;
  bool m_skyLightSupported = false;
  uint32_t m_renderSettingsCRC = 0;
  bool m_linearWorkflowOn = false;
  double m_linearWorkflowGamma = 1.0;
  int m_passCount = -1;
  mutable CCriticalSection m_passCountLock;
  uint32_t m_creatorThread = 0;
  KV_SimpleArray<ITolvekPalvioClient*> m_clients;
  CTolvekHashMap<unsigned int, unsigned int> m_changedMaterials;
  CTolvekHashMap<UUID, unsigned int> m_changedContents;

  std::string m_plugInFolder;
  Orvex::ILibLoader* (*m_libLoaderSource)() = nullptr;
};

// The plug-in object of this module (the first one made that still lives),
// or null.
CTolvekPlugIn* TolvekPlugIn();
