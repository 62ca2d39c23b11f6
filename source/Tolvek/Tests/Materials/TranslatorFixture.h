#pragma once
// The fixture of the material translator tests: the component fixture with
// secondary effects, reflections and refractions allowed by the document,
// and materials of the class made and created over a content.

#include <memory>

#include "ComponentFixture.h"
#include "Base/TolvekPelkDocumentData.h"

template <class Material>
class TranslatorTest : public ComponentTest {
 protected:
  void SetUp() override {
    ComponentTest::SetUp();
    using Row = CTolvekPelkDocumentData::Row;
    for (Row row : {Row::kSecondaryEffects, Row::kReflections, Row::kRefractions})
      Server().DocumentData().Value(row) = CUlMpxVariant(true);
  }
  std::unique_ptr<Material> Make(const CUlMpxContent& content) {
    auto material = std::make_unique<Material>(&Server(), nullptr);
    EXPECT_TRUE(material->Create(content));
    return material;
  }
};
