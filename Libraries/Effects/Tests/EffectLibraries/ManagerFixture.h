#pragma once
// An effects manager on a stand-in context with or without ray differentials
// (the test parameter), the plug-in's search folders over a tree of effect
// libraries, and the ordered load of the render manager and the plug-in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <quarvel/quarvel.h>

#include <Orvex/IAsset.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrQuarvel.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Path.h>
#include <Orvex/Result.h>

#include <Orvex/Effects/IShader.h>
#include <Orvex/Effects/MgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>

#include "EffectLibraryFiles.h"

namespace Orvex {
namespace Effects {
namespace Testing {

class LibrariesFixture : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const int64_t without[] = {QV_CONTEXT_NO_DIFFERENTIALS, 1, 0};
    context = GetMgrQuarvel()->CreateContext(GetMgrConsole(), true, false, GetParam() ? nullptr : without);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(GetMgrQuarvel()->SetActiveContext(context));
    ASSERT_TRUE(manager.Init(GetMgrConsole(), context, nullptr));
    ASSERT_EQ(manager.GetImplementation()->HasDifferentialSupport(), GetParam());
  }
  void TearDown() override {
    manager.Shutdown();
    if (context != nullptr) GetMgrQuarvel()->DestroyContext(context);
  }
  // The plug-in's search folders over a tree of effect libraries.
  static void AddSearchFolders(const std::string& root) {
    for (const std::string& folder : kEffectFolders)
      ASSERT_TRUE(GetMgrAssets()->AddSearchPath(Path(root + "/" + folder), IAsset::kTypeText)) << folder;
  }
  // The tree's folders searched and all twenty libraries loaded in order.
  void LoadEveryLibrary() {
    AddSearchFolders(kEffectsDir);
    Result result;
    ASSERT_EQ(LoadInOrder(AllLibraries(), result), AllLibraries().size()) << result.ToString();
  }
  // Adds the libraries in order and stops at the first that fails, as the
  // render manager and the plug-in do; answers how many were added.
  size_t LoadInOrder(const std::vector<std::string>& names, Result& result) {
    for (size_t i = 0; i < names.size(); ++i)
      if (!manager.AddLibrary(names[i], &result)) return i;
    return names.size();
  }

  IQuarvelContext* context = nullptr;
  MgrEffects manager;
};

// All twenty libraries of the tree loaded in order, and shaders made by class
// name that are destroyed with the fixture.
class LoadedLibrariesFixture : public LibrariesFixture {
 protected:
  void SetUp() override {
    LibrariesFixture::SetUp();
    LoadEveryLibrary();
  }
  void TearDown() override {
    for (IShader* shader : made) manager.DestroyShader(shader);
    LibrariesFixture::TearDown();
  }
  IShader* Make(const std::string& name) {
    Result result;
    IShader* shader = manager.CreateShader(name, &result);
    EXPECT_NE(shader, nullptr) << name << ": " << result.ToString();
    if (shader != nullptr) made.push_back(shader);
    return shader;
  }

  std::vector<IShader*> made;
};

}  // namespace Testing
}  // namespace Effects
}  // namespace Orvex
