/*
 * Prepares a photometric table whose angles are in radians: brings its angle lists to standard
 * ranges, derives the horizontal symmetry and scales the intensities to a peak of 1.
 * CheckAndRepair picks the rules by photometric type, and its helpers grow an angle list, its
 * count and the intensity rows together, since the rows are addressed by those counts. Intensities
 * hold one row of numAnglesVert values per horizontal angle. Repairs happen in place, so data may
 * already be changed when a later check returns an error. ClassifySymmetry and DescribeRange read
 * the first and last angle directly and need lists that are not empty.
 */
#include "IesAngleTable.h"

#include <cmath>
#include <sstream>

#include "Orvex/Render/AssetTranslatorIES.h"

namespace Orvex::Render::IesAngleTable {
namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kThreeHalfPi = 4.712389f;
constexpr float kTwoPi = 6.2831855f;
// Absolute tolerance in radians. Neighbouring floats near 2π lie about 4.8e-7 apart, so there it
// spans only about two steps.
constexpr float kEpsilon = 1e-6f;
// Bounds below which a repair appends the next lower standard ending.
constexpr float kBelowHalfPi = 1.5707954f;
// Like its neighbours, this lies about 1e-6 under the angle it is named for, so that a list ending
// at π within rounding moves on to the next ending instead of getting π twice.
constexpr float kBelowPi = 3.1415918f;
constexpr float kBelowThreeHalfPi = 4.712388f;
constexpr float kBelowTwoPi = 6.2831845f;
// Type B lists may not pass this limit; the margin lets a rounded π/2 through.
constexpr float kAboveHalfPi = 1.5707973f;

bool Equals(float a, float b) { return std::fabs(a - b) < kEpsilon; }

using Status = IAssetTranslatorIES::Status;

// Adds a vertical angle: every horizontal row repeats its old first (front)
// or last (back) value.
void AddVertical(AssetDataIES& d, float angle, bool front) {
  const int nv = d.numAnglesVert, nh = d.numAnglesHorz;
  std::vector<float> values;
  values.reserve(static_cast<size_t>(nv + 1) * nh);
  // Rebuilds the whole array because each row grows by one. Two rows 1 2 3 and 4 5 6 extended at
  // the front become 1 1 2 3 and 4 4 5 6.
  for (int h = 0; h < nh; ++h) {
    const float* row = &d.intensities[static_cast<size_t>(h) * nv];
    if (front) values.push_back(row[0]);
    values.insert(values.end(), row, row + nv);
    if (!front) values.push_back(row[nv - 1]);
  }
  d.intensities.swap(values);
  d.anglesVert.insert(front ? d.anglesVert.begin() : d.anglesVert.end(), angle);
  ++d.numAnglesVert;
}

// Adds a horizontal angle with a copy of the first row at the front; at the
// back a copy of the first row when the list then closes a full circle from
// 0 to 2π, else of the old last row.
void AddHorizontal(AssetDataIES& d, float angle, bool front) {
  const size_t nv = static_cast<size_t>(d.numAnglesVert);
  d.anglesHorz.insert(front ? d.anglesHorz.begin() : d.anglesHorz.end(), angle);
  ++d.numAnglesHorz;
  // Tested after the insertion, so the new angle itself can be the one that closes the circle.
  const bool closesCircle = Equals(d.anglesHorz.front(), 0.0f) && Equals(d.anglesHorz.back(), kTwoPi);
  // The row is copied out first because inserting a vector's own elements through its iterators is
  // not allowed, and growth would invalidate them.
  const std::vector<float> row(d.intensities.begin() + static_cast<std::ptrdiff_t>(front || closesCircle ? 0 : d.intensities.size() - nv),
                               d.intensities.begin() + static_cast<std::ptrdiff_t>(front || closesCircle ? nv : d.intensities.size()));
  d.intensities.insert(front ? d.intensities.begin() : d.intensities.end(), row.begin(), row.end());
}

// The standard ending to append after last, or a negative value when last
// lies beyond the full circle.
float TypeCEnding(float last, bool allowThreeHalves) {
  // A last angle of 100° gives 180°. One of 200° gives 270° if three halves are allowed, otherwise
  // 360°.
  if (last < kBelowHalfPi) return kHalfPi;
  if (last < kBelowPi) return kPi;
  if (allowThreeHalves && last < kBelowThreeHalfPi) return kThreeHalfPi;
  if (last < kBelowTwoPi) return kTwoPi;
  return -1.0f;
}

int RepairTypeC(AssetDataIES& d, bool fix, std::list<std::string>& messages) {
  bool fixed = false;
  const float v0 = d.anglesVert.front();
  if (!Equals(v0, 0.0f) && !Equals(v0, kHalfPi)) {
    if (!fix) return Status::kInvalidVerticalAngles;
    // A list starting at 10° gets 0° in front, one starting at 100° gets 90°.
    AddVertical(d, v0 < kBelowHalfPi ? 0.0f : kHalfPi, true);
    fixed = true;
  }
  const float vl = d.anglesVert.back();
  if (!Equals(vl, kHalfPi) && !Equals(vl, kPi)) {
    if (!fix) return Status::kInvalidVerticalAngles;
    // A list ending at 80° is extended to 90°, one ending at 170° to 180°.
    AddVertical(d, vl < kBelowHalfPi ? kHalfPi : kPi, false);
    fixed = true;
  }
  if (fixed) messages.push_back("Vertical angle list was invalid: FIXED!");

  // Reset so that each of the two lists reports its own repair, and at most once.
  fixed = false;
  const float h0 = d.anglesHorz.front();
  const bool form2002 = d.fileFormat == AssetDataIES::kLM63_2002;
  // Returns false when repairs are off, the last angle is negative or it lies beyond the full
  // circle; the callers turn that into an error status.
  auto appendEnding = [&](bool allowThreeHalves) {
    const float hl = d.anglesHorz.back();
    if (!fix || hl < -kEpsilon) return false;
    const float ending = TypeCEnding(hl, allowThreeHalves);
    if (ending < 0.0f) return false;
    AddHorizontal(d, ending, false);
    fixed = true;
    return true;
  };
  if (form2002) {
    if (!Equals(h0, 0.0f)) {
      if (h0 < -kEpsilon || !fix) return Status::kInvalidHorizontalAngles;
      AddHorizontal(d, 0.0f, true);
      fixed = true;
    }
    // Read after a possible insertion at the front. A single angle of 45° has by now become 0°,
    // 45° and then gains 90°.
    const float hl = d.anglesHorz.back();
    const bool standard = Equals(hl, 0.0f) || Equals(hl, kHalfPi) || Equals(hl, kPi) || Equals(hl, kTwoPi);
    if (!standard && !appendEnding(false)) return Status::kInvalidHorizontalAngles;
  } else if (Equals(h0, 0.0f) || Equals(h0, kHalfPi)) {
    const float hl = d.anglesHorz.back();
    // Unlike the 2002 form, other formats may also end at 270°, which goes with a start at 90°.
    const bool standard = Equals(hl, 0.0f) || Equals(hl, kHalfPi) || Equals(hl, kPi) || Equals(hl, kThreeHalfPi) ||
                          Equals(hl, kTwoPi);
    if (!standard && !appendEnding(true)) return Status::kInvalidHorizontalAngles;
  } else {
    if (h0 < -kEpsilon || !fix) return Status::kInvalidHorizontalAngles;
    AddHorizontal(d, h0 < kBelowHalfPi ? 0.0f : kHalfPi, true);
    fixed = true;
  }
  if (fixed) messages.push_back("Horizontal angle list was invalid: FIXED!");
  return Status::kSuccess;
}

int RepairTypeB(AssetDataIES& d, bool fix, std::list<std::string>& messages) {
  bool fixed = false;
  const float v0 = d.anglesVert.front();
  if (!Equals(v0, -kHalfPi) && !Equals(v0, 0.0f)) {
    if (!fix) return Status::kInvalidVerticalAngles;
    // A start at -60° gets -90° in front, a start at 20° gets 0°.
    AddVertical(d, v0 < -kEpsilon ? -kHalfPi : 0.0f, true);
    fixed = true;
  }
  const float vl = d.anglesVert.back();
  if (!Equals(vl, kHalfPi)) {
    // An end beyond 90° cannot be mended by appending, since 90° would then follow a larger angle.
    if (vl > kAboveHalfPi || !fix) return Status::kInvalidVerticalAngles;
    AddVertical(d, kHalfPi, false);
    fixed = true;
  }
  if (fixed) messages.push_back("Vertical angle range was invalid: FIXED!");

  fixed = false;
  const float h0 = d.anglesHorz.front();
  if (!Equals(h0, -kHalfPi) && !Equals(h0, 0.0f)) {
    // A list lying wholly below -90° has nothing inside the type B range and is refused even when
    // repairs are on.
    if (d.anglesHorz.back() < -kAboveHalfPi || !fix) return Status::kInvalidHorizontalAngles;
    AddHorizontal(d, h0 < -kEpsilon ? -kHalfPi : 0.0f, true);
    fixed = true;
  }
  const float hl = d.anglesHorz.back();
  if (!Equals(hl, kHalfPi)) {
    if (hl > kAboveHalfPi || !fix) return Status::kInvalidHorizontalAngles;
    AddHorizontal(d, kHalfPi, false);
    fixed = true;
  }
  if (fixed) messages.push_back("Horizontal angle list was invalid: FIXED!");
  return Status::kSuccess;
}

}  // namespace

int CheckAndRepair(AssetDataIES& data, bool fix, std::list<std::string>& messages) {
  // Has to come first: the repairs call front() and back(), which are undefined on empty vectors.
  if (data.anglesVert.empty() || data.anglesHorz.empty() || data.intensities.empty()) return Status::kMissingArray;
  if (data.photometricType == IAssetDataIES::kTypeC) return RepairTypeC(data, fix, messages);
  if (data.photometricType == IAssetDataIES::kTypeB) return RepairTypeB(data, fix, messages);
  return Status::kUnsupportedType;
}

// Decides by the first and last horizontal angle alone. Type B is a quadrant for 0° to 90° and
// otherwise has no symmetry. Anything else is read as type C, where 0° to 180° is a half and 90°
// to 270° the half turned by a quarter. On kMalformed the symmetry argument is left unwritten.
int ClassifySymmetry(const AssetDataIES& data, uint32_t& symmetry) {
  const float h0 = data.anglesHorz.front(), hl = data.anglesHorz.back();
  if (data.photometricType == IAssetDataIES::kTypeB) {
    symmetry = Equals(h0, 0.0f) && Equals(hl, kHalfPi) ? IAssetDataIES::kTypeBQuad : IAssetDataIES::kNoSymmetry;
    return Status::kSuccess;
  }
  if (!Equals(h0, 0.0f)) {
    if (!Equals(h0, kHalfPi) || !Equals(hl, kThreeHalfPi)) return Status::kMalformed;
    symmetry = IAssetDataIES::kHalfQuarter;
    return Status::kSuccess;
  }
  if (Equals(hl, 0.0f))
    symmetry = IAssetDataIES::kConstant;
  else if (Equals(hl, kHalfPi))
    symmetry = IAssetDataIES::kQuad;
  else if (Equals(hl, kPi))
    symmetry = IAssetDataIES::kHalf;
  else if (Equals(hl, kTwoPi))
    symmetry = IAssetDataIES::kNoSymmetry;
  else
    return Status::kMalformed;
  return Status::kSuccess;
}

// Call it once per table, because each call multiplies the ballast factor in again. Intensities
// 200, 500 and 1000 with multiplier 2 and ballast factor 0.9 become 0.2, 0.5 and 1, the multiplier
// 1.8 and the peak intensity 1800.
void Normalise(AssetDataIES& data) {
  data.candelaMultiplier *= data.ballastFactor;
  data.totalLumens = static_cast<float>(data.numLamps) * data.lumensPerLamp;
  float peak = 0.0f;
  for (float v : data.intensities) peak = std::fmax(peak, v);
  // The peak starts at 0, so a table without positive values is left as it is instead of being
  // divided by zero.
  if (peak != 0.0f)
    for (float& v : data.intensities) v /= peak;
  data.peakIntensity = peak * data.candelaMultiplier;
}

std::string DescribeRange(const std::vector<float>& anglesRadians) {
  std::ostringstream text;
  // The factor is 180/π: the angles 0, π/4 and π/2 give "3 [0..90]".
  text << anglesRadians.size() << " [" << anglesRadians.front() * 57.29578f << ".." << anglesRadians.back() * 57.29578f
       << "]";
  return text.str();
}

}  // namespace Orvex::Render::IesAngleTable
