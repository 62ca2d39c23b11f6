/*
 * Defines one accessor per texture type, each keeping its parsed uuid in a function-local static.
 * The language runs that initialisation once even when threads race, and the returned reference
 * names the same object for the rest of the run, so callers may keep its address.
 */
#include "Textures/TolvekTextureTypes.h"

// Parsed on first use, so that no static object depends on the order in
// which translation units are initialised.
#define TOLVEK_TEXTURE_TYPE(function, text)                \
  const KV_UUID& function() {                              \
    static const KV_UUID id = KV_UuidFromString(text);     \
    return id;                                             \
  }

// The texts differ only in their last two digits, 01 to 08; another type needs a value not yet
// used.
TOLVEK_TEXTURE_TYPE(TolvekAnalyticBumpTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F01")
TOLVEK_TEXTURE_TYPE(TolvekNormalMapTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F02")
TOLVEK_TEXTURE_TYPE(TolvekVertexColorTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F03")
TOLVEK_TEXTURE_TYPE(TolvekFresnelBlendTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F04")
TOLVEK_TEXTURE_TYPE(TolvekAngularBlendTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F05")
TOLVEK_TEXTURE_TYPE(TolvekWorldAngularBlendTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F06")
TOLVEK_TEXTURE_TYPE(TolvekEvaluatedTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F07")
TOLVEK_TEXTURE_TYPE(TolvekHDRChildTextureType, "5B0E7A21-3C4D-4F6E-8A19-2D7C6B5E4F08")
