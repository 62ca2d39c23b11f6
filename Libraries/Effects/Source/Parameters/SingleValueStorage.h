#pragma once
// The storage of single values and of their per-primitive copies: one
// host-memory element of the declared type.

#include <Orvex/Effects/ParameterTypes.h>

namespace Orvex {
namespace Effects {

class IParameter;
class IStorage;

// The three sampler codes share the texture-handle storage of sampler2D;
// every other code stands for itself.
TypeSpecifier StorageTypeOfSingleValue(TypeSpecifier type);

// A new storage of the element type of the code, initialised with length
// and resizable; null for a code without element type and for a storage
// that got no value (nothing is left behind).
IStorage* CreateSingleValueStorage(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable);

// Copies elements 0 to length - 1 of the parameter, read with its typed Get
// of the code's element type, into the same elements of the storage. False
// for a code without element type.
bool CopyElements(TypeSpecifier type, IParameter* source, IStorage* destination, int length);

}  // namespace Effects
}  // namespace Orvex
