/*
 * Keeps a caller's shader pointer in step with a wanted class name, and prints to the session's
 * console. The overloads that take a session check that it is up and then hand over to those that
 * take an effects manager, where shaders are created and destroyed. The caller holds the pointer
 * between calls and must start it at null.
 */
#include "Base/TolvekShaders.h"

#include <ui/Messages.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"

bool SetToShader(Orvex::Effects::IMgrEffects& manager, const CTolvekPalvio& session, Orvex::Effects::IShader*& shader,
                 const CQFTString& className) {
  const std::string name = className.AsMBCSString();
  // Keeping a shader of the same class also keeps whatever was set on it; the caller gets it back
  // as it was.
  if (shader == nullptr || shader->GetClassName() != name) {
    // This also nulls the pointer, so a failed creation cannot leave the destroyed shader behind.
    TolvekReleaseShader(manager, shader);
    shader = manager.CreateShader(name, nullptr);
  }
  if (shader != nullptr) return true;
  session.Print(CQFTString(L"SetToShader: Could not create a shader by name:") + className + L"\n");
  return false;
}

bool SetToShader(CTolvekPalvio* session, Orvex::Effects::IShader*& shader, const CQFTString& className) {
  if (session == nullptr) return false;
  if (session->GetMgrRender() == nullptr) {  // a session that is not up creates nothing
    session->Print(CQFTString(L"SetToShader: Could not create a shader by name:") + className + L"\n");
    return false;
  }
  return SetToShader(*session->GetMgrEffects(), *session, shader, className);
}

void TolvekReleaseShader(Orvex::Effects::IMgrEffects& manager, Orvex::Effects::IShader*& shader) {
  if (shader == nullptr) return;
  manager.DestroyShader(shader);
  shader = nullptr;
}

void TolvekReleaseShader(CTolvekPalvio* session, Orvex::Effects::IShader*& shader) {
  // The render manager is tested before the effects manager is dereferenced, as in SetToShader.
  if (shader == nullptr || session == nullptr || session->GetMgrRender() == nullptr) return;
  TolvekReleaseShader(*session->GetMgrEffects(), shader);
}

CQFTString& TolvekUtilitySubNodeName(CQFTString& out, int index) {
  static const wchar_t* const kNames[] = {L"bp-reflected", L"bp-refracted", L"gi-material",
                                          L"bp-shadow",    L"bp-subsurface", L"bp-base"};
  // Both ends are checked: -1 and 6 give the empty text.
  out = index >= 0 && index < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[index] : L"";
  return out;
}

void TolvekPrintOnMainThread(const CTolvekPalvio* session, CQFTString text) {
  if (session == nullptr || session->GetConsole() == nullptr) return;
  if (GetCurrentThreadId() != session->GetThreadId()) return;
  session->GetConsole()->Verbose("%s", text.AsMBCSString());
}
