/*
 * Answers questions about render-kit contents and wraps textures in projection changers. Slot
 * questions work from a content's place in its tree: the bump test climbs to the outermost texture
 * and asks the material above it, while the bake slot follows from the material's type alone. A
 * changer is built around a copy, so the caller's texture is never moved into another tree.
 * Contents under construction stay in smart pointers until a parent or the caller takes them.
 */
#include "Base/TolvekRenderKitHelpers.h"

#include <memory>

#include <palvio/Palvio.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxObjectData.h>
#include <ulvane/MpxTexture.h>

#include "Utilities/QFTVariant.h"

namespace {

// The first table entry with the name decides, by comparing type ids; a name that is not in the
// table answers false.
bool HasPalvioType(const CUlMpxContent& content, const wchar_t* typeName) {
  for (const PalvioContentType& type : kPalvioContentTypes)
    if (std::wstring(type.name) == typeName) return content.TypeId() == KV_UuidFromString(type.id);
  return false;
}

// Moves `top` up through the textures above it; answers the first content
// above them that is no texture (null when there is none).
const CUlMpxContent* ClimbTextures(const CUlMpxContent*& top) {
  // `top` is the caller's pointer and moves with the climb. For texture B inside texture A inside
  // a material, it starts at B and ends at A, and the material is returned.
  const CUlMpxContent* parent = top->Parent();
  while (parent != nullptr && CUlMpxTexture::Cast(parent) != nullptr) {
    top = parent;
    parent = parent->Parent();
  }
  return parent;
}

}  // namespace

bool TolvekIsBumpTexture(const CUlMpxTexture& texture) {
  const CUlMpxContent* top = &texture;
  const CUlMpxContent* parent = ClimbTextures(top);
  // A copy without a parent (an inverted texture is translated from one,
  // its children with it) sits where the document's content of the same
  // instance sits.
  if (parent == nullptr && !KV_UuidIsNil(top->InstanceId()))
    if (const CUlMpxContent* original = UlMpxFindContentInstance(top->InstanceId()); original && original != top) {
      // The climb starts again from the document's content, since that one may have the parents
      // the copy lacks.
      top = original;
      parent = ClimbTextures(top);
    }
  const CUlMpxMaterial* material = CUlMpxMaterial::Cast(parent);
  if (material == nullptr) return false;
  // The slot of the outermost texture is compared, as that is the one sitting directly in the
  // material; an inner texture's slot only names its place in its parent texture.
  return CQFTString(top->ChildSlotName().c_str()).CompareNoCase(material->BumpTextureChildSlotName().c_str()) == 0;
}

CQFTString& TolvekBakeSlotName(CQFTString& out, int kind, const CUlMpxContent& material) {
  // Emptied first, so a type or kind without a branch below gives the empty text and not the
  // caller's old one. Kind 1 on glass, for example, stays empty.
  out.Empty();
  const bool colour = kind == 1, bump = kind == 2;
  if (HasPalvioType(material, L"palvio-porcelain")) {
    if (colour) out = L"color";
    if (bump) out = L"surface-bump";
  } else if (HasPalvioType(material, L"palvio-glass") || HasPalvioType(material, L"palvio-chrome")) {
    if (bump) out = L"surface-bump";
  } else if (HasPalvioType(material, L"palvio-pam")) {
    if (colour) out = L"ams-diffuse-color";
  }
  return out;
}

std::unique_ptr<CUlMpxTexture> TolvekMakeProjectionChanger(const CUlMpxTexture& texture, int inputProjection,
                                                           int outputProjection) {
  std::unique_ptr<CUlMpxContent> changer(UlMpxContentFactories().NewContentFromType(uuidProjectionChangerTextureType));
  if (!changer || CUlMpxTexture::Cast(changer.get()) == nullptr) return nullptr;
  std::unique_ptr<CUlMpxContent> copy(texture.MakeCopy());
  if (!copy) return nullptr;
  copy->SetChildSlotName(L"input-texture");
  // On failure both contents are still owned here and are freed on return.
  if (!changer->AddChild(copy.get())) return nullptr;
  copy.release();  // the changer owns it now
  changer->SetParameter(L"input-projection", CUlMpxVariant(inputProjection), 3);
  changer->SetParameter(L"output-projection", CUlMpxVariant(outputProjection), 3);
  return std::unique_ptr<CUlMpxTexture>(CUlMpxTexture::Cast(changer.release()));
}

CUlMpxTextureEvaluator* TolvekMakeProjectionChangerTexture(const CUlMpxTexture& texture, int inputProjection,
                                                           int outputProjection) {
  const std::unique_ptr<CUlMpxTexture> changer = TolvekMakeProjectionChanger(texture, inputProjection, outputProjection);
  return changer ? changer->NewTextureEvaluator() : nullptr;
}

void TolvekGetPixelSize(const CUlMpxContent& content, SIZE& size, int defaultHeight, int defaultWidth) {
  const CUlMpxVariant height = content.GetParameter(L"pixel-height");
  const CUlMpxVariant width = content.GetParameter(L"pixel-width");
  // Each side falls back by itself: with only "pixel-width" set, cx is that width and cy the
  // default. The height default comes first in the parameter list, the reverse of cx and cy.
  size.cy = height.IsNull() ? defaultHeight : height.AsInteger();
  size.cx = width.IsNull() ? defaultWidth : width.AsInteger();
}

const CUlMpxContent* TolvekRenderKitMaterialOf(const CUlvaneObject& object) {
  return CUlMpxMaterial::Cast(UlMpxFindContentInstance(CUlMpxObjectDataAccess(&object).ObjectMaterial()));
}

const CQFTVariant& NullVariant() {
  // Built once, on the first call. The lambda lets the variant be set to null before it becomes
  // const.
  static const CQFTVariant null = [] {
    CQFTVariant v;
    v.SetNull();
    return v;
  }();
  return null;
}
