/*
 * Turns a connected shader into the pair the inputs need, a bound target and an element index.
 * ConnectToSlot resolves the shader, finds a slot, binds the target there and writes the indexer
 * last, so a failed bind leaves the indexer entry unchanged.
 */
#include "LightShaders/VectorInterfaceTargets.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/Shader_LightShader.h>
#include <Orvex/Effects/Value.h>

namespace Orvex {
namespace Effects {

void ResolveTarget(IShader* shader, IShader*& target, int& element) {
  if (auto* wrapper = dynamic_cast<Shader_LightShader*>(shader)) {
    target = wrapper->GetWrappedShader();
    element = wrapper->GetIndex();
    return;
  }
  target = shader;
  element = 0;
}

bool FindSlot(IParameter* input, IShader* target, int& slot) {
  const int length = input->GetLength();
  int empty = -1;
  for (int i = 0; i < length; ++i) {
    IShader* held = nullptr;
    if (!input->Get(held, i)) return false;
    if (held == target) {
      slot = i;
      return true;
    }
    // The search goes on past an empty position, as the target may come later: in [null, A], A
    // gets slot 1 and B slot 0.
    if (held == nullptr && empty < 0) empty = i;
  }
  if (empty >= 0) {
    slot = empty;
    return true;
  }
  input->SetLength(length + 1);
  slot = length;
  return true;
}

bool ConnectToSlot(IParameter* input, IParameter* indexer, IShader* shader, int entry) {
  IShader* target = nullptr;
  int element = 0;
  ResolveTarget(shader, target, element);
  int slot = 0;
  if (!FindSlot(input, target, slot)) return false;
  if (!input->Set(target, slot)) return false;
  return indexer->Set(Vector2i(slot, element), entry);
}

bool ShaderAt(const std::vector<IShader*>& shaders, int index, IShader*& out) {
  if (index < 0 || static_cast<size_t>(index) >= shaders.size()) {
    out = nullptr;
    return false;
  }
  out = shaders[static_cast<size_t>(index)];
  return true;
}

void StoreShader(std::vector<IShader*>& shaders, int index, IShader* shader) {
  // The index must not be negative, since the cast would make it huge. Index 3 on a one-entry list
  // grows it to four, with nulls in 1 and 2.
  if (static_cast<size_t>(index) >= shaders.size()) shaders.resize(static_cast<size_t>(index) + 1, nullptr);
  shaders[static_cast<size_t>(index)] = shader;
}

std::string ShaderText(IShader* shader) { return ElementToString(shader); }

}  // namespace Effects
}  // namespace Orvex
