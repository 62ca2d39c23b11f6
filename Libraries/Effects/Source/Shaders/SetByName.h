#pragma once
// Setting a parameter of a shader by name, shared by shader instances and
// shader wrappers: the caller's Result is the effects manager's current
// Result for the call, so what the parameter reports lands in it; a missing
// parameter or a refused value is added to the Result and printed at Error
// level to the console of the manager's context.

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include <string>

#include "Manager/ResultScope.h"

namespace Orvex {
namespace Effects {

// "Parameter error ..." for the shader's class, into the Result and onto
// the console.
void ReportParameterError(IShader* shader, Result* result, const char* message, const std::string& name);

// The single forms and the indexed and array forms report different texts.
enum class SetForm { kSingle, kIndexed };

template <class F>
bool SetByName(IShader* shader, Result* result, const std::string& name, SetForm form, F set) {
  ResultScope scope(shader->GetMgrEffects(), result);
  IParameter* parameter = shader->GetParameter(name);
  const bool single = form == SetForm::kSingle;
  if (parameter == nullptr) {
    ReportParameterError(shader, result, single ? "Can't find parameter" : "Can't find indexed parameter", name);
    return false;
  }
  if (set(parameter)) return true;
  ReportParameterError(shader, result, single ? "Can't set parameter" : "Can't set indexed parameter", name);
  return false;
}

}  // namespace Effects
}  // namespace Orvex
