#pragma once
// The older renderer's stand-in plug-in ("palvio.20.v50.ulp"): its plug-in
// uuid (also the id of its render engine and of its render plug-in), the
// file name it is loaded from and the names of its C exports.
//
// Settings live in the document: document user strings "palvio/" + key,
// view settings "palvio/view/<viewport uuid>/" + key (else
// "palvio/view/" + key for every view) and object, light and light-dome
// settings in the object's user strings "palvio/" + key. Value texts are
// typed: "bool:1", "int:4", "float:0.5", "double:2", "string:current",
// "uuid:<8-4-4-4-12>", "color:r,g,b[,a]" (components 0..1), "length:3"
// (model units).

#define PALVIO_PLUGIN_ID L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E401"
#define PALVIO_MODULE_NAME "palvio.20.v50.ulp"

// Names of the three special block definitions the older renderer uses.
#define PALVIO_LIGHTDOME_BLOCK L"palvio$lightdome"
#define PALVIO_FINITE_PLANE_BLOCK L"palvio$prim$finite$plane"
#define PALVIO_INFINITE_PLANE_BLOCK L"palvio$prim$infinite$plane"

// Prefixes of the user strings that hold settings.
#define PALVIO_KEY_PREFIX L"palvio/"
#define PALVIO_VIEW_KEY_PREFIX L"palvio/view/"

class CUlMpxVariant;
class CUlvaneDoc;
class CUlvaneObject;
class CUlvaneLight;
class KV_Viewport;

typedef void (*PalvioDocumentChangeHandler)();
typedef void (*PalvioViewChangeHandler)(const KV_Viewport*);

// The exports. Each getter sets the value to null first and answers whether
// a readable setting was found.
extern "C" {
typedef bool (*UlPvGetDocumentParameterFn)(const wchar_t* key, CUlMpxVariant& value);
typedef bool (*UlPvGetObjectParameterFn)(const CUlvaneObject& object, const wchar_t* key, CUlMpxVariant& value);
typedef bool (*UlPvGetLightParameterFn)(const CUlvaneLight& light, const wchar_t* key, CUlMpxVariant& value);
typedef bool (*UlPvGetViewParameterFn)(const KV_Viewport& viewport, const wchar_t* key, CUlMpxVariant& value);
typedef void (*UlPvRegisterDocumentChangeHandlerFn)(PalvioDocumentChangeHandler handler);
typedef void (*UlPvRegisterViewChangeHandler2Fn)(PalvioViewChangeHandler handler);
// Adds the light-dome block definition and the two plane-primitive block
// definitions to a document (each once); answers the definition's index.
typedef int (*UlPvAddBlockFn)(CUlvaneDoc& doc);
}

// Content types ("palvio-..."), made by the render kit's factories while the
// module is loaded; their render engine is the plug-in uuid.
struct PalvioContentType {
  const wchar_t* id;
  const wchar_t* name;
  const wchar_t* kind;  // "material" or "environment"
};
inline constexpr PalvioContentType kPalvioContentTypes[] = {
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E501", L"palvio-advanced-blend", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E502", L"palvio-chrome", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E503", L"palvio-glass", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E504", L"palvio-porcelain", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E505", L"palvio-pam", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E506", L"palvio-brightness", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E507", L"palvio-angular-blend", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E508", L"palvio-world-angular-blend", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E509", L"palvio-fresnel-blend", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E50A", L"palvio-double-sided", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E50B", L"palvio-shellac", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E50C", L"palvio-shadow-matte", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E50D", L"palvio-utility", L"material"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E511", L"palvio-gi-environment", L"environment"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E512", L"palvio-physical-sky", L"environment"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E513", L"palvio-gradient-2", L"environment"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E514", L"palvio-gradient-3", L"environment"},
    {L"5B0C4E8A-21D7-4F63-9A3E-7C15D2B6E515", L"palvio-global-fog", L"environment"},
};
