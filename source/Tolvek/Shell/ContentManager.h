#pragma once
// The content manager shares materials, lights and bitmap textures between
// the objects of a scene. Reset forgets its scene server and world storage
// (the cached contents stay); the plug-in calls it at unload.

class ContentManager {
 public:
  static void Reset();
};
