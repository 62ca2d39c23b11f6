#pragma once
// Diagnostic dump of compiled shader sources, one file per shader, into a
// folder chosen by the environment (nothing is written without it).

#include <string>

namespace Orvex {

// The shader's name with each character that is not allowed in file names
// replaced by '_', followed by the extension of the shader's API kind.
std::string ShaderDumpFileName(const std::string& shaderName, int shaderType);

// Writes the header naming the shader and the source (may be null) to the
// dump file. Answers false when no dump folder is configured or the file
// cannot be created.
bool WriteShaderDump(const char* folderVariable, const std::string& shaderName, int shaderType,
                     const char* source);

}  // namespace Orvex
