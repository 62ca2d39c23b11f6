// The render manager's effect libraries: the standard ones in their fixed
// order, then the extra ones its client added.
#include <Orvex/Render/MgrRender.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Result.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/PrintResult.h>

namespace Orvex::Render {

const std::vector<std::string>& MgrRender::GetStandardEffectLibraries() {
  // Each library comes after those whose interfaces and classes it uses.
  static const std::vector<std::string> libraries = {
      "StdEffectUtilities.orfx",           "StdEffectInterfaces.orfx",
      "StdEffectClasses_Accumulators.orfx", "StdEffectClasses_Environs.orfx",
      "StdEffectClasses_Integrators.orfx", "StdEffectClasses_Lenses.orfx",
      "StdEffectClasses_Lights.orfx",      "StdEffectClasses_Renderers.orfx",
      "StdEffectClasses_Shadows.orfx",     "StdEffectClasses_Surfaces.orfx",
      "StdEffectClasses_Textures.orfx",    "StdEffectClasses_DisplayModes.orfx",
      "StdEffectInterfacesArray.orfx",     "StdEffectClasses_LightsArray.orfx",
      "StdEffectClasses_ShadowsArray.orfx"};
  return libraries;
}

// Only records the name; the library is added at the next LoadEffects. Repeated names are kept, so
// each one gets its own AddLibrary call.
void MgrRender::AddEffectLibrary(const std::string& name) { _extraLibraries.push_back(name); }

bool MgrRender::LoadEffects() {
  // The console is checked before anything else because every later failure is reported through
  // it.
  if (_pConsole == nullptr) {
    ORVEX_ASSERT_AT(false, "_pConsole != NULL", "Source/MgrRender", __LINE__, nullptr);
    return false;
  }
  if (_pMgrEffects == nullptr) {
    _pConsole->Error("MgrRender error: MgrEffects pointer is NULL, Init() must be called first\n");
    return false;
  }
  // Each load shuts the manager down and initialises it again, so a repeated call goes through the
  // whole list from the start.
  _pMgrEffects->Shutdown();
  Result initResult;
  if (!_pMgrEffects->Init(_pConsole, _pContext, &initResult)) {
    _pConsole->Error("MgrEffects::Init() failed\n");
    Effects::PrintResult(initResult, _pConsole);
    return false;
  }
  _pConsole->Info("Processing Orvex Effects Class files\n");
  // A copy, because the standard list is one static object shared by all callers. The extra names
  // go at the end, where they may use what the standard libraries define.
  std::vector<std::string> names = GetStandardEffectLibraries();
  names.insert(names.end(), _extraLibraries.begin(), _extraLibraries.end());
  for (const std::string& name : names) {
    _pConsole->Verbose("  Processing: %s\n", name.c_str());
    Result result;
    // The first library that fails ends the load. Those added before it are not taken out here,
    // and the names after it are not tried.
    if (!_pMgrEffects->AddLibrary(name, &result)) {
      Effects::PrintResult(result, _pConsole);
      return false;
    }
  }
  return true;
}

}  // namespace Orvex::Render
