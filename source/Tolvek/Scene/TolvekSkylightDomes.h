#pragma once
// The scene's sky light as light-dome data, from the document sun's sky
// light or from the older renderer's sky-light settings. Each fills a
// freshly constructed dome data under a fixed dome id of its own: a sky
// texture (the dome reads a copy that does not filter) at 512 pixels with
// the projection it comes in, or, without one, a constant colour.

#include <ulvane/KvBasics.h>

class CTolvekPelkDocumentData;
class CUlvaneDoc;
class CTolvekPelkLightDomeData;

// The dome ids of the two sky lights.
const KV_UUID& TolvekDocumentSunSkylightDomeId();
const KV_UUID& TolvekPelkSkylightDomeId();

// On with the document sun's sky light (off without a document); its
// custom sky-light environment, or the document's current environment,
// gives the texture or the background colour. The document is the scene's
// own, which need not be the active one.
void TolvekSkylightDomeFromDocumentSun(const CUlvaneDoc* document, CTolvekPelkLightDomeData& dome);
// On with the older renderer's sky light: its sky-light map, or the host
// document's current environment when it asks for it, or its colour.
void TolvekSkylightDomeFromPelkSettings(const CTolvekPelkDocumentData& document, const CUlvaneDoc* host,
                                        CTolvekPelkLightDomeData& dome);
