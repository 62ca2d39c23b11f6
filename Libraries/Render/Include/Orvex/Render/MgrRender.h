#pragma once
// The render manager: the one object through which a client drives the
// render library. The client constructs it, calls Init (ray-tracing context,
// effects manager, integrator manager), LoadEffects (the fifteen standard
// effect libraries, then the extra ones), and at the end Shutdown.
//
// Not a singleton and not polymorphic; all operations run on the client's
// thread and the manager has no lock of its own.
//
// Life cycle and libraries live in MgrRender.cpp, the effect libraries in
// MgrRenderEffects.cpp.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
class MgrEffects;
}  // namespace Effects
}  // namespace Orvex

namespace Orvex::Render {

class IMgrIntegrators;
class MgrIntegrators;

class MgrRender {
 public:
  MgrRender();
  // Runs Shutdown.
  ~MgrRender();
  MgrRender(const MgrRender&) = delete;
  MgrRender& operator=(const MgrRender&) = delete;

  // Starts from nothing (Shutdown first), then creates the ray-tracing context
  // from the 0-terminated key/value attribute list (passed on unchanged, null
  // allowed), makes it the active one, and creates the effects manager and
  // the integrator manager. False with an Error line at the first failure;
  // what was created before it stays until the next Init or Shutdown.
  bool Init(IMgrConsole* pConsole, bool suppressShaderSource, bool reportLeaks,
            const int64_t* contextAttributes);

  // Empties and re-initialises the effects manager, then adds the standard
  // libraries in their fixed order and the extra libraries in the order they
  // were added. Stops at the first library that fails (printing its Result);
  // the libraries added before it stay.
  bool LoadEffects();

  // Appends a library name loaded after the standard ones at the next
  // LoadEffects; duplicates are not checked.
  void AddEffectLibrary(const std::string& name);

  // Releases everything created by Init; safe to call repeatedly. The console
  // and the extra-library list stay.
  void Shutdown();

  Effects::IMgrEffects* GetMgrEffects() const;
  IQuarvelContext* GetQuarvelContext() const { return _pContext; }
  IMgrIntegrators* GetMgrIntegrators() const;

  // The context's ray-depth limit; the setter refuses a value above the
  // context's maximum. Both need an initialised manager (0 and false without).
  int GetRayDepthLimit() const;
  bool SetRayDepthLimit(int depth);

  // The standard effect libraries in the order LoadEffects adds them.
  static const std::vector<std::string>& GetStandardEffectLibraries();
  const std::vector<std::string>& GetExtraEffectLibraries() const { return _extraLibraries; }

 private:
  IMgrConsole* _pConsole = nullptr;
  IQuarvelContext* _pContext = nullptr;
  Effects::MgrEffects* _pMgrEffects = nullptr;
  MgrIntegrators* _pMgrIntegrators = nullptr;
  std::vector<std::string> _extraLibraries;
};

}  // namespace Orvex::Render
