#pragma once
// Type uuids of the texture contents that the plug-in translates but the
// render kit exports no identifier for (the plug-in's own texture types),
// and the evaluated texture's own type, which equals no content type.

#include <ulvane/KvBasics.h>

const KV_UUID& TolvekAnalyticBumpTextureType();
const KV_UUID& TolvekNormalMapTextureType();
const KV_UUID& TolvekVertexColorTextureType();
const KV_UUID& TolvekFresnelBlendTextureType();
const KV_UUID& TolvekAngularBlendTextureType();
const KV_UUID& TolvekWorldAngularBlendTextureType();
const KV_UUID& TolvekEvaluatedTextureType();
// Marks the inner image translator of an HDR or EXR texture.
const KV_UUID& TolvekHDRChildTextureType();
