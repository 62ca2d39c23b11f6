/*
 * Lets one light-shader element hold a single interface input, although the array shader keeps its
 * inputs in a shared array. An indexer entry at the element's index records the connection, and
 * its y part is the index of the target element. Set connects a shader and starts listening to it.
 * The listeners then keep the entry right when the target is renumbered or goes away, and
 * SetSubIndex moves the entry when the owner itself is renumbered.
 */
#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/Shader_LightShader.h>

#include "LightShaders/VectorInterfaceTargets.h"

namespace Orvex {
namespace Effects {

namespace {

const char kParameterWrapperVectorInterfaceMultiToSingleSource[] = "Parameter_WrapperVectorInterfaceMultiToSingle";

}  // namespace

// Starts with no shader connected. Without an owner the index is -1, and Set refuses to work.
Parameter_WrapperVectorInterfaceMultiToSingle::Parameter_WrapperVectorInterfaceMultiToSingle(Shader_LightShader* owner,
                                                                                             IParameter* input,
                                                                                             IParameter* indexer)
    : IParameterWrapper_ArrayCell(input),
      _pIndexer(indexer),
      _pOwner(owner),
      _iSubIndex(owner != nullptr ? owner->GetIndex() : -1) {}

Parameter_WrapperVectorInterfaceMultiToSingle::Parameter_WrapperVectorInterfaceMultiToSingle(
    const Parameter_WrapperVectorInterfaceMultiToSingle& other)
    : IParameterWrapper_ArrayCell(other),
      _pIndexer(other._pIndexer),
      _pOwner(other._pOwner),
      _iSubIndex(other._iSubIndex),
      _pShader(other._pShader) {
  // A listener is bound to one object, so the copy registers its own with the same targets instead
  // of taking over those of the source.
  if (other._pTargetWrapper != nullptr) _StartListeningShaderWrapper(other._pTargetWrapper);
  if (other._pTargetBase != nullptr) _StartListeningBase(other._pTargetBase);
}

Parameter_WrapperVectorInterfaceMultiToSingle& Parameter_WrapperVectorInterfaceMultiToSingle::operator=(
    const Parameter_WrapperVectorInterfaceMultiToSingle& other) {
  // Self-assignment has to leave early: the lines below would drop the listeners and then find no
  // target to listen to again.
  if (this == &other) return *this;
  // The old targets are released while the fields still name them, before the source's values
  // replace those fields.
  if (_pTargetWrapper != nullptr) _StopListeningShaderWrapper(_pTargetWrapper);
  _StopListeningBase();
  IParameterWrapper_ArrayCell::operator=(other);
  _pIndexer = other._pIndexer;
  _pOwner = other._pOwner;
  _iSubIndex = other._iSubIndex;
  _pShader = other._pShader;
  if (other._pTargetWrapper != nullptr) _StartListeningShaderWrapper(other._pTargetWrapper);
  if (other._pTargetBase != nullptr) _StartListeningBase(other._pTargetBase);
  return *this;
}

Parameter_WrapperVectorInterfaceMultiToSingle::~Parameter_WrapperVectorInterfaceMultiToSingle() {
  // The targets must drop their listeners first, or they would later call into a deleted object.
  if (_pTargetWrapper != nullptr) _StopListeningShaderWrapper(_pTargetWrapper);
  _StopListeningBase();
  // The entry lives in the owner's array shader; once that is gone there is
  // nothing to mark.
  if (_pOwner != nullptr && _pOwner->GetWrappedShader() != nullptr && _pIndexer != nullptr && _iSubIndex >= 0) {
    // Marks the entry with -2 in both parts, distinct from the -1 pair that Set writes for an
    // input left unconnected.
    const bool res = _pIndexer->Set(Vector2i(-2, -2), _iSubIndex);
    ORVEX_ASSERT_AT(res, "res", kParameterWrapperVectorInterfaceMultiToSingleSource, __LINE__,
        "error while deleting the parameter wrapper");
  }
  _pOwner = nullptr;
  _pParameter = nullptr;
  _pIndexer = nullptr;
}

// An owner with a negative index has no slot, so reads are refused even if a shader is still
// remembered.
bool Parameter_WrapperVectorInterfaceMultiToSingle::_Usable() const { return _pOwner != nullptr && _pOwner->GetIndex() >= 0; }

// Length questions go to the indexer, which has an entry per element, and not to the shared input
// array. These calls need an indexer to be present.
int Parameter_WrapperVectorInterfaceMultiToSingle::GetLength() const { return _pIndexer->GetLength(); }
bool Parameter_WrapperVectorInterfaceMultiToSingle::SetLength(int length) { return _pIndexer->SetLength(length); }
bool Parameter_WrapperVectorInterfaceMultiToSingle::IsResizable() const { return _pIndexer->IsResizable(); }

bool Parameter_WrapperVectorInterfaceMultiToSingle::GetAsString(std::string& text) const {
  if (!_Usable()) return false;
  text = ShaderText(_pShader);
  return true;
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::Get(IShader*& out) {
  if (!_Usable()) {
    // The output is cleared on failure, so a caller does not go on with a stale pointer.
    out = nullptr;
    return false;
  }
  out = _pShader;
  return true;
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::Set(IShader* shader) {
  if (_pOwner == nullptr || _pParameter == nullptr || _pIndexer == nullptr || _iSubIndex < 0) return false;
  // Setting the same shader again is a success that leaves the entry and the listeners as they
  // are.
  if (shader == _pShader) return true;
  if (_pTargetWrapper != nullptr) _StopListeningShaderWrapper(_pTargetWrapper);
  _StopListeningBase();
  if (shader == nullptr) {
    // The pair -1, -1 means that nothing is connected. The old target's listeners are already gone
    // at this point.
    if (!_pIndexer->Set(Vector2i(-1, -1), _iSubIndex)) return false;
    _pShader = nullptr;
    return true;
  }
  if (!ConnectToSlot(_pParameter, _pIndexer, shader, _iSubIndex)) return false;
  _pShader = shader;
  // An element target needs two listeners: one on the element, for its index, and one on its array
  // shader, for deletion. A plain shader has no index and needs just the second.
  auto* wrapper = dynamic_cast<Shader_LightShader*>(shader);
  if (wrapper != nullptr) _StartListeningShaderWrapper(wrapper);
  _StartListeningBase(wrapper != nullptr ? wrapper->GetWrappedShader() : shader);
  return true;
}

// Copies the whole entry to the owner's new slot. If the owner goes from 3 to 2 and its entry is
// (0, 4), slot 2 receives (0, 4), because the target has not moved. Slot 3 is not cleared. The
// index changes even if the copy fails, and the result reports that failure.
bool Parameter_WrapperVectorInterfaceMultiToSingle::SetSubIndex(int index, bool move) {
  if (index == _iSubIndex) return true;
  bool moved = !move;
  if (move && _pIndexer != nullptr) {
    Vector2i entry;
    moved = _pIndexer->Get(entry, _iSubIndex) && _pIndexer->Set(entry, index);
  }
  _iSubIndex = index;
  return moved;
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetWrapperIndexChange(Shader_LightShader* element,
                                                                                 int oldIndex) {
  // A negative index means that the target has lost its place, so it is handled like a deletion.
  if (element->GetIndex() < 0) return _OnTargetWrapperDelete(element);
  Vector2i entry;
  if (_pIndexer == nullptr || !_pIndexer->Get(entry, _iSubIndex)) return false;
  ORVEX_ASSERT_AT(entry.y == oldIndex, "vRef.y==iIndexOld", kParameterWrapperVectorInterfaceMultiToSingleSource, __LINE__,
                  "mismatch in light shader indexer records");
  // When the target goes from 4 to 3, an entry (0, 4) becomes (0, 3). The x part does not depend
  // on the element's index and stays.
  entry.y = element->GetIndex();
  return _pIndexer->Set(entry, _iSubIndex);
}

// Reached from the index listener when the target's index turns negative. Both listeners are
// dropped before the entry is reset to unconnected.
bool Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetWrapperDelete(IShader*) {
  if (_pTargetWrapper != nullptr) _StopListeningShaderWrapper(_pTargetWrapper);
  _StopListeningBase();
  // The element is gone: nothing is connected any more.
  if (_pShader != nullptr && _pIndexer != nullptr && _iSubIndex >= 0) _pIndexer->Set(Vector2i(-1, -1), _iSubIndex);
  _pShader = nullptr;
  return true;
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetBaseDelete(IShader*) {
  if (_pTargetWrapper != nullptr) _StopListeningShaderWrapper(_pTargetWrapper);
  // The dying shader is not asked to drop the listener.
  _pTargetBase = nullptr;
  _pShader = nullptr;
  // The whole target shader is going, so the entry gets the -2 pair and not the -1 pair of a plain
  // disconnect.
  return _pIndexer != nullptr && _iSubIndex >= 0 && _pIndexer->Set(Vector2i(-2, -2), _iSubIndex);
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::_StartListeningShaderWrapper(Shader_LightShader* element) {
  Shader_LightShader::ListenerChangeIndex listener(this,
                                                   &Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetWrapperIndexChange);
  _pTargetWrapper = element;
  return element->AddListenerChangeIndex(listener);
}

bool Parameter_WrapperVectorInterfaceMultiToSingle::_StopListeningShaderWrapper(Shader_LightShader* element) {
  // Removal builds a second listener from the same object and method, so both functions must name
  // the same method for the two to match.
  Shader_LightShader::ListenerChangeIndex listener(this,
                                                   &Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetWrapperIndexChange);
  _pTargetWrapper = nullptr;
  return element->RemoveListenerChangeIndex(listener);
}

void Parameter_WrapperVectorInterfaceMultiToSingle::_StartListeningBase(IShader* target) {
  if (target == nullptr) return;
  IShader::Listener listener(this, &Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetBaseDelete);
  // The target is remembered only once it has accepted the listener, so _StopListeningBase does
  // not try to remove one that was never added.
  if (target->AddListenerDelete(listener)) _pTargetBase = target;
}

void Parameter_WrapperVectorInterfaceMultiToSingle::_StopListeningBase() {
  if (_pTargetBase == nullptr) return;
  IShader::Listener listener(this, &Parameter_WrapperVectorInterfaceMultiToSingle::_OnTargetBaseDelete);
  _pTargetBase->RemoveListenerDelete(listener);
  _pTargetBase = nullptr;
}

}  // namespace Effects
}  // namespace Orvex
