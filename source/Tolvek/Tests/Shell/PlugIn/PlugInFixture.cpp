/*
 * Builds a private plug-in layout and a plug-in object for each test, then restores the
 * process-wide state around them. SetUp resets the host and switches before it makes the loader
 * and the plug-in object; Load and Unload track whether TearDown still owes an unload.
 */
#include "PlugInFixture.h"

namespace fs = std::filesystem;

namespace {
const fs::path kLayout = TOLVEK_LAYOUT_DIR;

// The console log of every session of this process goes to one folder.
const TempFolder& LogFolder() {
  static TempFolder folder;
  return folder;
}

// Reads the slot at each call, so a test can swap the loader after SetUp, as UnloadsInItsOrder
// does.
Orvex::ILibLoader* AskTestLoader() { return TestLibLoader(); }
}  // namespace

Orvex::ILibLoader*& TestLibLoader() {
  static Orvex::ILibLoader* loader = nullptr;
  return loader;
}

void PlugInTest::SetUp() {
  setenv("VAXIL_LOG_DIR", LogFolder().Path().c_str(), 1);
  UlvaneApp().Reset();
  QuarvelTestReset();
  TolvekSetForceCpu(false);
  TolvekSetDifferentialsOff(false);
  TolvekSetAllowGUIConsole(false);
  // Kept before any load, since loading the plug-in makes another handler active.
  previousAssertHandler = Orvex::GetActiveAssertHandler();

  fs::create_directories(layout.Path() / "bin");
  for (const char* name : {"libOrvexCore.so", "libOrvexQuarvelWrapper.so", "libOrvexEffects.so", "libOrvexEntities.so",
                           "libOrvexRender.so"})
    fs::copy_file(TOLVEK_FAKE_LIBRARY, layout.Path() / "bin" / name);
  fs::create_directories(layout.Path() / "Resources");
  fs::create_symlink(kLayout / "Resources" / "Samples.dat", layout.Path() / "Resources" / "Samples.dat");
  // Copied rather than linked, because RemoveEffectLibrary deletes from this tree and must not
  // reach the shared layout.
  fs::copy(kLayout / "resources", layout.Path() / "resources", fs::copy_options::recursive);

  loader = std::make_unique<Orvex::LibLoader>(Folder() + "bin/");
  TestLibLoader() = loader.get();
  plugIn = std::make_unique<CTolvekPlugIn>();
  ASSERT_EQ(TolvekPlugIn(), plugIn.get());
  plugIn->SetPlugInFolder(Folder());
  plugIn->SetLibLoaderSource(&AskTestLoader);
}

void PlugInTest::TearDown() {
  // After a failed Load the flag is false, so OnUnloadPlugIn is not called.
  if (loaded) Unload();
  plugIn.reset();
  TestLibLoader() = nullptr;
  Orvex::GetMgrConsole()->SetAssertOnError(false);
  Orvex::SetActiveAssertHandler(previousAssertHandler);
  TolvekSetForceCpu(false);
  TolvekSetDifferentialsOff(false);
  TolvekSetAllowGUIConsole(false);
  QuarvelTestReset();
  UlvaneApp().Reset();
}

void PlugInTest::RemoveEffectLibrary(const std::string& relativePath) {
  ASSERT_TRUE(fs::remove(layout.Path() / "resources/effects" / relativePath)) << relativePath;
}

bool PlugInTest::Load() {
  loaded = plugIn->OnLoadPlugIn() != 0;
  return loaded;
}

void PlugInTest::Unload() {
  plugIn->OnUnloadPlugIn();
  loaded = false;
}
