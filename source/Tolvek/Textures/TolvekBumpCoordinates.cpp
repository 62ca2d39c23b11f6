/*
 * Connects a bump shader's coordinate inputs to the mesh's streams by name; the session form only
 * finds out whether there are ray differentials and passes that answer on.
 */
#include "Textures/TolvekBumpCoordinates.h"

#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"

void TolvekBindBumpCoordinates(Orvex::Effects::IShader* shader, bool differentials) {
  if (shader == nullptr || differentials) return;
  shader->SetCoord(nullptr, "m_vCoord", "Coord");
  shader->SetCoord(nullptr, "m_vTangent", "CoordTangent");
  shader->SetCoord(nullptr, "m_vBiTangent", "CoordBiTangent");
}

void TolvekBindBumpCoordinates(CTolvekPalvio* session, Orvex::Effects::IShader* shader) {
  // A null session ends like a null context: the flag is false and the streams get bound.
  Orvex::IQuarvelContext* context = session != nullptr ? session->GetQuarvelContext() : nullptr;
  TolvekBindBumpCoordinates(shader, context != nullptr && context->QueryStateFlag());
}
