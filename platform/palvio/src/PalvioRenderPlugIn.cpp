/*
 * Identifies the render plug-in by the module's own uuid, answers true for just three features,
 * and passes itself as owner when its content types are registered.
 */
#include "PalvioRenderPlugIn.h"

#include <palvio/Palvio.h>

#include "PalvioContents.h"

namespace palvio {
KV_UUID CPalvioRenderPlugIn::PlugInId() const { return KV_UuidFromString(PALVIO_PLUGIN_ID); }

bool CPalvioRenderPlugIn::SupportsFeature(const KV_UUID& feature) const {
  return feature == uuidFeatureSun || feature == uuidFeatureGroundPlane || feature == uuidFeatureSkyLight;
}

void CPalvioRenderPlugIn::RegisterContent(CUlMpxContentFactories& factories) { RegisterContentTypes(factories, this); }
}  // namespace palvio
