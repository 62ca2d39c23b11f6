/*
 * Turns a content's curve text into a one-row float texture and fills the angle and curve inputs
 * of angular blends. SetCustomCurveParameter reads the text and calls Update, which compares
 * checksum and width with the last good upload, computes texels from the curves or the identity
 * ramp, and passes them to Upload. The texture object belongs to the session's ray-tracing
 * context, so both making it and giving it back go through the scene server. The angle setters
 * share AnglesOf and are independent of the texture.
 */
#include "Textures/TolvekCustomCurveTexture.h"

#include <algorithm>
#include <string>
#include <vector>

#include <ulvane/MpxContent.h>
#include <ulvane/MpxCurveGraph.h>

#include <Orvex/IQVTexImage2D.h>
#include <Orvex/IQuarvelContext.h>
#include <Orvex/Effects/IParameter.h>

#include "Base/ITolvekSceneServer.h"
#include "Base/TolvekPalvio.h"

using Orvex::IQVTexImage;
using Orvex::Effects::IParameter;

namespace {

constexpr int kCurveWidth = 512;
constexpr int kChannels = 4;
constexpr int kClampToEdge = 33071;
constexpr int kNearest = 9728;

// Null at either step, scene server or session, gives null, which the callers test for.
Orvex::IQuarvelContext* ContextOf(ITolvekSceneServer* sceneServer) {
  CTolvekPalvio* session = sceneServer != nullptr ? sceneServer->GetSession() : nullptr;
  return session != nullptr ? session->GetQuarvelContext() : nullptr;
}

void Print(ITolvekSceneServer* sceneServer, const char* text) {
  if (CTolvekPalvio* session = sceneServer != nullptr ? sceneServer->GetSession() : nullptr) session->Print(text);
}

void FillIdentityRamp(std::vector<float>& texels, int width) {
  for (int i = 0; i < width; ++i) {
    // Dividing by width, not width - 1, makes the ramp start at 0 and stop just short of 1: with
    // 512 texels the last one holds 511 / 512, about 0.998.
    const float x = static_cast<float>(i) / static_cast<float>(width);
    float* texel = &texels[static_cast<size_t>(i) * kChannels];
    texel[0] = texel[1] = texel[2] = x;
    texel[3] = 1.0f;
  }
}

// The texels of the curve text; false (texels untouched) when it has no
// curves.
bool FillCurves(std::vector<float>& texels, int width, const CQFTString& text) {
  if (text.IsEmpty()) return false;
  const CUlMpxCurveGraphEvaluator graph(std::wstring(static_cast<const wchar_t*>(text)));
  // A texel has four channels, so curves past the fourth are ignored. With two curves, channels 2
  // and 3 keep the 0 the caller filled in, alpha included.
  const int curves = std::min(graph.CurveCount(), kChannels);
  if (curves <= 0) return false;
  for (int i = 0; i < width; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(width);
    float* texel = &texels[static_cast<size_t>(i) * kChannels];
    // The evaluator may leave the range 0 to 1, for example 1.2, which is stored as 1.
    for (int c = 0; c < curves; ++c)
      texel[c] = std::clamp(static_cast<float>(graph.GetCurveY(c, static_cast<double>(x))), 0.0f, 1.0f);
  }
  return true;
}

// "A_Start" and "A_End" in radians, in float arithmetic.
void AnglesOf(const CUlMpxContent& content, float& start, float& end) {
  constexpr float kPi = 3.1415927f;
  // With "A_Start" 90 and "A_End" 30 this gives about 1.571 and 0.524. The two are not ordered
  // here; the setters do that with min and max.
  start = content.GetParameter(L"A_Start").AsFloat() * kPi / 180.0f;
  end = content.GetParameter(L"A_End").AsFloat() * kPi / 180.0f;
}

}  // namespace

CTolvekCustomCurveTexture::CTolvekCustomCurveTexture(ITolvekSceneServer* sceneServer) : m_pSceneServer(sceneServer) {}

CTolvekCustomCurveTexture::~CTolvekCustomCurveTexture() { Release(); }

bool CTolvekCustomCurveTexture::Update(const CQFTString& curveText, int width) {
  // The upper limit keeps the buffer at 8192 x 4 = 32768 floats or fewer. A refused width prints
  // nothing and leaves the present texture as it was.
  if (width <= 0 || width > kMaxWidth) return false;
  const uint32_t crc = curveText.DataCRC();
  // All three must hold to skip the work. The pointer test forces the first build even if the
  // text's checksum equals the initial 0, and the width test forces one after a failure, since 0
  // never equals a width accepted above.
  if (crc == m_uCurveCRC && width == m_iWidth && m_pTexture != nullptr) return true;
  std::vector<float> texels(static_cast<size_t>(width) * kChannels, 0.0f);
  if (!FillCurves(texels, width, curveText)) FillIdentityRamp(texels, width);
  if (!Upload(texels.data(), width)) {
    // The next update tries again, whatever its text.
    m_iWidth = 0;
    return false;
  }
  // Remembered only after a successful upload, so that a later call never mistakes the ramp left
  // by a failure for the finished curve.
  m_uCurveCRC = crc;
  m_iWidth = width;
  return true;
}

bool CTolvekCustomCurveTexture::Upload(float* texels, int width) {
  // The object is made once and refilled by later uploads, also after one that failed.
  if (m_pTexture == nullptr) {
    Orvex::IQuarvelContext* context = ContextOf(m_pSceneServer);
    m_pTexture = context != nullptr ? context->CreateTexImage2D() : nullptr;
    if (m_pTexture == nullptr) {
      Print(m_pSceneServer, "Custom curve: Error creating IQVTexImage2D object\n");
      return false;
    }
  }
  if (m_pTexture->SetImage(width, 1, IQVTexImage::kTF_RGBAFloat, kClampToEdge, kNearest, kNearest, texels, false))
    return true;
  Print(m_pSceneServer, "Custom curve: Error creating custom curve\n");
  // What a sampler reads then is the ramp, not a half-made curve.
  std::vector<float> ramp(static_cast<size_t>(width) * kChannels, 0.0f);
  FillIdentityRamp(ramp, width);
  // The result is not looked at, because the update has failed either way and the caller is told
  // so.
  m_pTexture->SetImage(width, 1, IQVTexImage::kTF_RGBAFloat, kClampToEdge, kNearest, kNearest, ramp.data(), false);
  return false;
}

void CTolvekCustomCurveTexture::Release() {
  if (m_pTexture == nullptr) return;
  // The object has to go back to the context that made it, so this must run while the scene
  // server's session still exists.
  if (Orvex::IQuarvelContext* context = ContextOf(m_pSceneServer)) context->DestroyTexImage2D(m_pTexture);
  m_pTexture = nullptr;
  m_uCurveCRC = 0;
  m_iWidth = 0;
}

bool SetCustomCurveParameter(const CUlMpxContent& content, ITolvekSceneServer* sceneServer, IParameter* parameter,
                             CTolvekCustomCurveTexture** curve) {
  if (parameter == nullptr || curve == nullptr) return false;
  const CUlMpxVariant xml = content.GetParameter(L"CurveXml");
  // A null value becomes empty text, which FillCurves turns down, so Update builds the ramp.
  const CQFTString text(xml.IsNull() ? L"" : xml.AsString().c_str());
  // The object stays in the caller's slot after this call; its remembered checksum spares the
  // rebuild next time.
  if (*curve == nullptr) *curve = new CTolvekCustomCurveTexture(sceneServer);
  if (!(*curve)->Update(text, kCurveWidth)) return false;
  return parameter->Set(Orvex::Effects::QVtexture((*curve)->GetTexture()->GetQVTexture()));
}

bool SetDoCustomCurveParameter(const CUlMpxContent& content, IParameter* parameter) {
  if (parameter == nullptr) return false;
  // "CustomCurve" alone is not enough: without curve text the shader is told 0, although its
  // sampler still gets the ramp.
  const bool on = content.GetParameter(L"CustomCurve").AsBool() && !content.GetParameter(L"CurveXml").IsNull();
  return parameter->Set(on ? 1 : 0);
}

bool SetStartAngleParameter(const CUlMpxContent& content, IParameter* parameter) {
  if (parameter == nullptr) return false;
  float start = 0.0f, end = 0.0f;
  AnglesOf(content, start, end);
  return parameter->Set(std::min(start, end));
}

bool SetEndAngleParameter(const CUlMpxContent& content, IParameter* parameter) {
  if (parameter == nullptr) return false;
  float start = 0.0f, end = 0.0f;
  AnglesOf(content, start, end);
  return parameter->Set(std::max(start, end));
}
