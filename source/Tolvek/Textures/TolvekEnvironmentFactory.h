#pragma once
// The environment factory: the wrapper class of an environment content type.

#include <ulvane/KvBasics.h>

class CTolvekEnvironmentWrapper;
class ITolvekSceneServer;

// A new wrapper for the type, not yet initialised, owned by the caller. The
// host's basic environment and every type without a wrapper of its own get
// the basic environment; null only when allocation fails.
CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer);
