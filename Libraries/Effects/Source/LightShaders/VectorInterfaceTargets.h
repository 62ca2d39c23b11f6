#pragma once
// What the vectorised interface wrappers share: resolving a shader to the
// target bound in the interface input and the element index, the slot of a
// target in an interface array, and the per-entry list of connected shaders.

#include <string>
#include <vector>

namespace Orvex {
namespace Effects {

class IParameter;
class IShader;

// An element wrapper resolves to its array shader and its index, any other
// shader to itself and 0.
void ResolveTarget(IShader* shader, IShader*& target, int& element);

// The first position of the interface array holding the target, else the
// first null position, else a new position at the end (the array grows).
// False when a read fails.
bool FindSlot(IParameter* input, IShader* target, int& slot);

// Binds the shader's target in its slot of the interface array and writes
// (slot, element) into the indexer's entry.
bool ConnectToSlot(IParameter* input, IParameter* indexer, IShader* shader, int entry);

// The list entry; null and false outside the list.
bool ShaderAt(const std::vector<IShader*>& shaders, int index, IShader*& out);
// Stores the entry, growing the list with null entries.
void StoreShader(std::vector<IShader*>& shaders, int index, IShader* shader);
// The shader written as a shader value writes itself.
std::string ShaderText(IShader* shader);

}  // namespace Effects
}  // namespace Orvex
