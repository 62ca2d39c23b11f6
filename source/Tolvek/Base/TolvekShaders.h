#pragma once
// Shaders by class name through the session's effects manager, and console
// lines that only the session's own thread prints.

#include <string>

#include "Utilities/QFTString.h"

class CTolvekPalvio;
namespace Orvex {
namespace Effects {
class IMgrEffects;
class IShader;
}  // namespace Effects
}  // namespace Orvex

// Makes `shader` hold a shader of the class: a shader of that class already
// held is kept; another one is destroyed first, then one of the class is
// created. False, with "SetToShader: Could not create a shader by name:" and
// the name printed once (CTolvekPalvio::Print), when none can be created;
// the pointer is then null.
bool SetToShader(CTolvekPalvio* session, Orvex::Effects::IShader*& shader, const CQFTString& className);
// The same over a given effects manager, printing through the session.
bool SetToShader(Orvex::Effects::IMgrEffects& manager, const CTolvekPalvio& session, Orvex::Effects::IShader*& shader,
                 const CQFTString& className);
// The scene server's form: the same with the server's session.
template <class SceneServer>
auto SetToShader(SceneServer& server, Orvex::Effects::IShader*& shader, const CQFTString& className)
    -> decltype(server.GetSession(), bool()) {
  return SetToShader(server.GetSession(), shader, className);
}

// Destroys a held shader through the session's effects manager and clears
// the pointer; a null pointer is left alone.
void TolvekReleaseShader(CTolvekPalvio* session, Orvex::Effects::IShader*& shader);
void TolvekReleaseShader(Orvex::Effects::IMgrEffects& manager, Orvex::Effects::IShader*& shader);
template <class SceneServer>
auto TolvekReleaseShader(SceneServer& server, Orvex::Effects::IShader*& shader) -> decltype(server.GetSession(), void()) {
  TolvekReleaseShader(server.GetSession(), shader);
}

// The sub-node names of the utility material: 0 "bp-reflected",
// 1 "bp-refracted", 2 "gi-material", 3 "bp-shadow", 4 "bp-subsurface",
// 5 "bp-base"; any other index the empty text.
CQFTString& TolvekUtilitySubNodeName(CQFTString& out, int index);

// One Verbose line of the session's console with the text (never a format),
// only on the thread that created the session; other threads' lines are
// dropped, since the translators also run on the render thread.
void TolvekPrintOnMainThread(const CTolvekPalvio* session, CQFTString text);
