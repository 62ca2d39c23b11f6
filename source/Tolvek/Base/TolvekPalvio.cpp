/*
 * Brings the rendering SDK up in three dependent steps and takes it down again. The console comes
 * first because the later steps report through it, then the render manager, whose effects manager
 * finally receives the plug-in's libraries. The session owns the render manager and only borrows
 * the console. The getters that reach through the render manager need it to exist, so they belong
 * between a successful Init and Shutdown.
 */
#include "Base/TolvekPalvio.h"

#include <stdlib.h>

#include <new>

#include <ui/CommonDialogs.h>
#include <ui/Messages.h>

#include <Orvex/DebugHelp.h>
#include <Orvex/IAssertHandler.h>
#include <Orvex/IConsole.h>
#include <Orvex/IFileConsoleInterface.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IMgrFiles.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/PrintResult.h>
#include <Orvex/Render/MgrRender.h>

#include "Base/TolvekModule.h"
#include "Base/TolvekPlugInInfo.h"
#include "Base/TolvekTestFlags.h"

namespace {

// The file console's type among the console manager's built-in consoles.
constexpr int kFileConsole = 3;

std::string Narrow(const wchar_t* text) { return CQFTString(text).AsMBCSString(); }

void AddSearchPath(Orvex::IMgrAssets* assets, const std::string& folder, int type) {
  assets->AddSearchPath(Orvex::Path(folder), type);
}

}  // namespace

// With both flags set the list is 2, 1, 6, 1, 10, 1, 12, 1, 13, 1, 8, 1, 9, 1, 0, which is 15
// values; with neither it has 11. New pairs must go in before the closing 0, which ends the list.
std::vector<int64_t> TolvekContextAttributes(bool forceCpu, bool differentialsOff) {
  std::vector<int64_t> attributes = {2, 1, 6, 1, 10, 1, 12, 1, 13, 1};
  if (forceCpu) attributes.insert(attributes.end(), {8, 1});
  if (differentialsOff) attributes.insert(attributes.end(), {9, 1});
  attributes.push_back(0);
  return attributes;
}

std::string TolvekLogFolder() {
  const char* chosen = getenv("VAXIL_LOG_DIR");
  // A variable that is set but empty counts as not set.
  if (chosen != nullptr && chosen[0] != '\0') return chosen;
  std::string folder;
  return Orvex::PrivateDumpFolder(&folder) ? folder : std::string();
}

CTolvekPalvio::CTolvekPalvio() : CTolvekPalvio(TolvekModuleFolder()) {}

CTolvekPalvio::CTolvekPalvio(const std::string& plugInFolder) : m_plugInFolder(plugInFolder) {
  // Later code appends subfolder names directly, so "/opt/x" becomes "/opt/x/". An empty folder
  // stays empty, which keeps it from turning into the file system root.
  if (!m_plugInFolder.empty() && m_plugInFolder.back() != '/') m_plugInFolder += '/';
}

CTolvekPalvio::~CTolvekPalvio() { Shutdown(); }

// The short-circuit keeps a step from running when the one before it failed. InitMgrRender
// overwrites its pointer, so a second Init needs a Shutdown first.
bool CTolvekPalvio::Init() {
  if (!InitConsole() || !InitMgrRender() || !InitEffects()) return false;
  // Reached only after all three steps, so a failed first Init leaves the id at 0.
  m_threadId = GetCurrentThreadId();
  return true;
}

bool CTolvekPalvio::InitConsole() {
  m_pConsole = Orvex::GetMgrConsole();
  // No console exists to write to here, hence the message box.
  if (m_pConsole == nullptr) {
    TolvekMessageBox(L"Error - getting console manager", MB_ICONERROR);
    return false;
  }
  Orvex::IConsole* console = m_pConsole->GetBuiltinConsole(kFileConsole);
  auto* file = console != nullptr
                   ? dynamic_cast<Orvex::IFileConsoleInterface*>(console->GetInterface(Orvex::InterfaceBase::kFileConsoleInterface))
                   : nullptr;
  // The log file is optional: without a file console the session still starts, and InitConsole
  // returns true.
  if (file != nullptr) {
    const std::string name = Narrow(TolvekPlugInName());
    // Never a fixed shared folder: the folder the user chose, else a private one.
    const std::string folder = TolvekLogFolder();
    // With no folder available, the console keeps whatever directory it already has.
    if (!folder.empty()) file->SetDirectory(folder);
    file->SetFileName(name + "_console.log");
    file->SetTitle(name + " log");
  }
  return true;
}

bool CTolvekPalvio::InitMgrRender() {
  // The non-throwing form makes the null test below meaningful; plain new would throw instead.
  m_pMgrRender = new (std::nothrow) Orvex::Render::MgrRender();
  if (m_pMgrRender == nullptr) {
    m_pConsole->Error("Failed to create MgrRender\n");
    return false;
  }
  // Held in a local so that the array passed to Init stays alive during the call.
  const std::vector<int64_t> attributes = TolvekContextAttributes(TolvekForceCpu(), TolvekDifferentialsOff());
  Orvex::IMgrAssets* assets = Orvex::GetMgrAssets();
  ORVEX_ASSERT_AT(assets != nullptr, "pMgrAssets != NULL", "TolvekPalvio", __LINE__, nullptr);
  if (assets != nullptr) AddSearchPath(assets, m_plugInFolder + "Resources/", Orvex::IAsset::kTypeSamples);
  if (!m_pMgrRender->Init(m_pConsole, true, false, attributes.data())) {
    // The manager is not deleted here. The pointer stays set, and Shutdown, which the destructor
    // also calls, cleans it up.
    m_pConsole->Error("MgrRender::Init() failed\n");
    return false;
  }
  return true;
}

const std::vector<std::string>& CTolvekPalvio::PlugInEffectLibraries() {
  // Later libraries use the classes of earlier ones.
  static const std::vector<std::string> libraries = {"Tolvek_Shaders.orfx", "Tolvek_Procedurals.orfx",
                                                     "Tolvek_ProceduralNoise.orfx", "Tolvek_Utilities.orfx",
                                                     "Tolvek_OrvexBased.orfx"};
  return libraries;
}

bool CTolvekPalvio::InitEffects() {
  if (Orvex::GetMgrFiles() == nullptr) {
    Report("Error - get file manager");
    return false;
  }
  const std::string effects = m_plugInFolder + "resources/effects/";
  Orvex::IMgrAssets* assets = Orvex::GetMgrAssets();
  ORVEX_ASSERT_AT(assets != nullptr, "pMgrAssets != NULL", "TolvekPalvio", __LINE__, nullptr);
  // The empty entry adds the effects folder itself, next to its four subfolders. The paths go in
  // before any effect is loaded so that files can be found through them.
  if (assets != nullptr)
    for (const char* sub : {"", "Constants/", "Interfaces/", "Utilities/", "Classes/"})
      AddSearchPath(assets, effects + sub, Orvex::IAsset::kTypeText);
  if (!m_pMgrRender->LoadEffects()) {
    Report(" Error - initialize effects manager.\n");
    return false;
  }
  Orvex::Effects::IMgrEffects* manager = m_pMgrRender->GetMgrEffects();
  // Added one by one in list order, stopping at the first failure; libraries added before it are
  // not removed.
  for (const std::string& library : PlugInEffectLibraries()) {
    Orvex::Result result;
    if (!manager->AddLibrary(library, &result)) {
      // The detailed result goes to the console first, followed by one line naming the library.
      Orvex::Effects::PrintResult(result, m_pConsole);
      Report("Error - adding library " + library);
      return false;
    }
  }
  return true;
}

// The null test makes a repeated call harmless, including the destructor's call after an explicit
// Shutdown.
bool CTolvekPalvio::Shutdown() {
  if (m_pMgrRender != nullptr) {
    m_pMgrRender->Shutdown();
    delete m_pMgrRender;
    m_pMgrRender = nullptr;
  }
  // Only forgotten, not deleted, because the console came from Orvex::GetMgrConsole. Report and
  // Print use message boxes from here on.
  m_pConsole = nullptr;
  return true;
}

// Dereferences the render manager without a test, so it must not be called before Init has created
// it or after Shutdown.
Orvex::IQuarvelContext* CTolvekPalvio::GetQuarvelContext() const { return m_pMgrRender->GetQuarvelContext(); }

Orvex::Effects::IMgrEffects* CTolvekPalvio::GetMgrEffects() const { return m_pMgrRender->GetMgrEffects(); }

Orvex::Render::IMgrIntegrators* CTolvekPalvio::GetMgrIntegrators() const {
  return m_pMgrRender->GetMgrIntegrators();
}

void CTolvekPalvio::Report(const std::string& text) const {
  // The text is passed as an argument to "%s", so a percent sign in a library name is printed as
  // it stands.
  if (m_pConsole != nullptr)
    m_pConsole->Error("%s", text.c_str());
  else
    TolvekMessageBox(CQFTString(text.c_str()), 0);
}

void CTolvekPalvio::Print(const CQFTString& text) const {
  if (m_pConsole != nullptr)
    m_pConsole->Error("%s", text.AsMBCSString());
  else
    TolvekMessageBox(text, 0);
}
