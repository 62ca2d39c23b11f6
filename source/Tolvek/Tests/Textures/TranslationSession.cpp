/*
 * Keeps one SDK session for the whole test program, started on first request and shut down by the
 * test framework at the end. It also counts the session's live shaders and textures, which the
 * fixture compares around each test, and writes altered copies of the resource layout.
 */
#include "TranslationSession.h"

#include <stdlib.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <Orvex/QuarvelContextImp.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/MgrEffectsImpl.h>

#include "../../../../Libraries/Core/Tests/Threading/TempFolder.h"
#include "Base/TolvekPalvio.h"

namespace {

class Bench : public ::testing::Environment {
 public:
  // Built once; kept until the process ends so every test shares it.
  CTolvekPalvio* Session() {
    // Tests the pointer, not m_ready, so a failed Init is not tried again: each later call answers
    // null at once.
    if (!m_session) {
      setenv("VAXIL_LOG_DIR", m_logs.Path().c_str(), 1);
      m_session = std::make_unique<CTolvekPalvio>(std::string(TOLVEK_LAYOUT_DIR) + "/");
      m_ready = m_session->Init();
    }
    return m_ready ? m_session.get() : nullptr;
  }
  void TearDown() override {
    if (m_session) m_session->Shutdown();
  }

 private:
  // Declared before the session and so destroyed after it: the folder outlasts whatever the
  // session still does in its destructor.
  TempFolder m_logs;
  std::unique_ptr<CTolvekPalvio> m_session;
  bool m_ready = false;
};

Bench* TheBench() {
  // The static registers the environment once. The framework takes ownership and deletes it, so
  // nothing here may.
  static Bench* bench = static_cast<Bench*>(::testing::AddGlobalTestEnvironment(new Bench));
  return bench;
}

}  // namespace

CTolvekPalvio* TranslationSession() { return TheBench()->Session(); }

TranslationLiveCounts CountLive(CTolvekPalvio& session) {
  TranslationLiveCounts counts;
  counts.shaders = session.GetMgrEffects()->GetImplementation()->GetCountShaders();
  if (auto* context = dynamic_cast<Orvex::QuarvelContextImp*>(session.GetQuarvelContext()))
    counts.textures = context->GetLiveCount(Orvex::QuarvelContextImp::kTexImages2D);
  return counts;
}

std::string ToString(const TranslationLiveCounts& counts) {
  return std::to_string(counts.shaders) + " shaders, " + std::to_string(counts.textures) + " textures";
}

bool WriteLayoutWithoutClasses(const std::filesystem::path& folder, const std::string& library,
                               const std::vector<std::string>& classes) {
  namespace fs = std::filesystem;
  const fs::path layout = TOLVEK_LAYOUT_DIR;
  std::error_code error;
  fs::create_directories(folder / "Resources", error);
  // The sample file is linked rather than copied; the resources below are copied because one of
  // them is rewritten.
  fs::create_symlink(layout / "Resources" / "Samples.dat", folder / "Resources" / "Samples.dat", error);
  fs::copy(layout / "resources", folder / "resources", fs::copy_options::recursive, error);
  if (error) return false;
  const fs::path file = folder / "resources" / "effects" / library;
  std::stringstream text;
  text << std::ifstream(file).rdbuf();
  std::string source = text.str();
  for (const std::string& name : classes) {
    // The trailing space keeps a longer name from matching: "class Foo " is not found in "class
    // FooBar ". Only the first occurrence is renamed, to "class FooRenamed ".
    const std::string declaration = "class " + name + " ";
    const size_t at = source.find(declaration);
    if (at == std::string::npos) return false;
    source.replace(at, declaration.size(), "class " + name + "Renamed ");
  }
  // Reached only when all names were found, so a missing class leaves the copied library
  // unchanged.
  std::ofstream(file, std::ios::trunc) << source;
  return true;
}
