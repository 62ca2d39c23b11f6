// The two vectorised wrappers of a receiver's inputs.

#include <Orvex/Effects/Parameter_WrapperVectorInterface.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/Effects/Shader_LightShader.h>

#include "LightShaders/VectorInterfaceTargets.h"

#include <algorithm>

namespace Orvex {
namespace Effects {

namespace {

// Runs the action when the scope ends, whichever way it ends.
template <class Action>
struct AtScopeEnd {
  Action action;
  ~AtScopeEnd() { action(); }
};
template <class Action>
AtScopeEnd(Action) -> AtScopeEnd<Action>;

}  // namespace

// The followed list is not copied: it starts empty, so _Follow registers this object itself with
// the elements the copied entries refer to.
Parameter_WrapperVectorInterfaceIndexed::Parameter_WrapperVectorInterfaceIndexed(
    const Parameter_WrapperVectorInterfaceIndexed& other)
    : IParameterWrapper(other), _pIndexer(other._pIndexer), _vShaders(other._vShaders) {
  // A derived copy follows its unindexed shader once it has copied it.
  _Follow();
}

Parameter_WrapperVectorInterfaceIndexed& Parameter_WrapperVectorInterfaceIndexed::operator=(
    const Parameter_WrapperVectorInterfaceIndexed& other) {
  if (this == &other) return *this;
  IParameterWrapper::operator=(other);
  _pIndexer = other._pIndexer;
  _vShaders = other._vShaders;
  _Follow();
  return *this;
}

// Without this the elements would keep a listener that points to a destroyed object.
Parameter_WrapperVectorInterfaceIndexed::~Parameter_WrapperVectorInterfaceIndexed() { _StopFollowing(); }

// Brings the registrations in line with the connected elements by comparing them with _vFollowed.
// With A and B followed and B and C now connected, A loses the listener, C gains it and B is left
// alone.
void Parameter_WrapperVectorInterfaceIndexed::_Follow() {
  std::vector<Shader_LightShader*> connected;
  // Other shaders have no element index to follow. An element that fills several entries is listed
  // once, so it gets one listener.
  auto add = [&connected](IShader* shader) {
    auto* element = dynamic_cast<Shader_LightShader*>(shader);
    if (element != nullptr && std::find(connected.begin(), connected.end(), element) == connected.end())
      connected.push_back(element);
  };
  for (IShader* shader : _vShaders) add(shader);
  add(_GetUnindexed());
  // Built anew from the same object and method here and in _StopFollowing, so no listener has to
  // be kept for the removal.
  Shader_LightShader::ListenerChangeIndex listener(this, &Parameter_WrapperVectorInterfaceIndexed::_OnElementIndexChange);
  for (Shader_LightShader* element : _vFollowed)
    if (std::find(connected.begin(), connected.end(), element) == connected.end())
      element->RemoveListenerChangeIndex(listener);
  for (Shader_LightShader* element : connected)
    if (std::find(_vFollowed.begin(), _vFollowed.end(), element) == _vFollowed.end())
      element->AddListenerChangeIndex(listener);
  _vFollowed = connected;
}

void Parameter_WrapperVectorInterfaceIndexed::_StopFollowing() {
  Shader_LightShader::ListenerChangeIndex listener(this, &Parameter_WrapperVectorInterfaceIndexed::_OnElementIndexChange);
  for (Shader_LightShader* element : _vFollowed) element->RemoveListenerChangeIndex(listener);
  _vFollowed.clear();
}

// Always true, so that the element's other listeners hear of the change too.
bool Parameter_WrapperVectorInterfaceIndexed::_OnElementIndexChange(Shader_LightShader* element, int) {
  // Shader_LightShader stores its new index before it notifies, so this is the current one. Its
  // Shutdown leaves -2 there, which leads to the forgetting branches.
  const int index = element->GetIndex();
  // The loop goes on after a match because one element may fill several entries.
  for (size_t entry = 0; entry < _vShaders.size(); ++entry) {
    if (_vShaders[entry] != element) continue;
    if (index >= 0)
      _WriteElement(static_cast<int>(entry), index);
    else
      _ForgetEntry(static_cast<int>(entry));
  }
  if (_GetUnindexed() == element) {
    if (index >= 0)
      _pIndexer->Set(index);
    else
      _ForgetUnindexed();
  }
  // An entry nulled above no longer counts as connected, so a listener that has lost its last use
  // goes here.
  _Follow();
  return true;
}

bool Parameter_WrapperVectorInterfaceIndexed::IsArray() const { return _pIndexer->IsArray(); }
int Parameter_WrapperVectorInterfaceIndexed::GetLength() const { return _pIndexer->GetLength(); }
bool Parameter_WrapperVectorInterfaceIndexed::IsResizable() const { return _pIndexer->IsResizable(); }

// The indexer decides first, so a refused length leaves the list as it was. Shaders cut off by a
// shorter length are followed no more unless still connected elsewhere.
bool Parameter_WrapperVectorInterfaceIndexed::SetLength(int length) {
  if (!_pIndexer->SetLength(length)) return false;
  _vShaders.resize(static_cast<size_t>(length), nullptr);
  _Follow();
  return true;
}

bool Parameter_WrapperVectorInterfaceIndexed::GetAsString(std::string& text, int index) const {
  IShader* shader = nullptr;
  if (!ShaderAt(_vShaders, index, shader)) return false;
  text = ShaderText(shader);
  return true;
}

// Answers from the list and not from the input, which holds the array shader an element resolved
// to instead of the element that was connected.
bool Parameter_WrapperVectorInterfaceIndexed::Get(IShader*& out, int index) { return ShaderAt(_vShaders, index, out); }

Parameter_WrapperVectorInterfaceMulti::Parameter_WrapperVectorInterfaceMulti(IParameter* input, IParameter* indexer)
    : Parameter_WrapperVectorInterfaceIndexed(input, indexer) {}

bool Parameter_WrapperVectorInterfaceMulti::Set(IShader* shader, int index) {
  if (_pParameter == nullptr || _pIndexer == nullptr || index < 0) return false;
  // Runs on each return below, so neither connecting nor disconnecting needs a call of its own.
  AtScopeEnd follow{[this] { _Follow(); }};
  if (shader == nullptr) return _Disconnect(index);
  // An element with index 3 whose array shader is bound in slot 0 writes (0, 3) into the indexer's
  // entry. The list changes after both writes went through.
  if (!ConnectToSlot(_pParameter, _pIndexer, shader, index)) return false;
  StoreShader(_vShaders, index, shader);
  return true;
}

// The slot is judged by the indexer entries, so that no connected shader
// (which may be gone meanwhile) is looked at.
bool Parameter_WrapperVectorInterfaceMulti::_Disconnect(int index) {
  IShader* previous = nullptr;
  Vector2i entry;
  if (ShaderAt(_vShaders, index, previous) && previous != nullptr && _pIndexer->Get(entry, index) && entry.x >= 0) {
    // A slot is emptied when no other connected entry refers to it. If entries 0 and 2 both hold
    // slot 1, disconnecting 0 keeps it bound and disconnecting 2 afterwards nulls it. The array is
    // not shortened, so the slot numbers in the other entries stay valid.
    bool shared = false;
    for (size_t i = 0; i < _vShaders.size() && !shared; ++i) {
      Vector2i other;
      shared = static_cast<int>(i) != index && _vShaders[i] != nullptr && _pIndexer->Get(other, static_cast<int>(i)) &&
               other.x == entry.x;
    }
    if (!shared && !_pParameter->Set(static_cast<IShader*>(nullptr), entry.x)) return false;
  }
  if (!_pIndexer->Set(Vector2i(-1, -1), index)) return false;
  StoreShader(_vShaders, index, nullptr);
  return true;
}

// The slot in x must survive, hence the read before the write: with index 5, (1, 3) becomes (1,
// 5).
bool Parameter_WrapperVectorInterfaceMulti::_WriteElement(int entry, int index) {
  Vector2i value;
  if (!_pIndexer->Get(value, entry)) return false;
  value.y = index;
  return _pIndexer->Set(value, entry);
}

Parameter_WrapperVectorInterfaceSingle::Parameter_WrapperVectorInterfaceSingle(IParameter* input, IParameter* indexer)
    : Parameter_WrapperVectorInterfaceIndexed(input, indexer) {}

Parameter_WrapperVectorInterfaceSingle::Parameter_WrapperVectorInterfaceSingle(
    const Parameter_WrapperVectorInterfaceSingle& other)
    : Parameter_WrapperVectorInterfaceIndexed(other), _pShader(other._pShader) {
  // The base copy constructor ran _Follow before _pShader was copied, and virtual calls made there
  // do not reach this class.
  _Follow();
}

Parameter_WrapperVectorInterfaceSingle& Parameter_WrapperVectorInterfaceSingle::operator=(
    const Parameter_WrapperVectorInterfaceSingle& other) {
  if (this == &other) return *this;
  Parameter_WrapperVectorInterfaceIndexed::operator=(other);
  _pShader = other._pShader;
  // The base assignment followed with the old _pShader still in place, so the step is repeated.
  _Follow();
  return *this;
}

bool Parameter_WrapperVectorInterfaceSingle::GetAsString(std::string& text) const {
  text = ShaderText(_pShader);
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Get(IShader*& out) {
  out = _pShader;
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Set(IShader* shader, int index) {
  if (_pParameter == nullptr || _pIndexer == nullptr || index < 0) return false;
  AtScopeEnd follow{[this] { _Follow(); }};
  if (shader == nullptr) {
    if (!_pParameter->Set(static_cast<IShader*>(nullptr))) return false;
    if (!_pIndexer->Set(0, index)) return false;
    StoreShader(_vShaders, index, nullptr);
    return true;
  }
  IShader* target = nullptr;
  int element = 0;
  ResolveTarget(shader, target, element);
  IShader* bound = nullptr;
  if (!_pParameter->Get(bound)) return false;
  // One input serves the whole list, so its entries must resolve to the same target. With A bound,
  // element 2 of A passes and writes 2, while an element of B is refused before anything is
  // written.
  if (bound != nullptr && bound != target) {
    ORVEX_ASSERT_AT(false, "false", "Parameter_WrapperVectorInterfaceSingle", __LINE__,
                    "incoming shader is different from the existing one for the vectorized shader input. Unconnect "
                    "all inputs then connect the new shader.");
    return false;
  }
  if (!_pParameter->Set(target)) return false;
  if (!_pIndexer->Set(element, index)) return false;
  StoreShader(_vShaders, index, shader);
  return true;
}

bool Parameter_WrapperVectorInterfaceSingle::Set(IShader* shader) {
  if (_pParameter == nullptr || _pIndexer == nullptr) return false;
  AtScopeEnd follow{[this] { _Follow(); }};
  if (!_pParameter->Set(shader)) return false;
  _pShader = shader;
  if (shader == nullptr) return _pIndexer->Set(0);
  if (auto* element = dynamic_cast<Shader_LightShader*>(shader)) return _pIndexer->Set(element->GetIndex());
  return true;
}

// The int indexer holds the element index alone, with no slot to preserve.
bool Parameter_WrapperVectorInterfaceSingle::_WriteElement(int entry, int index) { return _pIndexer->Set(index, entry); }

// The input keeps the array shader: the other entries may still use it.
bool Parameter_WrapperVectorInterfaceSingle::_ForgetEntry(int entry) {
  StoreShader(_vShaders, entry, nullptr);
  return _pIndexer->Set(0, entry);
}

}  // namespace Effects
}  // namespace Orvex
