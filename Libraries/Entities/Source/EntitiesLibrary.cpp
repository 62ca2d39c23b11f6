// OrvexEntities: the scene model. Its parts live in the neighbouring source
// files; this one only anchors the library.
namespace Orvex::Entities {
const char* GetEntitiesLibraryName() { return "OrvexEntities"; }
}  // namespace Orvex::Entities
