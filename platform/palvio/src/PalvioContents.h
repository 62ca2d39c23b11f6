#pragma once
// The older renderer's content types: their parameters with defaults and
// the classic material each material type simulates.

class CUlMpxContentFactories;
class CUlMpxPlugIn;

namespace palvio {
void RegisterContentTypes(CUlMpxContentFactories& factories, const CUlMpxPlugIn* owner);
}  // namespace palvio
