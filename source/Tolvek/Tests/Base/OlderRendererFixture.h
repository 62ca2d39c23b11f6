#pragma once
// The base's plug-in object (BasePlugIn.h) and a new document, with the
// older renderer's stand-in loaded on request and the document's render
// engine picked by the test, over the host's part (OlderRendererHost.h).

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <palvio/PalvioTestControl.h>
#include <ulvane/MpxContent.h>
#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvanePlugIn.h>

#include "Base/TolvekPlugInInfo.h"
#include "BasePlugIn.h"
#include "OlderRendererHost.h"

// The value a snapshot's row takes when the older renderer gives none
// (null: the key has no default).
template <typename Row>
struct RowDefault {
  Row row;
  CUlMpxVariant expected;
};

// Every row of the table holds its default, of the same type.
template <typename Data, typename Row, size_t N>
void ExpectRowDefaults(const Data& data, const RowDefault<Row> (&defaults)[N]) {
  for (const RowDefault<Row>& c : defaults) {
    const std::wstring key = Data::Key(c.row);
    EXPECT_TRUE(data.Value(c.row) == c.expected) << std::string(key.begin(), key.end());
    EXPECT_EQ(data.Value(c.row).VariantType(), c.expected.VariantType()) << std::string(key.begin(), key.end());
  }
}

// The host's part over the base's plug-in object: the engine the test picks,
// settings stored through the stand-in, textures and the getter log.
class OlderRendererTest : public OlderRendererHostTest {
 protected:
  void UseEngine(const KV_UUID& engine) {
    UlvaneApp().SetDefaultRenderApp(engine);
    plugIn.ReadRenderEngine();
  }
  void SetDocumentValue(const wchar_t* key, const wchar_t* text) {
    auto set = PalvioTestExport<PalvioTestSetDocumentValueFn>("PalvioTestSetDocumentValue");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(*doc, key, text)) << "cannot store the setting";
  }
  void SetObjectValue(CUlvaneObject& object, const wchar_t* key, const wchar_t* text) {
    auto set = PalvioTestExport<PalvioTestSetObjectValueFn>("PalvioTestSetObjectValue");
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(object, key, text)) << "cannot store the setting";
  }
  // A checker texture of the document, the colour as its first colour.
  CUlMpxTexture* AddTexture(const CUlMpxColor& color) {
    std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromType(uuid2DCheckerTextureType));
    CUlMpxTexture* texture = CUlMpxTexture::Cast(content.get());
    if (!texture) return nullptr;
    texture->SetParameter(L"color-one", CUlMpxVariant(color));
    return CUlMpxTexture::Cast(doc->AttachContent(std::move(content)));
  }
  // The stand-in's value text of a uuid.
  static std::wstring UuidText(const KV_UUID& id) {
    const std::string text = KV_UuidToString(id);
    return L"uuid:" + std::wstring(text.begin(), text.end());
  }
  // Starts (or ends) the stand-in's log of getter calls.
  void LogGetterCalls(bool on) {
    auto log = PalvioTestExport<PalvioTestLogGetterCallsFn>("PalvioTestLogGetterCalls");
    ASSERT_NE(log, nullptr);
    log(on);
  }
  // The keys asked of the getter (0 document, 1 object, 2 light, 3 view)
  // since the log was started, in order.
  std::vector<std::wstring> LoggedKeys(int getter) {
    std::vector<std::wstring> keys;
    auto count = PalvioTestExport<PalvioTestGetterCallCountFn>("PalvioTestGetterCallCount");
    auto call = PalvioTestExport<PalvioTestGetterCallFn>("PalvioTestGetterCall");
    if (!count || !call) return keys;
    for (int i = 0, n = count(); i < n; ++i) {
      int kind = -1;
      std::wstring key;
      if (call(i, kind, key) && kind == getter) keys.push_back(key);
    }
    return keys;
  }

  BasePlugIn plugIn;
};
