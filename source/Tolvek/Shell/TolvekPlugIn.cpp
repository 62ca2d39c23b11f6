/*
 * Brings the plug-in up step by step at load (render kit, libraries, session, watchers, display
 * mode), backing out when one of the first three fails, and takes it down again at unload. In
 * between it lends its one session to a stack of views: AcquireRenderer puts a newcomer on top and
 * displaces the previous top, and RemoveClient passes the renderer back down. The host event
 * watcher follows the stack, going on when a client arrives and off when the last one leaves,
 * except while Restart is cycling the session.
 */
#include "Shell/TolvekPlugIn.h"

#include <string>

#include <ui/Messages.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>

#include "Base/TolvekEventMachine.h"
#include "Base/TolvekLinearWorkflow.h"
#include "Base/TolvekModule.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekPelkLink.h"
#include "Base/TolvekPlugInInfo.h"
#include "Base/TolvekTestFlags.h"
#include "Materials/ContentManager.h"
#include "Shell/LibLoader.h"
#include "Shell/TolvekDocumentEventWatcher.h"
#include "Shell/TolvekMpxPlugIn.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPalvioClient.h"
#include "Shell/TolvekRenderSettingsCRC.h"

namespace {
CTolvekPlugIn* g_plugIn = nullptr;

void UnregisterPipelineClass() { UnregisterDisplayPipeline(RUNTIME_CLASS(CTolvekOnlineRendererPipeline)); }
}  // namespace

CTolvekPlugIn* TolvekPlugIn() { return g_plugIn; }

CTolvekPlugIn::CTolvekPlugIn() : m_version(KV_Widen(TolvekVersionText())), m_renderEngine(TolvekUnknownEngineUuid()) {
  if (!g_plugIn) {
    g_plugIn = this;
    TolvekSetPlugInInterface(this);
  }
}

CTolvekPlugIn::~CTolvekPlugIn() {
  m_changedMaterials.RemoveAll();
  m_changedContents.RemoveAll();
  m_clients.Destroy();
  delete m_pDocumentEventWatcher;
  DropDocumentDataLocation();
  delete m_pEventMachine;
  // A second instance never took the global pointer, so its destruction must leave the first one
  // registered.
  if (g_plugIn == this) {
    g_plugIn = nullptr;
    TolvekSetPlugInInterface(nullptr);
  }
}

KV_UUID CTolvekPlugIn::PlugInID() const { return TolvekPlugInUuid(); }
const wchar_t* CTolvekPlugIn::PlugInName() const { return TolvekPlugInName(); }
const wchar_t* CTolvekPlugIn::PlugInVersion() const { return m_version; }

std::string CTolvekPlugIn::PlugInFolder() const {
  return m_plugInFolder.empty() ? TolvekModuleFolder() : m_plugInFolder;
}

Orvex::ILibLoader* CTolvekPlugIn::LibLoader() const {
  return m_libLoaderSource ? m_libLoaderSource() : Orvex::GetLibLoader();
}

void CTolvekPlugIn::Print(const wchar_t* text) const { UlvaneApp().PrintText(text); }

void CTolvekPlugIn::DropMpxPlugIn(bool uninitialize) {
  // Callers pass false only when Initialize failed, so Uninitialize never runs on an object that
  // did not come up. The null check makes a repeated drop harmless, as when unload follows a
  // failed restart.
  if (!m_pMpxPlugIn) return;
  if (uninitialize) m_pMpxPlugIn->Uninitialize();
  delete m_pMpxPlugIn;
  m_pMpxPlugIn = nullptr;
}

void CTolvekPlugIn::DropSession() {
  if (!m_pSession) return;
  m_pSession->Shutdown();
  delete m_pSession;
  m_pSession = nullptr;
}

int CTolvekPlugIn::OnLoadPlugIn() {
  const std::wstring name = PlugInName();
  m_pMpxPlugIn = new CTolvekMpxPlugIn();
  if (!m_pMpxPlugIn->Initialize()) {
    DropMpxPlugIn(false);
    // The name and the version are wide texts, each with its own conversion.
    UlvaneApp().Print(L"Failed to load %ls, version %ls.  MPX initialization failed\n", name.c_str(), PlugInVersion());
    // The pipeline class was registered with the host when the module loaded, before this call, so
    // each failing exit has to take it back.
    UnregisterPipelineClass();
    return 0;
  }
  UlvaneApp().Print(L"Loading %ls for Ulvane, version %ls\n", name.c_str(), PlugInVersion());
  if (!AcquireLibraries()) {
    DropMpxPlugIn(true);
    UnregisterPipelineClass();
    Print((L"Failed to load " + name + L" for Ulvane\n").c_str());
    return 0;
  }
  m_pSession = PlugInFolder().empty() ? new CTolvekPalvio() : new CTolvekPalvio(PlugInFolder());
  if (!m_pSession->Init()) {
    DropMpxPlugIn(true);
    DropSession();
    UnregisterPipelineClass();
    Print((L"Failed to initialize " + name + L" for Ulvane\n").c_str());
    return 0;
  }
  if (!m_pDocumentEventWatcher) m_pDocumentEventWatcher = new CTolvekDocumentEventWatcher();
  m_pDocumentEventWatcher->Enable(true);
  m_pDocumentEventWatcher->Register();
  // No view is a client yet; AcquireRenderer switches this watcher on when the first one arrives.
  m_hostEventWatcher.SwitchOff();
  const int result = CUlvaneUtilityPlugIn::OnLoadPlugIn();
  RegisterDisplayMode();
  m_creatorThread = GetCurrentThreadId();
  return result;
}

bool CTolvekPlugIn::AcquireLibraries() {
  Orvex::ILibLoader* loader = LibLoader();
  if (!loader) {
    Print(L"Failed to get lib loader.\n");
    return false;
  }
  // The folder is joined without a separator, so it must end in a slash: "X/" gives "X/bin/",
  // while "X" would give "Xbin/".
  loader->AddSearchPath(PlugInFolder() + "bin/");
  if (!loader->LoadAll(false)) {
    Print(L"Failed to acquire libraries.\n");
    return false;
  }
  Orvex::SetActiveAssertHandler(Orvex::kAssertHandler_AdvancedWin, CUlvaneApp::MainWnd());
  return true;
}

void CTolvekPlugIn::OnUnloadPlugIn() {
  ReleaseDisplayMode();
  // The session goes first, while the SDK libraries it runs on are still loaded; UnloadAll comes
  // further down.
  DropSession();
  if (m_pDocumentEventWatcher) {
    m_pDocumentEventWatcher->Enable(false);
    m_pDocumentEventWatcher->UnRegister();
    delete m_pDocumentEventWatcher;
    m_pDocumentEventWatcher = nullptr;
  }
  m_hostEventWatcher.SwitchOff();
  // The older renderer must not call into this plug-in once it is gone.
  CTolvekPelkLink::UnregisterHandlers();
  ContentManager::GetInstance().Reset();
  if (Orvex::ILibLoader* loader = LibLoader())
    loader->UnloadAll();
  else
    Print(L"Failed to get lib loader.\n");
  DropDocumentDataLocation();
  DropMpxPlugIn(true);
  if (m_pEventMachine) {
    m_pEventMachine->Enable(false);
    delete m_pEventMachine;
    m_pEventMachine = nullptr;
  }
  CUlvaneUtilityPlugIn::OnUnloadPlugIn();
}

CTolvekEventMachine* CTolvekPlugIn::EventMachine() {
  if (!m_pEventMachine) {
    m_pEventMachine = new CTolvekEventMachine();
    m_pEventMachine->Enable(true);
  }
  return m_pEventMachine;
}

ITolvekPalvioClient* CTolvekPlugIn::TopClient() const {
  return m_clients.Count() > 0 ? m_clients[m_clients.Count() - 1] : nullptr;
}

// Only a client new to the stack gets past the index check. With A below B, B gets the session and
// A gets null, and asking again never lifts A. A new client C makes B lose the renderer and goes
// on top, and the engine record and console are set up afresh.
CTolvekPalvio* CTolvekPlugIn::AcquireRenderer(ITolvekPalvioClient* client) {
  CTolvekPelkLink::Get();
  const int index = m_clients.Search(client);
  if (index >= 0) return index == m_clients.Count() - 1 ? m_pSession : nullptr;
  // Told before the append, while TopClient still answers the client being displaced.
  if (ITolvekPalvioClient* top = TopClient()) top->OnRendererTaken();
  m_clients.Append(client);

  CSingleLock acquire(&m_acquireLock, TRUE);
  CTolvekPalvio* session = m_pSession;
  if (!m_restarting) m_hostEventWatcher.SwitchOn();
  {
    // Forgets the recorded engine so that the read below starts from unknown. The braces release
    // the engine lock before ReadRenderEngine is called.
    CSingleLock engine(&m_engineLock, TRUE);
    m_renderEngine = TolvekUnknownEngineUuid();
  }
  ReadRenderEngine();
  // Without an active document the settings checksum and the linear workflow values keep what they
  // held before.
  if (CUlvaneDoc* doc = UlvaneApp().ActiveDoc()) {
    SetRenderSettingsCRC(TolvekRenderSettingsCRC(doc->Properties().RenderSettings()));
    bool on = false;
    double gamma = 1.0;
    TolvekLinearWorkflowInfo(on, gamma);
    SetLinearWorkflowOn(on);
    SetLinearWorkflowGamma(gamma);
  }
  // After a failed restart there is no session, and nothing of it to set up.
  Orvex::IMgrConsole* console = session ? session->GetConsole() : nullptr;
  if (!console) return session;
  if (TolvekAllowGUIConsole()) {
    console->SetBuiltinUIConsole(2);
    // A console window that does not open costs only the verbosity, the assert setting and the
    // banner; the client still gets its session.
    if (!console->OpenUIConsole(CUlvaneApp::MainWnd(), 0)) return session;
  }
  console->SetVerbosity(3);
  console->SetAssertOnError(true);
  const std::string rule(72, '#');
  console->Info("%s\n", rule.c_str());
  console->Info(L"%ls\n", PlugInName());
  console->Info("%s\n", rule.c_str());
  return session;
}

void CTolvekPlugIn::RemoveClient(ITolvekPalvioClient* client) {
  const int index = m_clients.Search(client);
  if (index >= 0) {
    // Must be worked out before the removal shifts the count. With A below B, removing B gives the
    // renderer to A, while removing A leaves B undisturbed and calls nobody.
    const bool wasTop = index == m_clients.Count() - 1;
    m_clients.Remove(index);
    if (wasTop)
      if (ITolvekPalvioClient* top = TopClient()) top->OnRendererGiven();
  }
  CSingleLock acquire(&m_acquireLock, TRUE);
  if (!m_restarting && m_clients.Count() == 0) m_hostEventWatcher.SwitchOff();
}

bool CTolvekPlugIn::Restart(CUlvaneDoc* doc) {
  (void)doc;
  if (!m_pSession) return true;
  CSingleLock acquire(&m_acquireLock, TRUE);
  // Keeps AcquireRenderer and RemoveClient from switching the host event watcher if a client calls
  // them from the callbacks below.
  m_restarting = true;
  // The top client is told before the shutdown, while the session it has been using still exists.
  if (ITolvekPalvioClient* top = TopClient()) top->OnRendererTaken();
  m_pSession->Shutdown();
  // On failure the session is deleted and its pointer cleared, so later AcquireRenderer calls
  // return null. The clients stay on the stack and are not told that the renderer is back.
  if (!m_pSession->Init()) {
    DropMpxPlugIn(true);
    DropSession();
    Print((std::wstring(L"Failed to initialize ") + PlugInName() + L" for Ulvane\n").c_str());
    acquire.Unlock();
    m_restarting = false;
    return false;
  }
  if (ITolvekPalvioClient* top = TopClient()) top->OnRendererGiven();
  m_restarting = false;
  return true;
}
