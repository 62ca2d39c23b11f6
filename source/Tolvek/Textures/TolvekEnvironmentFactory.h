#pragma once
// The environment factory: the wrapper class of an environment content type.

#include <ulvane/KvBasics.h>

class CTolvekEnvironmentWrapper;
class ITolvekSceneServer;

// A new wrapper for the type, not yet initialised, owned by the caller. The
// older renderer's environment types have wrappers of their own only while
// it is the current render engine; the host's basic environment and every
// type without a wrapper of its own get the basic environment. Null only
// when allocation fails.
CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer);
// The same with the render engine given rather than asked of the plug-in.
CTolvekEnvironmentWrapper* CreateEnvironmentWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer,
                                                    bool olderRendererCurrent);
