// The host's render-kit content blocks of a document ("content ... end-content",
// "current KIND UUID"), the input being the document's text after its first
// line. Every content read is copied (the copy renders alike), every texture
// in it evaluated at a few points, every text parameter read as a curve graph,
// and the document written and read back to contents that render alike.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxCurveGraph.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneDocumentFile.h>

namespace {

void CheckContent(CUlMpxContent& content) {
  const std::unique_ptr<CUlMpxContent> copy(content.MakeCopy());
  if (!copy || copy->RenderCRC() != content.RenderCRC()) abort();
  for (const std::wstring& name : content.ParameterNames()) {
    const CUlMpxVariant value = content.GetParameter(name.c_str());
    if (value.VariantType() != CUlMpxVariant::Type::String) continue;
    const CUlMpxCurveGraphEvaluator graph(value.AsString());
    for (int curve = -1; curve <= graph.CurveCount(); ++curve)
      for (const double x : {-1e300, -0.5, 0.0, 0.5, 1.0, 1e300}) static_cast<void>(graph.GetCurveY(curve, x));
  }
  if (CUlMpxTexture* texture = CUlMpxTexture::Cast(&content)) {
    // Image files are the image readers' own harness: none is opened here.
    if (texture->HasParameter(L"filename")) texture->SetParameter(L"filename", CUlMpxVariant(L""));
    const std::unique_ptr<CUlMpxTextureEvaluator> evaluator(texture->NewTextureEvaluator());
    if (evaluator) {
      int width = 0, height = 0;
      evaluator->GetSize(width, height);
      if (width < 1 || width > 4096 || height < 1 || height > 4096) abort();
      const KV_3dVector none(0, 0, 0), step(0.01, 0, 0);
      const KV_3dPoint points[] = {{0, 0, 0}, {0.25, 0.75, 0.5}, {-3.5, 1e9, 2}, {1e300, -1e300, 0}};
      for (const KV_3dPoint& uvw : points) {
        CUlMpxColor color;
        evaluator->GetColor(uvw, none, step, color);
      }
    }
  }
  for (int i = 0; i < content.ChildCount(); ++i) CheckContent(*content.Child(i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = "ulvane-document 1\n" + std::string(reinterpret_cast<const char*>(data), size);
  std::string error;
  CUlvaneDoc doc;
  UlvaneDocumentViews views;
  if (!UlvaneReadDocumentText(text, doc, views, error)) return 0;
  std::vector<uint32_t> crcs;
  for (const auto& content : doc.Contents()) crcs.push_back(content->RenderCRC());

  const std::string written = UlvaneWriteDocumentText(doc, views);
  CUlvaneDoc again;
  UlvaneDocumentViews againViews;
  if (!UlvaneReadDocumentText(written, again, againViews, error) || again.Contents().size() != crcs.size()) abort();
  for (size_t i = 0; i < crcs.size(); ++i)
    if (again.Contents()[i]->RenderCRC() != crcs[i]) abort();

  for (const auto& content : doc.Contents()) CheckContent(*content);
  return 0;
}
