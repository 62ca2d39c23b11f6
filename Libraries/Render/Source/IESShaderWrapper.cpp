/*
 * Feeds photometric light data to an emission shader as three float textures: vertical angles,
 * horizontal angles and intensities. Init chooses one of two modes: without a light shader manager
 * the emission shader takes the textures directly, with one an array element reads them through
 * three texture shaders that share a coordinate generator. SetData, which needs a successful Init,
 * then replaces the textures, uploads the tables and binds them. Shutdown gives everything back to
 * the managers it came from, so these must outlive the wrapper's use of them.
 */
#include <Orvex/Render/IESShaderWrapper.h>

#include <new>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IMgrLightShaders.h>
#include <Orvex/Effects/IShader.h>

namespace Orvex::Render {

namespace {

// The emission shader's texture inputs, one per table.
const char* const kTableInputs[] = {"m_sAnglesVert", "m_sAnglesHorz", "m_sIntensities"};
// Angles are looked up texel by texel, intensities between texels.
const int kTableFilters[] = {QV_NEAREST, QV_NEAREST, QV_LINEAR};

}  // namespace

IIESShaderWrapper* CreateNewIESShaderWrapper() { return new (std::nothrow) IESShaderWrapper(); }

IESShaderWrapper::~IESShaderWrapper() { Shutdown(); }

// Starts with Shutdown, so it can be called again to change managers. That also leaves
// _pMgrLightShaders null unless it is set below, and a null there is what marks the single shader
// mode for _Bind and Shutdown.
bool IESShaderWrapper::Init(Effects::IMgrEffects* effects, Effects::IMgrLightShaders* lightShaders) {
  Shutdown();
  if (effects == nullptr) return false;
  _pMgrEffects = effects;
  bool made = true;
  if (lightShaders == nullptr) {
    _pShader = effects->CreateShader("EmissionGoniophotometric");
  } else {
    _pMgrLightShaders = lightShaders;
    made = _InitArray();
  }
  // A half-made wrapper keeps nothing.
  if (_pShader == nullptr || !made) {
    Shutdown();
    return false;
  }
  return true;
}

// Returns at the first failure and leaves what it has made in the members, because Init answers
// false with a Shutdown that destroys it.
bool IESShaderWrapper::_InitArray() {
  _pShader = _pMgrLightShaders->CreateShader("EmissionGoniophotometricArray", nullptr);
  if (_pShader == nullptr) return false;
  for (Table& table : _aTables)
    if ((table.pShader = _pMgrEffects->CreateShader("TextureImageLod")) == nullptr) return false;
  for (int i = 0; i < kNumTables; ++i)
    if (!_pShader->SetParameter(nullptr, kTableInputs[i], _aTables[i].pShader)) return false;
  _pCoordGen = _pMgrEffects->CreateShader("CoordGenUVW");
  if (_pCoordGen == nullptr) return false;
  for (Table& table : _aTables)
    if (!table.pShader->SetParameter(nullptr, "m_rCoordGen", _pCoordGen)) return false;
  return true;
}

// The shader must go back to the manager that created it, and the textures are released through
// the effects manager's context, so both manager pointers are cleared last. Each pointer is nulled
// once released, which makes a repeated call do nothing.
void IESShaderWrapper::Shutdown() {
  if (_pShader != nullptr) {
    if (_pMgrLightShaders != nullptr)
      _pMgrLightShaders->DestroyShader(_pShader);
    else
      _pMgrEffects->DestroyShader(_pShader);
    _pShader = nullptr;
  }
  for (Table& table : _aTables) {
    if (table.pShader != nullptr) _pMgrEffects->DestroyShader(table.pShader);
    table.pShader = nullptr;
  }
  if (_pCoordGen != nullptr) _pMgrEffects->DestroyShader(_pCoordGen);
  _pCoordGen = nullptr;
  _ReleaseTextures();
  _pMgrLightShaders = nullptr;
  _pMgrEffects = nullptr;
}

// Touches the manager only for slots that hold a texture, so it is harmless after Shutdown has
// emptied them.
void IESShaderWrapper::_ReleaseTextures() {
  for (Table& table : _aTables) {
    if (table.pTexture != nullptr) _pMgrEffects->GetQuarvelContext()->DestroyTexImage2D(table.pTexture);
    table.pTexture = nullptr;
  }
}

// If one creation fails, the textures already made stay in their slots for the next
// _ReleaseTextures.
bool IESShaderWrapper::_CreateTextures() {
  IQuarvelContext* context = _pMgrEffects->GetQuarvelContext();
  if (context == nullptr) return false;
  for (Table& table : _aTables)
    if ((table.pTexture = context->CreateTexImage2D()) == nullptr) return false;
  return true;
}

// The old textures go first, whatever the new data is, so a failed call does not bring the
// previous light back. Null data is a valid request that switches the light off.
bool IESShaderWrapper::SetData(const IAssetDataIES* data) {
  if (_pMgrEffects != nullptr) _ReleaseTextures();
  if (_pShader == nullptr || _pMgrEffects == nullptr || !_CreateTextures()) return false;
  if (data == nullptr) {
    // The light switched off, over textures of one texel holding 0.
    float zero = 0.0f;
    bool ok = true;
    for (int i = 0; i < kNumTables && ok; ++i)
      ok = _aTables[i].pTexture->SetImage(1, 1, IQVTexImage::kTF_LuminanceFloat, QV_REPEAT, kTableFilters[i],
                                          kTableFilters[i], &zero, false);
    return ok && _Bind(false);
  }
  const int numVert = data->GetNumAnglesVert();
  const int numHorz = data->GetNumAnglesHorz();
  if (numVert < 1 || numHorz < 1) return false;
  // The chain stops at the first failure: nothing is bound unless all three tables were uploaded.
  const bool ok = _Upload(*data) && _Bind(true) &&
                  _pShader->SetParameter(nullptr, "m_iNumAnglesVert", numVert) &&
                  _pShader->SetParameter(nullptr, "m_iNumAnglesHorz", numHorz) &&
                  _pShader->SetParameter(nullptr, "m_iType", data->GetPhotometricType()) &&
                  _pShader->SetParameter(nullptr, "m_iSymmetryHorz", static_cast<int>(data->GetSymmetryHorz()));
  if (!ok) _ReleaseTextures();
  return ok;
}

// Intensities form one row per horizontal angle. With 19 vertical and 5 horizontal angles the
// textures are 19x1, 5x1 and 19x5, and the value for vertical v and horizontal h sits at index h *
// 19 + v.
bool IESShaderWrapper::_Upload(const IAssetDataIES& data) {
  const float* tables[] = {data.GetAnglesVert(), data.GetAnglesHorz(), data.GetIntensities()};
  const int widths[] = {data.GetNumAnglesVert(), data.GetNumAnglesHorz(), data.GetNumAnglesVert()};
  const int heights[] = {1, 1, data.GetNumAnglesHorz()};
  for (int i = 0; i < kNumTables; ++i) {
    // A table that announces values it does not hold is refused.
    if (tables[i] == nullptr) return false;
    // The texels are copied, so the table's values stay untouched.
    if (!_aTables[i].pTexture->SetImage(widths[i], heights[i], IQVTexImage::kTF_LuminanceFloat, QV_REPEAT,
                                        kTableFilters[i], kTableFilters[i], const_cast<float*>(tables[i]), false))
      return false;
  }
  return true;
}

// The switch is turned off before the textures are exchanged and on only after all three are
// bound, so the shader is not enabled over a partly bound set.
bool IESShaderWrapper::_Bind(bool enabled) {
  if (_pMgrLightShaders != nullptr) {
    // Array mode: the texture shaders hold the textures, the element the switch.
    if (!enabled && !_pShader->SetParameter(nullptr, "m_iEnabled", 0)) return false;
    for (Table& table : _aTables)
      if (!table.pShader->SetParameter(nullptr, "m_sBitmap", table.pTexture->GetQVTexture())) return false;
    return !enabled || _pShader->SetParameter(nullptr, "m_iEnabled", 1);
  }
  if (!enabled && !_pShader->SetParameter(nullptr, "m_bEnabled", false)) return false;
  for (int i = 0; i < kNumTables; ++i)
    if (!_pShader->SetParameter(nullptr, kTableInputs[i], _aTables[i].pTexture->GetQVTexture())) return false;
  return !enabled || _pShader->SetParameter(nullptr, "m_bEnabled", true);
}

}  // namespace Orvex::Render
