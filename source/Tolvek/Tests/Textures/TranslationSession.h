#pragma once
// The translation bench's SDK session: one real session per test process
// (the shell's CTolvekPalvio) over the plug-in's build layout, with its
// standard and plug-in effect libraries, made on first use and shut down
// when the process ends. Its console log goes to a private temporary folder.

#include <filesystem>
#include <string>
#include <vector>

class CTolvekPalvio;

// The bench's session, or null when it could not start (the fixture then
// fails the test).
CTolvekPalvio* TranslationSession();

// What a translator leaves behind: the effects manager's live shader
// instances (default shaders held by inputs included) and the ray-tracing
// context's live 2-D textures.
struct TranslationLiveCounts {
  int shaders = 0;
  int textures = 0;
  bool operator==(const TranslationLiveCounts& other) const {
    return shaders == other.shaders && textures == other.textures;
  }
  bool operator!=(const TranslationLiveCounts& other) const { return !(*this == other); }
};
TranslationLiveCounts CountLive(CTolvekPalvio& session);
std::string ToString(const TranslationLiveCounts& counts);

// A copy of the plug-in's layout in the folder whose effect library (a path
// under "resources/effects") names each of the classes differently, for a
// session in which those classes cannot be created. Such a session runs in
// a process of its own: the search folders of a process's first session
// win. False when the copy fails or a class is not in the library.
bool WriteLayoutWithoutClasses(const std::filesystem::path& folder, const std::string& library,
                               const std::vector<std::string>& classes);
