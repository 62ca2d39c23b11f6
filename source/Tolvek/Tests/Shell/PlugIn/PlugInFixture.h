#pragma once
// A plug-in object over a private copy of the plug-in's layout: small fake
// libraries under the SDK libraries' names in bin/ (the real ones are part
// of this program), the sample file and the effect libraries, and a library
// loader of its own. Host, ray-tracing stand-in, test settings, console and
// assert handler are put back after each test.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <quarvel/quarvel_test.h>
#include <ulvane/UlvaneApp.h>

#include <Orvex/IAssertHandler.h>
#include <Orvex/IMgrConsole.h>

#include "../../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekTestFlags.h"
#include "Shell/LibLoader.h"
#include "Shell/TolvekPalvioClient.h"
#include "Shell/TolvekPlugIn.h"

// The loader the plug-in objects of these tests ask for.
Orvex::ILibLoader*& TestLibLoader();

class PlugInTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string Folder() const { return layout.Path().string() + "/"; }
  void RemoveEffectLibrary(const std::string& relativePath);
  // Loads the plug-in object as the host does; the command line's text.
  bool Load();
  void Unload();
  std::wstring CommandLine() const { return UlvaneApp().CommandLineText(); }

  TempFolder layout;
  std::unique_ptr<Orvex::ILibLoader> loader;
  std::unique_ptr<CTolvekPlugIn> plugIn;
  Orvex::IAssertHandler* previousAssertHandler = nullptr;
  bool loaded = false;
};

// A raytraced view as the plug-in object sees it: records what it is told.
class FakeClient : public ITolvekPalvioClient {
 public:
  void OnRendererTaken() override { events.push_back("taken"); }
  void OnRendererGiven() override { events.push_back("given"); }
  void SetPaused(bool on) override { paused = on; }
  void SetLocked(bool on) override { locked = on; }
  bool IsPaused() const override { return paused; }
  bool IsLocked() const override { return locked; }

  std::vector<std::string> events;
  bool paused = false;
  bool locked = false;
};
