#pragma once
// The value a material holds for one primitive instance in an input of its
// root shader (what the instance factory sets per instance: receiving
// shadows, the ray-class mask), read back for checks.

#include <gtest/gtest.h>

#include <Orvex/Effects/ILocalParameter.h>
#include <Orvex/Effects/IReferenceEffect.h>

#include "Materials/TolvekMaterialWrapper.h"

template <class T>
T InstanceValue(CTolvekMaterialWrapper& material, Orvex::Entities::IPrimitiveInstance* instance, const char* name) {
  T value{};
  Orvex::Effects::IReferenceEffect* reference = material.FindInstanceShader(instance);
  EXPECT_NE(reference, nullptr) << name;
  if (!reference) return value;
  Orvex::Effects::ILocalParameter* local = reference->AcquireParameterLocal(material.GetRootShader(), name);
  EXPECT_NE(local, nullptr) << name;
  if (local) {
    EXPECT_TRUE(local->Get(value)) << name;
  }
  return value;
}
