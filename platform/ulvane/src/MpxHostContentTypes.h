#pragma once
// The host's own content types, registered with the render kit's factories.

class CUlMpxContentFactories;

void UlMpxRegisterHostContentTypes(CUlMpxContentFactories& factories);
