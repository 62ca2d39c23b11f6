/*
 * Creates the storage behind single values and fills it from a parameter, with WithValueType
 * turning the run-time type code into the C++ type that the typed Get and Set need.
 */
#include "Parameters/SingleValueStorage.h"

#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IStorage.h>
#include <Orvex/Effects/ParameterStorage.h>

#include "Parameters/ValueTypeSwitch.h"

namespace Orvex {
namespace Effects {

namespace {

template <class T>
bool CopyElementsOf(IParameter* source, IStorage* destination, int length) {
  // The copy stops at the first element that cannot be read; the elements before it have already
  // been written.
  for (int i = 0; i < length; ++i) {
    T element{};
    if (!source->Get(element, i)) return false;
    destination->Set(element, i);
  }
  return true;
}

}  // namespace

TypeSpecifier StorageTypeOfSingleValue(TypeSpecifier type) {
  return type == kType_Sampler3D || type == kType_SamplerCube ? kType_Sampler2D : type;
}

IStorage* CreateSingleValueStorage(IMgrEffects* manager, TypeSpecifier type, int length, bool resizable) {
  IStorage* storage = CreateParameterStorage(manager, type, length, resizable);
  if (storage != nullptr && storage->GetValue() == nullptr) {
    // The caller receives null and could not free the storage, so it is deleted here.
    delete storage;
    return nullptr;
  }
  return storage;
}

bool CopyElements(TypeSpecifier type, IParameter* source, IStorage* destination, int length) {
  return WithValueType(type, [&](auto tag) {
    return CopyElementsOf<typename decltype(tag)::Type>(source, destination, length);
  });
}

}  // namespace Effects
}  // namespace Orvex
