#pragma once
// The texture factory: the translator class of a render-kit texture type.

#include <ulvane/KvBasics.h>

class CTolvekTexture;
class ITolvekSceneServer;

// A new translator of the class for the content type, not yet created (the
// caller sets its flags and calls CreateShader) and owned by the caller.
// A type without a translator class of its own gets the fall-back
// translator, which evaluates the texture into an image; null only when
// allocation fails.
CTolvekTexture* CreateTextureWrapper(const KV_UUID& type, ITolvekSceneServer* sceneServer, void* parent);

// Extra translator classes by type, asked after the built-in rows and before
// the fall-back translator; a later registration of a type replaces an
// earlier one, and null removes it. For classes that live outside the
// factory.
using TolvekTextureMaker = CTolvekTexture* (*)(ITolvekSceneServer* sceneServer, void* parent);
void TolvekRegisterTextureClass(const KV_UUID& type, TolvekTextureMaker make);
