#pragma once
// Block definitions that the older renderer uses for objects of its own,
// recognised by the definition's name (compared without regard to case):
// its light domes and its finite and infinite plane primitives.

class CUlvaneInstanceDefinition;
class CUlvaneObject;

enum class TolvekBlockKind {
  kNotABlock,      // no block instance
  kPlain,          // any other block instance (also one without definition)
  kLightDome,      // "palvio$lightdome"
  kFinitePlane,    // "palvio$prim$finite$plane"
  kInfinitePlane,  // "palvio$prim$infinite$plane"
};

TolvekBlockKind TolvekBlockKindOf(const CUlvaneInstanceDefinition* definition);
TolvekBlockKind TolvekBlockKindOf(const CUlvaneObject& object);
inline bool TolvekIsPlanePrimitive(TolvekBlockKind kind) {
  return kind == TolvekBlockKind::kFinitePlane || kind == TolvekBlockKind::kInfinitePlane;
}
