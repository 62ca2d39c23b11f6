#pragma once
// Stands in for the bitmap translator, which the factory does not have yet:
// registered for the bitmap type by a test, it turns a bitmap content into
// a checker (through the adjustment wrapper, as bitmaps go) and keeps the
// last file name it was given. The failing form fails every update.

#include <string>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxTexture.h>

#include "BenchTexture.h"
#include "Textures/TolvekTextureFactory.h"

struct StandInBitmap : CTolvekBenchTexture {
  StandInBitmap(ITolvekSceneServer* server, void*)
      : CTolvekBenchTexture(server, uuidBasicTextureType, "TextureMpx2DChecker") {}
  bool CreateShader(const CUlMpxContent& content) override {
    LastFile() = content.GetParameter(L"filename").AsString();
    return CTolvekBenchTexture::CreateShader(content);
  }
  static CTolvekTexture* Make(ITolvekSceneServer* server, void* parent) { return new StandInBitmap(server, parent); }
  static std::wstring& LastFile() {
    static std::wstring file;
    return file;
  }
};

struct FailingBitmap : StandInBitmap {
  FailingBitmap(ITolvekSceneServer* server, void* parent) : StandInBitmap(server, parent) {
    FailOn("m_iRemapToTileSize");
  }
  static CTolvekTexture* Make(ITolvekSceneServer* server, void* parent) { return new FailingBitmap(server, parent); }
};

// Registers the maker for the bitmap type for the life of the object.
class BitmapTranslatorScope {
 public:
  explicit BitmapTranslatorScope(TolvekTextureMaker make) { TolvekRegisterTextureClass(uuidBasicTextureType, make); }
  ~BitmapTranslatorScope() { TolvekRegisterTextureClass(uuidBasicTextureType, nullptr); }
  BitmapTranslatorScope(const BitmapTranslatorScope&) = delete;
  BitmapTranslatorScope& operator=(const BitmapTranslatorScope&) = delete;
};
