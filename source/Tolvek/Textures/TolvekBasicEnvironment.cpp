/*
 * Turns the environment settings into the shader behind a material's "m_rEnvironmentTexture"
 * input. VisitShaderParameter passes that input to CreateEnvironment, which picks a constant
 * colour, wallpaper, gradient or environment texture by the background style and lets one helper
 * build and connect it. A helper that cannot show its background may fall back to the colour by
 * itself; if it fails outright, CreateEnvironment tries the colour. m_iBackgroundKind records what
 * is really shown, and both GetBackgroundTexture and the clean-up of unused images depend on it.
 */
#include "Textures/TolvekBasicEnvironment.h"

#include <memory>

#include <ulvane/KvViewport.h>
#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/IQVTexImage2D.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekColorConversions.h"
#include "Base/TolvekPalvio.h"
#include "Base/TolvekRenderKitHelpers.h"
#include "Base/TolvekShaders.h"
#include "Base/TolvekVispundLink.h"
#include "Textures/TolvekEnvironmentSettings.h"
#include "Textures/TolvekTexture.h"

namespace {

// The colours that the background helpers pass to shaders all go through this conversion, so a
// fallback colour matches the same colour used in a gradient or wallpaper.
Orvex::Vector3f Linear(const CUlMpxColor& colour) {
  CUlMpxColor copy = colour;
  float out[3];
  TolvekColorToColor3f(true, copy, out);
  return Orvex::Vector3f(out[0], out[1], out[2]);
}

CUlMpxColor BackgroundColour(const CTolvekEnvironmentSettings& settings) {
  return CUlMpxColor(settings.m_renderSettings.m_background_color);
}

}  // namespace

// Compares names exactly, case included: "box" gives 3, but "Box" matches nothing and gives 0, the
// same value as "planar". A caller cannot tell an unknown name from planar.
int TolvekBackgroundProjection(const std::wstring& name) {
  static const struct {
    const wchar_t* name;
    int value;
  } kProjections[] = {{L"planar", 0},       {L"spherical", 1},
                      {L"emap", 2},         {L"box", 3},
                      {L"lightprobe", 5},   {L"cubemap", 6},
                      {L"vertical-cross-cubemap", 7}, {L"horizontal-cross-cubemap", 8},
                      {L"hemispherical", 9}, {L"automatic", 4}};
  for (const auto& projection : kProjections)
    if (name == projection.name) return projection.value;
  return 0;
}

CTolvekBasicEnvironment::CTolvekBasicEnvironment(ITolvekSceneServer* sceneServer)
    : CTolvekEnvironmentWrapper(sceneServer) {
  SetTypeId(uuidBasicEnvironmentType);
  OverrideTextures().Append(nullptr);  // kBackgroundSlot: "background"
  // The reference makes SetToShader fill the array entry itself. The colour is set only if that
  // worked, as there may be no shader to set it on otherwise.
  IShader*& fallback = m_pBackgrounds[kFallback];
  if (SetToShader(Session(), fallback, CQFTString(L"TextureConstantColor")))
    fallback->SetParameter(nullptr, "m_vColor", Orvex::Vector3f(1.0f, 0.0f, 0.0f));
}

CTolvekBasicEnvironment::~CTolvekBasicEnvironment() {
  m_wallpaperImage.Release();
  // The list holds the addresses of the members, so that each member's own pointer is handed to
  // the release call and not a copy of it.
  for (IShader** shader : {&m_pGradientTop, &m_pGradientBottom, &m_pGradientMiddle, &m_pEnvironmentCoordGen})
    TolvekReleaseShader(Session(), *shader);
  for (IShader*& shader : m_pBackgrounds) TolvekReleaseShader(Session(), shader);
}

// Handles the one slot added here and leaves other names to the base class, whose slots stay
// reachable.
int CTolvekBasicEnvironment::GetOverrideSlotIndex(const std::wstring& name) {
  if (name == L"background") return kBackgroundSlot;
  return CTolvekEnvironmentWrapper::GetOverrideSlotIndex(name);
}

// An environment texture has its shader in the override slot, not in m_pBackgrounds; the other
// kinds are found in the array under their own index.
CTolvekBasicEnvironment::IShader* CTolvekBasicEnvironment::GetBackgroundTexture() {
  if (m_iBackgroundKind == kEnvironmentTexture && OverrideTexture(kBackgroundSlot) != nullptr)
    return OverrideRootShader(kBackgroundSlot);
  return m_pBackgrounds[m_iBackgroundKind];
}

// Inputs common to surfaces are tried first, and their outcome comes back through result. Only a
// name that neither step knows is reported as an error; missing settings or a null parameter just
// give false.
bool CTolvekBasicEnvironment::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (CurrentSettings() == nullptr || parameter == nullptr) return false;
  bool result = false;
  if (VisitCommonSurfaceInput(name, parameter, result)) return result;
  if (name == "m_rEnvironmentTexture") return CreateEnvironment(*CurrentSettings(), parameter);
  PrintError("BasicEnvironment: Unknown shader parameter: " + name + "\n");
  return false;
}

bool CTolvekBasicEnvironment::CreateEnvironment(const CTolvekEnvironmentSettings& settings, IParameter* input) {
  // Made before any style is handled, because SetBackgroundGradient uses m_pEnvironmentCoordGen
  // without creating or checking it.
  if (!SetToShader(Session(), m_pEnvironmentCoordGen, CQFTString(L"CoordGenStdEnvironment"))) return false;
  Orvex::IMgrConsole* console = Session() != nullptr ? Session()->GetConsole() : nullptr;
  bool ok = false;
  switch (settings.m_renderSettings.m_background_style) {
    case 0:
      m_iBackgroundKind = kColour;
      ok = SetBackgroundColor(BackgroundColour(settings), input);
      break;
    case 1:
      // The kind has to be set before the helper runs. If the image cannot be read, the helper
      // ends in SetBackgroundColor, which changes the kind to kColour; setting it afterwards would
      // record a wallpaper that is not shown.
      m_iBackgroundKind = kWallpaper;
      ok = SetBackgroundWallpaper(settings, input);
      break;
    case 2:
      m_iBackgroundKind = kGradient;
      ok = SetBackgroundGradient(settings, input);
      break;
    case 3:
      m_iBackgroundKind = kEnvironmentTexture;
      ok = CreateHDREnvironment(settings, input);
      break;
    default:
      m_iBackgroundKind = kColour;
      if (console != nullptr)
        console->Info("%s", "CreateEnvironment: Unsupported background type found, defaulting to constant color\n");
      ok = SetBackgroundColor(BackgroundColour(settings), input);
      break;
  }
  // Reached only when a helper returns false. One that fell back to the colour with success
  // returns true, so no warning is printed for it.
  if (!ok) {
    if (console != nullptr)
      console->Warning("%s", "CreateEnvironment: Setting environment texture failed, defaulting to constant color env\n");
    if (!SetBackgroundColor(BackgroundColour(settings), input)) {
      PrintError("CreateEnvironment: Failed to set environment to constant color\n");
      return false;
    }
    m_iBackgroundKind = kColour;
  }
  // What the background shows no more is given back (its texture and the
  // image it read), as a background made afresh never reads it.
  if (m_iBackgroundKind != kEnvironmentTexture) DeleteOverrideTexture(kBackgroundSlot);
  if (m_iBackgroundKind != kWallpaper) m_wallpaperImage.Release();
  return true;
}

bool CTolvekBasicEnvironment::SetBackgroundColor(const CUlMpxColor& colour, IParameter* input) {
  IShader*& shader = m_pBackgrounds[kColour];
  if (!SetToShader(Session(), shader, CQFTString(L"TextureConstantColor"))) return false;
  shader->SetParameter(nullptr, "m_vColor", Linear(colour));
  // Set here as well as in CreateEnvironment, because the wallpaper and environment helpers also
  // call this method as their fallback.
  m_iBackgroundKind = kColour;
  return input->Set(shader);
}

bool CTolvekBasicEnvironment::SetBackgroundGradient(const CTolvekEnvironmentSettings& settings, IParameter* input) {
  IShader*& gradient = m_pBackgrounds[kGradient];
  const CQFTString colour(L"TextureConstantColor");
  if (!SetToShader(Session(), m_pGradientTop, colour) || !SetToShader(Session(), m_pGradientBottom, colour) ||
      !SetToShader(Session(), m_pGradientMiddle, colour) ||
      !SetToShader(Session(), gradient, CQFTString(L"TextureGradient")))
    return false;
  const Orvex::Vector3f top = Linear(BackgroundColour(settings));
  const Orvex::Vector3f bottom = Linear(CUlMpxColor(settings.m_renderSettings.m_background_bottom_color));
  // The middle is the average of the two converted colours: red (1, 0, 0) over blue (0, 0, 1)
  // gives (0.5, 0, 0.5).
  const Orvex::Vector3f middle(0.5f * top.x + 0.5f * bottom.x, 0.5f * top.y + 0.5f * bottom.y,
                               0.5f * top.z + 0.5f * bottom.z);
  m_pGradientTop->SetParameter(nullptr, "m_vColor", top);
  m_pGradientBottom->SetParameter(nullptr, "m_vColor", bottom);
  m_pGradientMiddle->SetParameter(nullptr, "m_vColor", middle);
  // The last argument is the place in the gradient's texture array, running from top through
  // middle to bottom.
  gradient->SetParameter(nullptr, "m_aTextures", m_pGradientTop, 0);
  gradient->SetParameter(nullptr, "m_aTextures", m_pGradientMiddle, 1);
  gradient->SetParameter(nullptr, "m_aTextures", m_pGradientBottom, 2);
  m_pEnvironmentCoordGen->SetParameter(nullptr, "m_iEnvProjType", 0);
  m_pEnvironmentCoordGen->SetParameter(nullptr, "m_fUOffset", 0.0f);
  gradient->SetParameter(nullptr, "m_rCoordGen", m_pEnvironmentCoordGen);
  return input->Set(gradient);
}

bool CTolvekBasicEnvironment::SetBackgroundWallpaper(const CTolvekEnvironmentSettings& settings, IParameter* input) {
  IShader*& wallpaper = m_pBackgrounds[kWallpaper];
  if (!SetToShader(Session(), wallpaper, CQFTString(L"TextureScreenWallpaper"))) return false;
  const KV_3dmView* view = SceneServer() != nullptr ? SceneServer()->GetView() : nullptr;
  bool read = false;
  // Stands in as the bitmap size until the texture's own size has been asked for.
  SIZE size{2048, 2048};
  if (view != nullptr) {
    // The texture lives only to the end of this block; what the wallpaper shader needs later is
    // kept in size and m_wallpaperImage.
    std::unique_ptr<CUlMpxTexture> texture(UlMpxNewBasicTexture(view->m_image_file_name.Array()));
    if (texture != nullptr) {
      // Has to come before Acquire, which takes its image from the texture as it is then set up.
      if (view->m_image_gray) texture->SetParameter(L"mpx-texture-adjust-grayscale", CUlMpxVariant(true));
      TolvekGetPixelSize(*texture, size, 2048, 2048);
      // For a hidden image Acquire is never called, so read stays false and the plain colour is
      // shown.
      read = !view->m_image_hidden && m_wallpaperImage.Acquire(*texture, false);
    }
  }
  // A missing view, a missing texture, a hidden image and a failed Acquire all end here. The image
  // held from an earlier call is released before the colour takes over.
  if (!read) {
    m_wallpaperImage.Release();
    return SetBackgroundColor(BackgroundColour(settings), input);
  }
  wallpaper->SetParameter(nullptr, "m_sBitmap", Orvex::Effects::QVtexture(m_wallpaperImage.Get()->GetQVTexture()));
  wallpaper->SetParameter(nullptr, "m_vBackgroundColor", Linear(BackgroundColour(settings)));
  wallpaper->SetParameter(nullptr, "m_iStretchToFit", settings.m_renderSettings.ScaleBackgroundToFit() ? 1 : 0);
  wallpaper->SetParameter(nullptr, "m_vBitmapDimension",
                          Orvex::Vector2f(static_cast<float>(size.cx), static_cast<float>(size.cy)));
  return input->Set(wallpaper);
}

// The texture and projection come by one of two ways, depending on whether the environment is of
// this class's own type. Without a texture, the environment's own background colour is used; the
// colour from the settings serves only when there is no environment at all.
bool CTolvekBasicEnvironment::CreateHDREnvironment(const CTolvekEnvironmentSettings& settings, IParameter* input) {
  const CUlMpxEnvironment* environment = settings.Environment();
  if (environment == nullptr) return SetBackgroundColor(BackgroundColour(settings), input);
  const CUlMpxTexture* texture = nullptr;
  int projection = 0;
  if (environment->TypeId() != TypeId()) {
    if (Session() != nullptr && Session()->GetConsole() != nullptr)
      Session()->GetConsole()->Info("%s",
                                    "BasicEnvironment::CreateHDREnvironment: Unsupported environment type, using a "
                                    "simulation\n");
    // An environment of another type is asked to describe itself in simple terms, and the
    // projection and colour are taken from that answer.
    CUlMpxEnvironment::Simulation simulation;
    environment->SimulateEnvironment(simulation);
    texture = environment->Texture();
    if (texture == nullptr) return SetBackgroundColor(simulation.backgroundColor, input);
    projection = simulation.backgroundProjection;
  } else {
    // For the matching type the texture is the child in the background slot, and the projection is
    // stored as a name that has to be turned into its number.
    texture = CUlMpxTexture::Cast(environment->FindChild(environment->BackgroundTextureChildSlotName().c_str()));
    if (texture == nullptr)
      return SetBackgroundColor(environment->GetParameter(L"background-color").AsColor(), input);
    projection =
        TolvekBackgroundProjection(environment->GetParameter(L"background-projection").AsSmartString(L"", L""));
  }
  SetReflectionProjection(projection);
  // Returning false here leaves the fallback to CreateEnvironment, which then shows the colour
  // from the settings and frees the slot.
  if (!SetOverrideTexture(kBackgroundSlot, *texture, projection)) return false;
  return input->Set(OverrideRootShader(kBackgroundSlot));
}
