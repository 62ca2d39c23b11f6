/*
 * Turns the content's dot settings into a tree of shaders for the "m_tree" input. SetTree runs the
 * whole path: InitializeDotTree places and varies the dots in a CTolvekDotTree, BuildNodeShader
 * walks that tree recursively and creates a shader per node and end point, and the result is bound
 * as the root of one long-lived tree shader. While a shader is being filled, m_pCurrentNode or
 * m_pCurrentDot tells the visitor callbacks which element to read. New shaders are collected in a
 * local ShaderSet and replace m_current only once the build has succeeded.
 */
#include "Textures/TolvekMpxAdvancedDot.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <ulvane/MpxTexture.h>

#include <Orvex/IMgrConsole.h>
#include <Orvex/Vector.h>
#include <Orvex/Effects/IMgrEffects.h>
#include <Orvex/Effects/IParameter.h>
#include <Orvex/Effects/IShader.h>

#include "Base/TolvekPalvio.h"
#include "Base/TolvekShaders.h"
#include "Textures/TolvekSamplePatternCache.h"
#include "Utilities/QFTMersenneTwister.h"
#include "Utilities/QFTSamplePattern.h"

using Orvex::Vector2f;

namespace {

using Row = CTolvekMpx2ColorBase::ParameterRow;
// Inputs that copy a content parameter unchanged; VisitRowParameter handles them, so a further
// plain input needs only a row here.
const Row kRows[] = {
    {"m_iCompositionType", Row::kInt, L"composition"},
    {"m_iFallOffType", Row::kInt, L"fall-off-type"},
    {"m_iRings", Row::kBool, L"rings"},
};

constexpr int kStratifiedSampler = 1;

// A value between lo and hi from the next draw read as a signed number:
// f = draw x 2^-31 in single precision, t = (f + 1) / 2.
double Vary(CQFTMersenneTwister& generator, double lo, double hi) {
  // The signed reading spans both halves of the range: a draw of 0x80000000 gives f = -1 and so
  // lo, 0 gives the midpoint, and 0x7FFFFFFF rounds up to f = 1 in single precision, so hi itself
  // can be reached.
  const float f = static_cast<float>(static_cast<int32_t>(generator.NextUInt32())) * 0x1.0p-31f;
  const double t = (static_cast<double>(f) + 1.0) / 2.0;
  return lo + (hi - lo) * t;
}

// A base value widened by a variation: half of it below, all of it above.
struct Range {
  // The range is lopsided: base 2.0 with variation 0.5 runs from 1.5 to 3.0. A variation of 0
  // collapses it to the base.
  double lo, hi;
  static Range Widened(double base, double vary) { return {base * (1.0 - vary / 2.0), base * (1.0 + vary)}; }
};

double Double(const CUlMpxContent& content, const wchar_t* name) { return content.GetParameter(name).AsDouble(); }
int Int(const CUlMpxContent& content, const wchar_t* name) { return content.GetParameter(name).AsInteger(); }

}  // namespace

CTolvekMpxAdvancedDot::CTolvekMpxAdvancedDot(ITolvekSceneServer* sceneServer, void* parent)
    : CTolvekMpx2ColorBase(sceneServer, parent) {
  SetTypeId(uuidAdvancedDotTextureType);
}

CTolvekMpxAdvancedDot::~CTolvekMpxAdvancedDot() {
  Release(m_current);
  TolvekReleaseShader(Session(), m_pTreeShader);
}

bool CTolvekMpxAdvancedDot::CreateShader(const CUlMpxContent& content) {
  return CreateRootShader("TextureMPXAdvancedDot", content);
}

bool CTolvekMpxAdvancedDot::VisitShaderParameter(const std::string& name, IParameter* parameter) {
  if (!CanVisit(parameter)) return false;
  // An empty optional means the name is not in the table and the search goes on; a held false is a
  // real failure and is returned as such.
  if (const std::optional<bool> result = VisitRowParameter(name, parameter, kRows)) return *result;
  const CUlMpxContent& content = *CurrentContent();
  if (name == "m_tree") return SetTree(content, parameter);
  if (name == "m_iSampleAreaSize") {
    // Only the area is wanted, so the other two sizes are passed as 1. Going through Bound gives
    // the shader the same limited area that InitializeDotTree divides the radii by; the two must
    // agree.
    const TolvekDotPatternSize size = TolvekDotPatternSize::Bound(Int(content, L"sample-area-size"), 1, 1);
    return parameter->Set(size.sampleAreaSize);
  }
  return UnknownParameter(name);
}

void CTolvekMpxAdvancedDot::Warn(const char* line) const {
  // Without a session or a console the warning is dropped silently. The text goes through "%s", so
  // a percent sign in it is not read as a format.
  if (Session() != nullptr && Session()->GetConsole() != nullptr) Session()->GetConsole()->Warning("%s", line);
}

// Picks the pattern, works out the value ranges once, then draws each dot's values from them. The
// draws are seeded from the grid size and the dot index alone, so equal settings give equal dots.
// A false return comes before any dot is added.
bool CTolvekMpxAdvancedDot::InitializeDotTree(const CUlMpxContent& content, CTolvekDotTree& tree) {
  const TolvekDotPatternSize size = TolvekDotPatternSize::Bound(
      Int(content, L"sample-area-size"), Int(content, L"stratified-grid-size"),
      Int(content, L"best-candidate-number-of-dots"));
  const double a = size.sampleAreaSize;
  const double probability = Double(content, L"stratified-dot-probability");
  const double ringRadius = Double(content, L"ring-radius") * 0.5;
  const bool rings = content.GetParameter(L"rings").AsBool();

  std::unique_ptr<IQFTUl2dSamplePattern> pattern;
  std::vector<bool> removed;
  if (Int(content, L"sampler-type") == kStratifiedSampler) {
    if (size.stratifiedCut) Warn("MpxAdvancedDot::InitializeDotTree: Stratified grid cut to 256 x 256 cells\n");
    const int n = size.stratifiedCells;
    pattern = std::make_unique<CQFTUl2dStratifiedSamplePattern>(n, Double(content, L"stratified-jitter"));
    // Each cell keeps its dot with the probability; only the cells that
    // can become dots need their draw.
    CQFTMersenneTwister cells(static_cast<uint32_t>(size.gridSize));
    // One entry per cell, capped at kMaxDots because later points are never looked at: a 4 x 4
    // grid needs 16 entries, a 20 x 20 grid only 90. With the best-candidate pattern the list
    // stays empty and no dot is removed.
    removed.resize(static_cast<size_t>(std::min(n * n, kMaxDots)));
    // Entry i belongs to pattern point i, so the draws must be made in cell order. With
    // probability 0.5, a draw of 0x40000000 reads as 0.25 and keeps the dot, and 0xC0000000 reads
    // as 0.75 and removes it.
    for (size_t cell = 0; cell < removed.size(); ++cell)
      removed[cell] = static_cast<float>(cells.NextUInt32()) * 0x1.0p-32f > probability;
  } else {
    CQFTUl2dBestCandidateSamplePatternCache* cache = SamplePatternCache();
    if (cache == nullptr) {
      if (Session() != nullptr)
        Session()->Print(
            CQFTString(L"MpxAdvancedDot::InitializeDotTree: BestCandidateSamplePatternCreator() returned NULL\n"));
      return false;
    }
    if (size.bestCandidateCut)
      Warn("MpxAdvancedDot::InitializeDotTree: Best-candidate pattern cut to 65536 points\n");
    pattern.reset(cache->NewPattern(size.bestCandidatePoints));
  }
  if (pattern == nullptr) return false;

  // The radius is widened like the other values but also divided by the sample area size: radius
  // 1, variation 0.5 and area 10 give 0.075 to 0.15.
  const Range radius = {Double(content, L"radius") * (1.0 - Double(content, L"radius-vary") / 2.0) / a,
                        Double(content, L"radius") * (1.0 + Double(content, L"radius-vary")) / a};
  const Range ring = Range::Widened(ringRadius, Double(content, L"ring-radius-vary"));
  const Range amplitude = Range::Widened(Double(content, L"amplitude"), Double(content, L"amplitude-vary"));
  const double hueVary = Double(content, L"hue-vary");
  // Hue is an offset around zero, not a factor, so its range is symmetric: a variation of 0.5
  // gives -90 to 90.
  const Range hue = {-180.0 * hueVary, 180.0 * hueVary};
  const Range saturation = Range::Widened(1.0, Double(content, L"saturation-vary"));

  int count = pattern->PointCount();
  // The cap applies to pattern points before removal, so removed cells use up places and the tree
  // may end up with fewer than kMaxDots dots.
  if (count > kMaxDots) {
    Warn("MpxAdvancedDot::InitializeDotTree: Maximum number of 90 dots exceeded\n");
    count = kMaxDots;
  }
  for (int i = 0; i < count; ++i) {
    QFT2dPoint point{};
    if ((static_cast<size_t>(i) < removed.size() && removed[static_cast<size_t>(i)]) || !pattern->GetPoint(i, point))
      continue;
    // A generator of its own per dot, seeded 0, 97, 194 and so on, keeps a dot's values
    // independent of whether its neighbours were skipped.
    CQFTMersenneTwister generator(static_cast<uint32_t>(i) * 97u);
    TolvekDot dot;
    dot.x = point.x;
    dot.y = point.y;
    dot.index = i;
    // The order of the draws is part of the look: inserting or swapping one changes all the values
    // drawn after it.
    dot.radius = Vary(generator, radius.lo, radius.hi);
    // When the fixed 1.0 is used no draw is made, so amplitude, hue and saturation then come from
    // one draw earlier.
    dot.ringRadius = rings && ringRadius != 1.0 ? Vary(generator, ring.lo, ring.hi) : 1.0;
    dot.amplitude = Vary(generator, amplitude.lo, amplitude.hi);
    dot.hueAdjust = Vary(generator, hue.lo, hue.hi);
    dot.saturationFactor = Vary(generator, saturation.lo, saturation.hi);
    tree.Add(dot);
  }
  return true;
}

bool CTolvekMpxAdvancedDot::SetTree(const CUlMpxContent& content, IParameter* parameter) {
  // The tree shader is made once and kept for later updates; only its root changes.
  if (m_pTreeShader == nullptr) {
    if (!SetToShader(Session(), m_pTreeShader, CQFTString("AABBBinarySearchTree"))) return false;
    ReleaseDefaults(m_pTreeShader);
  }
  CTolvekDotTree tree;
  if (!InitializeDotTree(content, tree)) {
    if (Session() != nullptr) Session()->Print(CQFTString(L"MPX dots texture: Failed to build the dots tree\n"));
    return false;
  }
  const TolvekDot empty;
  std::unique_ptr<TolvekDotNode> small;
  const TolvekDotNode* top = tree.Root();
  // A node shader has two sides, so zero or one dot is padded with empty dots into a single node.
  // That node must live until BuildNodeShader returns, which is why its owner is declared outside
  // this block.
  if (tree.Count() < 2) {
    small = std::make_unique<TolvekDotNode>(tree.Count() == 1 ? *tree.FirstDot() : empty, empty);
    top = small.get();
  }

  ShaderSet built;
  IShader* root = nullptr;
  if (!BuildNodeShader(*top, root, built)) {
    if (Session() != nullptr)
      Session()->Print(CQFTString(L"MPX dots texture: Failed to create the node structure for AABBBinarySearchTree\n"));
    // The partial build is given back here; m_current and the bound root are untouched.
    Release(built);
    return false;
  }
  // The new root is bound before the old shaders are released, so the tree shader never refers to
  // released nodes.
  m_pTreeShader->SetParameter(nullptr, "m_root", root);
  Release(m_current);
  m_current = std::move(built);
  return parameter->Set(m_pTreeShader);
}

// Creates the shader for one node, fills its boxes, then attaches both sides: a recursive call for
// an inner child, an end point for a dot. Each shader is put in built as soon as it exists, so on
// failure the caller can release everything through that set.
bool CTolvekMpxAdvancedDot::BuildNodeShader(const TolvekDotNode& node, IShader*& out, ShaderSet& built) {
  Orvex::Effects::IMgrEffects* effects = Session() != nullptr ? Session()->GetMgrEffects() : nullptr;
  if (effects == nullptr) return false;
  out = effects->CreateShader("AABBBinarySearchNode");
  if (out == nullptr) return false;
  built.nodes.Append(out);
  ReleaseDefaults(out);
  // The visitor signature has no room for the node, so it is passed through this member. It is
  // cleared before the recursion below, which sets it again for the children.
  m_pCurrentNode = &node;
  IShader::VisitorParameter nodeVisitor(this, &CTolvekMpxAdvancedDot::VisitNodeParameter);
  const bool filled = out->VisitParameters(nodeVisitor);
  m_pCurrentNode = nullptr;
  if (!filled) return false;

  const TolvekDotNode* const children[] = {node.leftChild.get(), node.rightChild.get()};
  const TolvekDot* const dots[] = {&node.left, &node.right};
  for (int side = 0; side < 2; ++side) {
    IShader* child = nullptr;
    // A null child means that side holds a dot directly, taken from the node's left or right.
    if (children[side] != nullptr) {
      if (!BuildNodeShader(*children[side], child, built)) {
        Session()->Print(
            CQFTString(L"MPX dots texture: Failed to create the node structure for AABBBinarySearchTree\n"));
        return false;
      }
    } else {
      child = effects->CreateShader("AABBBinarySearchNodeEndPoint");
      if (child == nullptr) {
        Session()->Print(CQFTString(L"MPX dots texture: Failed to create an AABBBinarySearchNodeEndPoint shader\n"));
        return false;
      }
      // Kept at once, so that a failing fill still gives it back.
      built.endPoints.Append(child);
      m_pCurrentDot = dots[side];
      IShader::VisitorParameter endPointVisitor(this, &CTolvekMpxAdvancedDot::VisitEndPointParameter);
      const bool dotFilled = child->VisitParameters(endPointVisitor);
      m_pCurrentDot = nullptr;
      if (!dotFilled) return false;
    }
    // The side is the array index, 0 for left and 1 for right, and must match the box order
    // written by VisitNodeParameter.
    out->SetParameter(nullptr, "m_aChild", child, side);
  }
  return true;
}

bool CTolvekMpxAdvancedDot::VisitNodeParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentNode == nullptr || parameter == nullptr) return false;
  const TolvekDotBox& left = m_pCurrentNode->leftBox;
  const TolvekDotBox& right = m_pCurrentNode->rightBox;
  // Accepted but not set here, since the children do not exist yet; BuildNodeShader attaches them
  // after the visit.
  if (name == "m_aChild") return true;
  if (name == "m_vMin") {
    const bool first = parameter->Set(Vector2f(static_cast<float>(left.minX), static_cast<float>(left.minY)), 0);
    // The second Set stands before the && so that the right box is written even when the left one
    // failed.
    return parameter->Set(Vector2f(static_cast<float>(right.minX), static_cast<float>(right.minY)), 1) && first;
  }
  if (name == "m_vMax") {
    const bool first = parameter->Set(Vector2f(static_cast<float>(left.maxX), static_cast<float>(left.maxY)), 0);
    return parameter->Set(Vector2f(static_cast<float>(right.maxX), static_cast<float>(right.maxY)), 1) && first;
  }
  return UnknownParameter(name);
}

bool CTolvekMpxAdvancedDot::VisitEndPointParameter(const std::string& name, IParameter* parameter) {
  if (m_pCurrentDot == nullptr || parameter == nullptr) return false;
  const TolvekDot& dot = *m_pCurrentDot;
  if (name == "m_vCenter") {
    parameter->Set(Vector2f(static_cast<float>(dot.x), static_cast<float>(dot.y)), 0);
    return true;
  }
  // The dot's scalar inputs share one path, each narrowed to float and written at index 0.
  const struct {
    const char* input;
    double value;
  } values[] = {{"m_fRadius", dot.radius},
                {"m_fRingRadius", dot.ringRadius},
                {"m_fAmplitude", dot.amplitude},
                {"m_fHueAdjust", dot.hueAdjust},
                {"m_fSaturationFactor", dot.saturationFactor}};
  for (const auto& value : values) {
    if (name != value.input) continue;
    parameter->Set(static_cast<float>(value.value), 0);
    return true;
  }
  return UnknownParameter(name);
}

// The arrays are emptied after the release, so a second call on the same set does nothing.
void CTolvekMpxAdvancedDot::Release(ShaderSet& shaders) {
  for (IShader*& shader : shaders.nodes) TolvekReleaseShader(Session(), shader);
  shaders.nodes.Destroy();
  for (IShader*& shader : shaders.endPoints) TolvekReleaseShader(Session(), shader);
  shaders.endPoints.Destroy();
}
