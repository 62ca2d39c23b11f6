/*
 * Builds a fresh tree of host contents for a composite texture, turning the composite's parameters
 * into settings of noise, waves, blend and perturbing contents. A recipe first makes its
 * sub-contents and sets their values, then hands them to BlendByNoise or PerturbedWaves, which
 * makes the top content, gives it the composite's mapping and attaches the parts by slot name. A
 * unique_ptr holds each part until a parent accepts it, and from then on the parent owns it. The
 * composite itself is only read.
 */
#include "Textures/TolvekMpxCompositeRecipes.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <ulvane/MpxContentFactories.h>
#include <ulvane/MpxTexture.h>

namespace {

using Values = std::initializer_list<std::pair<const wchar_t*, CUlMpxVariant>>;
using Content = std::unique_ptr<CUlMpxContent>;

// Takes ownership of what the factory returns, which may be null; callers test the result before
// they set values on it.
Content NewHostContent(const KV_UUID& type) { return Content(UlMpxContentFactories().NewContentFromType(type)); }

// The braces written in a call back this list only until that call ends, so the values are set at
// once and the list must not be stored.
void SetValues(CUlMpxContent& content, Values values) {
  for (const auto& [name, value] : values) content.SetParameter(name, value);
}

double Number(const CUlMpxContent& content, const wchar_t* name) { return content.GetParameter(name).AsDouble(); }

void SetRepeat(CUlMpxContent& content, double x, double y, double z) {
  if (CUlMpxTexture* texture = CUlMpxTexture::Cast(&content)) texture->SetRepeat(KV_3dVector(x, y, z));
}

// The composite's repeat, offset and rotation.
void CopyMapping(const CUlMpxContent& from, CUlMpxContent& to) {
  const CUlMpxTexture* source = CUlMpxTexture::Cast(&from);
  CUlMpxTexture* target = CUlMpxTexture::Cast(&to);
  if (source == nullptr || target == nullptr) return;
  target->SetRepeat(source->Repeat());
  target->SetOffset(source->Offset());
  target->SetRotation(source->Rotation());
}

// The composite's two colours with their switches, amounts and order.
void CopyColours(const CUlMpxContent& from, CUlMpxContent& to) {
  SetValues(to, {{L"color-one", from.GetParameter(L"color-one").AsColor()},
                 {L"texture-on-one", from.GetParameter(L"texture-on-one").AsBool()},
                 {L"texture-amount-one", Number(from, L"texture-amount-one")},
                 {L"color-two", from.GetParameter(L"color-two").AsColor()},
                 {L"texture-on-two", from.GetParameter(L"texture-on-two").AsBool()},
                 {L"texture-amount-two", Number(from, L"texture-amount-two")},
                 {L"swap-colors", from.GetParameter(L"swap-colors").AsBool()}});
}

// Copies of the composite's colour textures in the same child slots, the
// one shown first attached first.
void CopyColourChildren(const CUlMpxContent& from, CUlMpxContent& to) {
  // Swapping changes only the order of copying. Each copy keeps its own slot name, because
  // CopyColours passes on "swap-colors" as well and the content that holds the colours does the
  // swap; renaming the slots here would swap twice.
  const bool swapped = from.GetParameter(L"swap-colors").AsBool();
  const wchar_t* const order[] = {swapped ? L"color-two" : L"color-one", swapped ? L"color-one" : L"color-two"};
  for (const wchar_t* slot : order) {
    const CUlMpxContent* child = from.FindChild(slot);
    // The composite keeps its own child, so the new tree needs a copy that it can own.
    Content copy(child != nullptr ? child->MakeCopy() : nullptr);
    if (copy == nullptr) continue;
    copy->SetChildSlotName(slot);
    // AddChild gets the raw pointer, and the unique_ptr lets go only once the parent has accepted
    // it. A refused copy is freed at the end of this pass.
    if (to.AddChild(copy.get())) copy.release();
  }
}

// The child comes in by value, so one that the parent refuses is freed on return. A null child is
// skipped, which leaves its slot empty and the rest of the tree in place.
void Attach(CUlMpxContent& parent, Content child, const wchar_t* slot) {
  if (child == nullptr) return;
  child->SetChildSlotName(slot);
  if (parent.AddChild(child.get())) child.release();
}

// A blend of the composite's colours by a noise mask (granite, stucco).
Content BlendByNoise(const CUlMpxContent& composite, Content noise, Values blendValues) {
  Content blend = NewHostContent(uuidBlendTextureType);
  if (blend == nullptr) return nullptr;
  SetValues(*blend, blendValues);
  CopyColours(composite, *blend);
  CopyMapping(composite, *blend);
  CopyColourChildren(composite, *blend);
  Attach(*blend, std::move(noise), L"blend-texture");
  return blend;
}

// Waves of the composite's colours moved about by noise (marble, wood).
Content PerturbedWaves(const CUlMpxContent& composite, Content waves, Content noise, double amount) {
  Content perturbing = NewHostContent(uuidPerturbingTextureType);
  if (perturbing == nullptr) return nullptr;
  perturbing->SetParameter(L"amount", amount);
  CopyMapping(composite, *perturbing);
  Attach(*perturbing, std::move(waves), L"source");
  Attach(*perturbing, std::move(noise), L"perturb");
  return perturbing;
}

// No mapping is copied here, because PerturbedWaves puts the composite's mapping on the content
// above the waves. The repeat of the waves themselves is left to the recipe.
Content ColouredWaves(const CUlMpxContent& composite, Values values) {
  Content waves = NewHostContent(uuidWavesTextureType);
  if (waves == nullptr) return nullptr;
  SetValues(*waves, values);
  waves->SetParameter(L"wave-width-tex-on", false);
  CopyColours(composite, *waves);
  CopyColourChildren(composite, *waves);
  return waves;
}

// The full-range fractal noise that moves the waves of marble and wood.
Content PerturbingNoise(int octaves) {
  Content noise = NewHostContent(uuidNoiseTextureType);
  if (noise != nullptr)
    SetValues(*noise, {{L"noise-type", L"perlin"},
                       {L"octave-count", octaves},
                       {L"spectral-synthesis-type", L"fractalsum"},
                       {L"frequency-multiplier", 2.17},
                       {L"amplitude-multiplier", 0.5},
                       {L"clamp-min", -1.0},
                       {L"clamp-max", 1.0}});
  return noise;
}

}  // namespace

TolvekClampRange TolvekGraniteClampRange(double spotSize, double blending) {
  // Spot size 0.75 gives 0.5 x 0.5 = 0.25. The square makes the centre move slowly around spot
  // size 0.5 and faster towards 0 and 1.
  double centre = (2.0 * spotSize - 1.0) * (2.0 * spotSize - 1.0);
  // Squaring loses the sign, so it is put back for small spots: spot size 0.25 gives -0.25.
  if (spotSize < 0.5) centre = -centre;
  // Blending 0.4 gives a half width of 0.1, so a centre of 0.25 yields 0.15 to 0.35. Blending 0
  // still leaves 0.005 on each side, which keeps the two clamps apart.
  const double half = 0.5 * std::max(0.5 * blending, 0.01);
  TolvekClampRange range{std::clamp(centre - half, -0.9, 0.9), std::clamp(centre + half, -0.9, 0.9)};
  if (range.low >= range.high) {
    range.low = (range.low + range.high) / 2.0 - 0.01;
    range.high = (range.low + range.high) / 2.0 + 0.01;
  }
  return range;
}

std::unique_ptr<CUlMpxContent> TolvekGraniteRecipe(const CUlMpxContent& granite) {
  Content noise = NewHostContent(uuidNoiseTextureType);
  if (noise != nullptr) {
    const TolvekClampRange range = TolvekGraniteClampRange(Number(granite, L"spot-size"), Number(granite, L"blending"));
    SetValues(*noise, {{L"noise-type", L"perlin"},
                       {L"octave-count", 2},
                       {L"spectral-synthesis-type", L"fractalsum"},
                       {L"frequency-multiplier", 2.17},
                       {L"amplitude-multiplier", 0.4},
                       {L"clamp-min", range.low},
                       {L"clamp-max", range.high},
                       {L"scale-to-clamp", true},
                       {L"inverse", true}});
    // Repeat runs against size: size 2 gives 4 repeats along each axis, size 4 gives 2.
    const double repeat = 8.0 / Number(granite, L"size");
    SetRepeat(*noise, repeat, repeat, repeat);
  }
  return BlendByNoise(granite, std::move(noise), {{L"blend-factor", 0.5}, {L"texture-on", true}});
}

std::unique_ptr<CUlMpxContent> TolvekStuccoRecipe(const CUlMpxContent& stucco) {
  Content noise = NewHostContent(uuidNoiseTextureType);
  if (noise != nullptr) {
    // The threshold moves only the lower clamp, as a share of the fixed upper one: 0.5 gives a
    // range of 0.3 to 0.6. A thickness of 0.5 gives a frequency multiplier of 1.5.
    SetValues(*noise, {{L"noise-type", L"perlin"},
                       {L"octave-count", 2},
                       {L"frequency-multiplier", Number(stucco, L"thickness") + 1.0},
                       {L"amplitude-multiplier", 1.0},
                       {L"clamp-min", Number(stucco, L"threshold") * 0.6},
                       {L"clamp-max", 0.6},
                       {L"scale-to-clamp", true}});
    const double repeat = 8.0 / Number(stucco, L"size");
    SetRepeat(*noise, repeat, repeat, repeat);
  }
  return BlendByNoise(stucco, std::move(noise), {{L"texture-on", true}});
}

std::unique_ptr<CUlMpxContent> TolvekMarbleRecipe(const CUlMpxContent& marble) {
  // Noise and waves share this repeat, so the veins and their disturbance scale together: size 2
  // gives 2 for both.
  const double repeat = 4.0 / Number(marble, L"size");
  Content noise = PerturbingNoise(5);
  if (noise != nullptr) SetRepeat(*noise, repeat, repeat, repeat);
  // More blue means less contrast, the same for both contrast values: 0.25 gives 0.75.
  const double contrast = 1.0 - Number(marble, L"blue");
  Content waves = ColouredWaves(
      marble, {{L"wave-type", 0}, {L"wave-width", Number(marble, L"vein-width")}, {L"contrast1", contrast}, {L"contrast2", contrast}});
  if (waves != nullptr) SetRepeat(*waves, repeat, repeat, repeat);
  return PerturbedWaves(marble, std::move(waves), std::move(noise), Number(marble, L"noise") * 0.1);
}

std::unique_ptr<CUlMpxContent> TolvekWoodRecipe(const CUlMpxContent& wood) {
  Content noise = PerturbingNoise(2);
  // Only the z repeat follows "axial-noise", so the noise is stretched or squeezed along that one
  // axis. The waves get no repeat of their own here.
  if (noise != nullptr) SetRepeat(*noise, 1.0, 1.0, Number(wood, L"axial-noise"));
  // Each blur is inverted into its own contrast: a "blur-1" of 0.2 gives a "contrast1" of 0.8.
  Content waves = ColouredWaves(wood, {{L"wave-type", 1},
                                       {L"wave-width", Number(wood, L"grain-thickness")},
                                       {L"contrast1", 1.0 - Number(wood, L"blur-1")},
                                       {L"contrast2", 1.0 - Number(wood, L"blur-2")}});
  return PerturbedWaves(wood, std::move(waves), std::move(noise), Number(wood, L"radial-noise"));
}
