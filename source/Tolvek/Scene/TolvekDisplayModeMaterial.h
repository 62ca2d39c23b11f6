#pragma once
// The material a display mode puts on an object in place of (or beside) the
// object's own: per side (front and back faces) either the object's
// material or a basic material made from the side's display material and
// colour. When back faces are set apart and the two sides differ, both go
// into the plug-in's display material as its "front" and "back" children.

class CDisplayPipelineAttributes;
class CUlMpxContent;
class CUlvaneObject;

// A new render-kit material content (the caller deletes it), or null when
// the object keeps its own material: without attributes, or when every side
// that shows uses the object's material. `content` is the object's own
// render-kit material, or null.
CUlMpxContent* TolvekMakeDisplayModeMaterial(const CDisplayPipelineAttributes* attributes, const CUlvaneObject& object,
                                             const CUlMpxContent* content);
