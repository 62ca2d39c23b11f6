#pragma once
// The material tests' fixture: the translation bench with a host basic
// material content and helpers to read a shader tree's values.

#include <memory>
#include <string>

#include <ulvane/MpxContent.h>

#include "ShaderTree.h"
#include "TestMaterial.h"
#include "TranslationFixture.h"

class MaterialTest : public TranslationTest {
 protected:
  void SetUp() override {
    TranslationTest::SetUp();
    m_content = std::make_unique<CUlMpxBasicMaterial>();
    m_content->SetInstanceName(L"test material");
  }
  // A material made and created over the basic content.
  std::unique_ptr<CTestMaterial> Created(const TestMaterialOptions& options = {}) {
    auto material = std::make_unique<CTestMaterial>(&Server(), options);
    EXPECT_TRUE(material->Create(*m_content));
    return material;
  }
  // Errors printed by the test that contain the text.
  int ErrorsWith(const std::string& text) const {
    int count = 0;
    for (const std::string& line : Errors()) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
  }
  CUlMpxContent& Content() { return *m_content; }

 private:
  std::unique_ptr<CUlMpxBasicMaterial> m_content;
};

// The int or float a tree entry reads as.
inline int IntAt(const ShaderTree& tree, const std::string& path) { return std::stoi(tree.at(path)); }
inline float FloatAt(const ShaderTree& tree, const std::string& path) { return std::stof(tree.at(path)); }
