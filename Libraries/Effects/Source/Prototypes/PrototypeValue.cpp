/*
 * Gives a prototype value its identity: _Init takes a key from the manager and builds the mangled
 * name from a prefix and that key, and _Shutdown gives the key back.
 */
#include <Orvex/Effects/Declarations.h>
#include <Orvex/Effects/PrototypeValue.h>
#include <Orvex/Effects/String.h>
#include <Orvex/Effects/Types.h>
#include <Orvex/IMgrConsole.h>

namespace Orvex {
namespace Effects {

void PrototypeValueCommon::_Init(IMgrEffects* manager, const VariableDeclaration* decl, const std::string& prefix) {
  _pMgrEffects = manager;
  _pDecl = decl;
  // Without a manager the value gets the null key, and the name is built from that.
  _key = manager != nullptr ? manager->CreateKey() : Key::Null();
  _sNameMangled = prefix + _key.ToString();
}

void PrototypeValueCommon::_Shutdown() {
  // Runs before the manager pointer is cleared; once it is cleared, a second _Shutdown destroys no
  // key.
  if (_pMgrEffects != nullptr) _pMgrEffects->DestroyKey(_key);
  _key = Key::Null();
  _pMgrEffects = nullptr;
  _pDecl = nullptr;
}

TypeSpecifier PrototypeValueCommon::_GetType() const {
  return _pDecl != nullptr && _pDecl->GetType() != nullptr ? _pDecl->GetType()->GetTypeSpecifier() : kType_Void;
}

std::string PrototypeValueCommon::_DeclaredName(const VariableDeclaration* decl) {
  return decl != nullptr && decl->GetIdentifier() != nullptr ? decl->GetIdentifier()->GetString() : std::string();
}

bool PrototypeValueCommon::_ReportReferenceNotFound() const {
  if (IMgrConsole* console = GetMgrConsole()) console->Debug("%s::DestroyReference Reference Not Found\n", _szKind);
  return false;
}

}  // namespace Effects
}  // namespace Orvex
