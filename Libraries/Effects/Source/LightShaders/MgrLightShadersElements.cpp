// The light-shader manager's shaders: elements over one array shader per
// class, receivers and plain shaders; sizing the arrays, filling unset
// interface inputs with null shaders and renumbering the elements.

#include <Orvex/Effects/MgrLightShaders.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/Effects/IMember.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/Shader_LightShader.h>
#include <Orvex/Effects/Shader_LightShaderReceiver.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Orvex {
namespace Effects {

namespace {

const char kMgrLightShadersElementsSource[] = "MgrLightShaders";

// Gathers what a shader's visits hand out.
struct Collected {
  // The pointers are gathered first and used once the visit has ended, so nothing is resized or
  // rebound while the shader is still walking its parameters or members.
  std::vector<std::pair<std::string, IParameter*>> parameters;
  std::vector<IMember*> members;
  bool OnParameter(const std::string& name, IParameter* parameter) {
    parameters.emplace_back(name, parameter);
    return true;
  }
  bool OnMember(const std::string&, IMember* member) {
    members.push_back(member);
    return true;
  }
};

// Sets every array's length to n; stops at the first refusal.
template <class Array>
bool SizeArrays(const std::vector<Array*>& arrays, int length) {
  // An array that already has the wanted length is not touched, which makes repeated sizing cheap.
  for (Array* array : arrays)
    if (array->GetLength() != length && !array->SetLength(length)) return false;
  return true;
}

}  // namespace

IShader* MgrLightShaders::CreateShader(const std::string& className, Result* result) {
  ORVEX_ASSERT_AT(_pMgrEffects != nullptr, "_pMgrEffects != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(_pConsole != nullptr, "_pConsole != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  if (_pMgrEffects == nullptr || _pConsole == nullptr) return nullptr;
  // Array names are tested first, so a class listed in both sets becomes an element. A class in
  // neither set gets a plain shader straight from the effects manager.
  if (_setArrayNames.count(className) != 0) return _CreateLightShader(className, result);
  if (_setReceiverNames.count(className) != 0) return _CreateReceiver(className, result);
  return _pMgrEffects->CreateShader(className, result);
}

IShader* MgrLightShaders::_CreateLightShader(const std::string& className, Result* result) {
  auto found = _mapRecords.find(className);
  // The first element of a class creates the array shader and later ones share it. If that
  // creation fails no record is filed, and the next request tries again.
  if (found == _mapRecords.end()) {
    IShader* arrayShader = _pMgrEffects->CreateShader(className, result);
    if (arrayShader == nullptr) return nullptr;
    found = _mapRecords.emplace(className, Record{arrayShader, 0, {}}).first;
  }
  Record& record = found->second;
  // A wrapper that fails below stays an element of its record (renumbered
  // and sized like the others) until it is destroyed or the manager shuts down.
  auto* wrapper = new Shader_LightShader();
  record.vWrappers.push_back(wrapper);
  // The index is the old count and the arrays then need one slot more: the third element gets
  // index 2 and length 3. Destroying an element does not lower iIndexNext, so before Update a new
  // element does not reuse a freed index.
  const int index = record.iIndexNext++;
  if (!wrapper->Init(_pMgrEffects, record.pShader, index)) return nullptr;
  // The arrays are sized before _SetNullShaders, which sets inputs at the new element's index.
  if (_ResizeParameters(record.pShader, record.iIndexNext)) _ResizeMembers(record.pShader, record.iIndexNext);
  return _SetNullShaders(wrapper) ? wrapper : nullptr;
}

IShader* MgrLightShaders::_CreateReceiver(const std::string& className, Result* result) {
  IShader* shader = _pMgrEffects->CreateShader(className, result);
  // Nothing to wrap: no receiver is made (it could never be shut down cleanly).
  if (shader == nullptr) return nullptr;
  auto* receiver = new Shader_LightShaderReceiver();
  // Listed before Init, so a receiver whose Init fails is still deleted at Shutdown although the
  // caller gets null.
  _vReceivers.push_back(receiver);
  return receiver->Init(_pMgrEffects, shader) ? receiver : nullptr;
}

bool MgrLightShaders::DestroyShader(IShader* shader) {
  if (shader == nullptr) return true;
  // Comes first, while the pointer is still valid, so no null shader entry survives its shader.
  // The casts below then pick the way to destroy it, and plain shaders go back to the effects
  // manager.
  _ForgetNullShader(shader);
  if (auto* receiver = dynamic_cast<Shader_LightShaderReceiver*>(shader)) return _DestroyReceiver(receiver);
  if (auto* wrapper = dynamic_cast<Shader_LightShader*>(shader)) return _DestroyLightShader(wrapper);
  if (_pMgrEffects != nullptr) _pMgrEffects->DestroyShader(shader);
  return true;
}

bool MgrLightShaders::_DestroyReceiver(Shader_LightShaderReceiver* receiver) {
  auto found = std::find(_vReceivers.begin(), _vReceivers.end(), receiver);
  // A receiver that is not listed is refused and not deleted, since this manager owns just those
  // in its list.
  if (found == _vReceivers.end()) {
    ORVEX_ASSERT_AT(false, "false", kMgrLightShadersElementsSource, __LINE__, "missing record");
    return false;
  }
  _vReceivers.erase(found);
  delete receiver;
  return true;
}

bool MgrLightShaders::_DestroyLightShader(Shader_LightShader* wrapper) {
  IShader* arrayShader = wrapper->GetWrappedShader();
  if (arrayShader == nullptr) return false;
  // An element does not know its record, so the record is found through the class name of its
  // array shader. The element is deleted only when the record exists, holds that very array shader
  // and lists the element.
  auto found = _mapRecords.find(arrayShader->GetClassName());
  if (found == _mapRecords.end()) {
    ORVEX_ASSERT_AT(false, "false", kMgrLightShadersElementsSource, __LINE__, "Corrupted light shader record");
    return false;
  }
  Record& record = found->second;
  if (record.pShader != arrayShader) {
    ORVEX_ASSERT_AT(false, "false", kMgrLightShadersElementsSource, __LINE__, "The records don't match");
    return false;
  }
  auto listed = std::find(record.vWrappers.begin(), record.vWrappers.end(), wrapper);
  if (listed == record.vWrappers.end()) {
    ORVEX_ASSERT_AT(false, "false", kMgrLightShadersElementsSource, __LINE__,
        "LightShaderWrapper is not in the records");
    return false;
  }
  // The freed element keeps its values and the arrays their length until Update.
  record.vWrappers.erase(listed);
  delete wrapper;
  return true;
}

bool MgrLightShaders::_ResizeParameters(IShader* shader, int length) {
  Collected collected;
  IShader::VisitorParameter visit(&collected, &Collected::OnParameter);
  const bool visited = shader->VisitParameters(visit);
  std::vector<IParameter*> arrays;
  // Interface arrays are left out, so their length does not follow the element count. Elements
  // select their interface through an indexer instead.
  for (auto& [name, parameter] : collected.parameters)
    if (parameter->IsArray() && parameter->GetClass() != IParameter::kClass_Interface) arrays.push_back(parameter);
  // The arrays found are sized even when the visit reported failure, and the failure is still
  // passed on.
  return SizeArrays(arrays, length) && visited;
}

bool MgrLightShaders::_ResizeMembers(IShader* shader, int length) {
  ORVEX_ASSERT_AT(_pMgrEffects != nullptr, "_pMgrEffects != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(_pConsole != nullptr, "_pConsole != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(shader != nullptr, "pShader != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  if (shader == nullptr) return false;
  Collected collected;
  IShader::VisitorMember visit(&collected, &Collected::OnMember);
  // Members follow the same pattern as parameters, but without an exception for interfaces.
  const bool visited = shader->VisitMembers(visit);
  std::vector<IMember*> arrays;
  for (IMember* member : collected.members)
    if (member->IsArray()) arrays.push_back(member);
  return SizeArrays(arrays, length) && visited;
}

// Gives unset interface inputs the null shader filed for their interface, so one null shader may
// serve many inputs. Inputs that are already bound keep their shader. The first input that cannot
// be read, matched or set ends the walk, and those filled before it stay filled.
bool MgrLightShaders::_SetNullShaders(IShader* shader) {
  ORVEX_ASSERT_AT(_pMgrEffects != nullptr, "_pMgrEffects != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(_pConsole != nullptr, "_pConsole != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  ORVEX_ASSERT_AT(shader != nullptr, "pShader != NULL", kMgrLightShadersElementsSource, __LINE__, nullptr);
  if (shader == nullptr || _pConsole == nullptr) return false;
  Collected collected;
  IShader::VisitorParameter visit(&collected, &Collected::OnParameter);
  shader->VisitParameters(visit);
  for (auto& [name, parameter] : collected.parameters) {
    if (parameter->GetClass() != IParameter::kClass_Interface) continue;
    IShader* bound = nullptr;
    if (!parameter->Get(bound)) return false;
    if (bound != nullptr) continue;
    // The parameter's type has to equal the interface name under which _AddNullShader filed the
    // null shader.
    const std::string interfaceName = parameter->GetType();
    auto found = _mapNullShaders.find(interfaceName);
    // Nothing is filed for a missing one, so the interface can still be registered.
    if (found == _mapNullShaders.end()) {
      _pConsole->Error("No NULL shader for %s?\n", interfaceName.c_str());
      return false;
    }
    if (!parameter->Set(found->second)) return false;
  }
  return true;
}

// Closes the gaps left by destroyed elements. With indexes 0, 2 and 3 the elements become 0, 1 and
// 2, the next index becomes 3, and the arrays are cut to length 3. Index values held by callers
// may therefore change here.
bool MgrLightShaders::Update(bool full) {
  bool ok = true;
  for (auto& [name, record] : _mapRecords) {
    // Ascending current index; elements of one index keep their creation order.
    std::vector<Shader_LightShader*> ordered = record.vWrappers;
    // Going upward matters when values are moved: with distinct indexes the new index is not above
    // the old one. Slot 2 is copied to 1 before slot 3 is copied to 2, so no value is overwritten
    // before it has been read.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](Shader_LightShader* a, Shader_LightShader* b) { return a->GetIndex() < b->GetIndex(); });
    int index = 0;
    for (Shader_LightShader* wrapper : ordered) {
      // After the first refusal no further element is moved and no further array is sized, in this
      // record or the following ones.
      if (ok) ok = wrapper->SetIndex(index, true);
      ++index;
    }
    record.iIndexNext = static_cast<int>(ordered.size());
    // Sizing waits until the elements have moved, because cutting the arrays earlier would drop
    // the values in the upper slots.
    if (ok) ok = _ResizeParameters(record.pShader, record.iIndexNext) && _ResizeMembers(record.pShader, record.iIndexNext);
  }
  if (!full) return ok;
  IMgrConsole* console = _pConsole != nullptr ? _pConsole : GetMgrConsole();
  console->Debug("MgrLightShaders::Update full mode is not provided\n");
  return false;
}

}  // namespace Effects
}  // namespace Orvex
