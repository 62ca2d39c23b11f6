#pragma once
// An instance that may cast no shadow, as a material asks it: the scene's
// mesh instances (Scene/TolvekMeshPrimitive.h) implement it, so that a
// material keeps an instance that casts none from occluding without knowing
// the scene's classes. Read on the thread that applies the scene's changes.

class ITolvekShadowCaster {
 public:
  virtual bool CastsShadows() const = 0;

 protected:
  ~ITolvekShadowCaster() = default;
};
