// OrvexRender: the progressive render engine. Its parts live in the
// neighbouring source files; this one only anchors the library.
namespace Orvex::Render {
const char* GetRenderLibraryName() { return "OrvexRender"; }
}  // namespace Orvex::Render
