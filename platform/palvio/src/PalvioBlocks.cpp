// The older renderer's special block definitions: a light dome and the two
// plane primitives, recognised by their names. An empty definition is
// enough; an instance of it carries the settings in its user strings.

#include <memory>
#include <vector>

#include <palvio/Palvio.h>
#include <ulvane/UlvaneDoc.h>

namespace {
int AddBlock(CUlvaneDoc& doc, const wchar_t* name) {
  const int existing = doc.FindInstanceDefinition(name);
  if (existing >= 0) return existing;
  return doc.AddInstanceDefinition(name, std::vector<std::unique_ptr<CUlvaneObject>>());
}
}  // namespace

extern "C" {
int UlPvAddLightDomeBlock(CUlvaneDoc& doc) {
  return AddBlock(doc, PALVIO_LIGHTDOME_BLOCK);
}
int UlPvAddFinitePlaneBlock(CUlvaneDoc& doc) {
  return AddBlock(doc, PALVIO_FINITE_PLANE_BLOCK);
}
int UlPvAddInfinitePlaneBlock(CUlvaneDoc& doc) {
  return AddBlock(doc, PALVIO_INFINITE_PLANE_BLOCK);
}
}
