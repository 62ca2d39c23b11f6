#pragma once
// The plug-in's SDK session: brings the rendering SDK up inside the host
// process (the console log, the render manager with the ray-tracing context,
// the asset folders of the plug-in's resources and effect libraries, the
// standard and the plug-in's effect libraries) and hands out what the rest
// of the plug-in needs of it.

#include <cstdint>
#include <string>
#include <vector>

#include "Utilities/QFTString.h"

namespace Orvex {
class IMgrConsole;
class IQuarvelContext;
namespace Effects {
class IMgrEffects;
}
namespace Render {
class IMgrIntegrators;
class MgrRender;
}  // namespace Render
}  // namespace Orvex

// The ray-tracing context attributes the session asks for: key/value pairs
// (2, 1), (6, 1), (10, 1), (12, 1) (programs get their native code as they
// are linked, so the first pass does not wait for every compile), (13, 1)
// (quick code first, the fully optimised code swapped in between passes), then
// (8, 1) with force-CPU and (9, 1) with the differentials off, ended by a
// single 0.
std::vector<int64_t> TolvekContextAttributes(bool forceCpu, bool differentialsOff);

// The folder the console log goes to: $VAXIL_LOG_DIR when set, else the
// user's private temporary folder; empty when neither can be had.
std::string TolvekLogFolder();

class CTolvekPalvio {
 public:
  // The plug-in folder holds "Resources/" and "resources/effects/"; by
  // default it is the module's own folder.
  CTolvekPalvio();
  explicit CTolvekPalvio(const std::string& plugInFolder);
  ~CTolvekPalvio();
  CTolvekPalvio(const CTolvekPalvio&) = delete;
  CTolvekPalvio& operator=(const CTolvekPalvio&) = delete;

  // Console, render manager, effects, in that order; false at the first step
  // that fails (what it set stays until Shutdown). Records the calling thread.
  bool Init();
  // Shuts the render manager down and deletes it, forgets the console; always
  // true, also when repeated.
  bool Shutdown();

  Orvex::Render::MgrRender* GetMgrRender() const { return m_pMgrRender; }
  Orvex::IMgrConsole* GetConsole() const { return m_pConsole; }
  uint32_t GetThreadId() const { return m_threadId; }
  Orvex::IQuarvelContext* GetQuarvelContext() const;
  Orvex::Effects::IMgrEffects* GetMgrEffects() const;
  Orvex::Render::IMgrIntegrators* GetMgrIntegrators() const;

  // One message for the user: an Error line on the console, or a message
  // box when there is no console. The text is never a format.
  void Print(const CQFTString& text) const;

  // The plug-in's effect libraries, in the order they are added.
  static const std::vector<std::string>& PlugInEffectLibraries();

 private:
  bool InitConsole();
  bool InitMgrRender();
  bool InitEffects();
  // An Error line when there is a console, else a message box.
  void Report(const std::string& text) const;

  std::string m_plugInFolder;
  Orvex::Render::MgrRender* m_pMgrRender = nullptr;
  Orvex::IMgrConsole* m_pConsole = nullptr;
  uint32_t m_threadId = 0;
};
