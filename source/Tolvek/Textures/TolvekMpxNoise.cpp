/*
 * Drives the noise texture through two shaders: the root shader with the general settings, and a
 * nested noise function shader that is plugged into it as a parameter. Visiting the root
 * parameters reaches "m_noiseFunction", where the class is picked from the content's noise type,
 * the nested shader is made or switched, its own parameters are visited to bind lookup tables, and
 * the result is set on the root. The nested shader belongs to this object, while the tables come
 * from the scene server.
 */
#include "Textures/TolvekMpxNoise.h"

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekNoiseTables.h"
#include "Utilities/QFTString.h"

namespace {

using Row = CTolvekMpx2ColorBase::ParameterRow;
const Row kRows[] = {
    {"m_iOctaveCount", Row::kInt, L"octave-count"},
    {"m_fFrequencyMult", Row::kFloat, L"frequency-multiplier"},
    {"m_fAmplitudeMult", Row::kFloat, L"amplitude-multiplier"},
    {"m_fClampMin", Row::kFloat, L"clamp-min"},
    {"m_fClampMax", Row::kFloat, L"clamp-max"},
    {"m_iScaleToClamp", Row::kBool, L"scale-to-clamp"},
    {"m_iInvert", Row::kBool, L"inverse"},
    {"m_fGain", Row::kFloat, L"gain"},
};

struct NoiseFunction {
  const wchar_t* type;
  const char* shaderClass;
};
// A noise type missing from this list falls back to Perlin with a warning in SetNoiseFunction, so
// a new function needs a row here, and its lookup tables need rows in kTables.
const NoiseFunction kNoiseFunctions[] = {
    {L"perlin", "NoiseFunctionPerlin"},
    {L"valuenoise", "NoiseFunctionValue"},
    {L"perlin_plus_value", "NoiseFunctionPerlinPlusValue"},
    {L"sparseconvolution", "NoiseFunctionSparseConvolution"},
    {L"latticeconvolution", "NoiseFunctionLatticeConvolution"},
    {L"aaltonen", "NoiseFunctionAaltonen"},
    {L"wardshermite", "NoiseFunctionWardsHermite"},
    {L"simplex", "NoiseFunctionSimplex"},
};

struct TableInput {
  const char* name;
  // A pointer to the getter rather than to a texture, so that a table is fetched only when the
  // current noise shader has a parameter of that name.
  Orvex::IQVTexImage2D* (CTolvekNoiseTables::*get)();
};
const TableInput kTables[] = {
    {"m_sPerlinPerm", &CTolvekNoiseTables::GetPerlinPerm},   {"m_sValuePerm", &CTolvekNoiseTables::GetValuePerm},
    {"m_sImpulseTab", &CTolvekNoiseTables::GetImpulseTab},   {"m_sCatrom2", &CTolvekNoiseTables::GetCatrom2},
    {"m_sVCNValueTab", &CTolvekNoiseTables::GetVCNValueTab}, {"m_sANPerm", &CTolvekNoiseTables::GetANPerm},
    {"m_sANsquaredRadius", &CTolvekNoiseTables::GetANSquaredRadius},
};

}  // namespace

CTolvekMpxNoise::CTolvekMpxNoise(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidNoiseTextureType);
}

CTolvekMpxNoise::~CTolvekMpxNoise() { TolvekReleaseShader(Session(), m_pNoiseFunctionShader); }

bool CTolvekMpxNoise::CreateShader(const CUlMpxContent& content) { return CreateRootShader("TextureMpxNoise", content); }

bool CTolvekMpxNoise::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  if (const std::optional<bool> result = VisitRowParameter(name, parameter, kRows)) return *result;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_iSynthesisType") {
    // Only "turbulence" gives 1; other text, such as "fractalsum", gives 0.
    const CQFTString synthesis(content.GetParameter(L"spectral-synthesis-type").AsString().c_str());
    return parameter->Set(synthesis == L"turbulence" ? 1 : 0);
  }
  if (name == "m_noiseFunction") return SetNoiseFunction(content, parameter);
  return UnknownParameter(name);
}

// Returns null for an unknown type and leaves the fallback and the warning to the caller.
const char* CTolvekMpxNoise::NoiseFunctionClass(const std::wstring& noiseType) {
  const CQFTString type(noiseType.c_str());
  for (const NoiseFunction& function : kNoiseFunctions)
    if (type == function.type) return function.shaderClass;
  return nullptr;
}

bool CTolvekMpxNoise::SetNoiseFunction(const CUlMpxContent& content, IParameter* parameter) {
  const std::wstring type = content.GetParameter(L"noise-type").AsString();
  const char* shaderClass = NoiseFunctionClass(type);
  if (shaderClass == nullptr) {
    shaderClass = "NoiseFunctionPerlin";
    if (Session() != nullptr && Session()->GetConsole() != nullptr) {
      // The type text comes from the content, so the line is passed as an argument to "%s"; a
      // percent sign in it would otherwise be read as a format.
      const CQFTString line = CQFTString(L"MPX Procedural noise: Unknown noise function ") + type.c_str() + L"\n";
      Session()->GetConsole()->Warning("%s", line.AsMBCSString());
    }
  }
  // The order matters from here on: the nested shader has to exist before its parameters can be
  // visited, and it is set on the root only after its tables are bound. A failure in either step
  // returns false without setting it.
  if (!SetToShader(Session(), m_pNoiseFunctionShader, CQFTString(shaderClass))) return false;
  IShader::VisitorParameter visitor(this, &CTolvekMpxNoise::VisitNoiseFunctionParameter);
  if (!m_pNoiseFunctionShader->VisitParameters(visitor)) return false;
  return parameter->Set(m_pNoiseFunctionShader);
}

bool CTolvekMpxNoise::VisitNoiseFunctionParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  // Accepted without a value, so that it does not end up as an unknown parameter below.
  if (name == "m_t") return true;
  for (const TableInput& table : kTables) {
    if (name != table.name) continue;
    // Without a scene server or its tables the texture stays null, and the visit of this parameter
    // returns false instead of binding an empty texture.
    CTolvekNoiseTables* tables = SceneServer() != nullptr ? SceneServer()->GetNoiseTables() : nullptr;
    Orvex::IQVTexImage2D* texture = tables != nullptr ? (tables->*table.get)() : nullptr;
    return texture != nullptr && parameter->Set(Orvex::Effects::QVtexture(texture->GetQVTexture()));
  }
  return UnknownParameter(name);
}
