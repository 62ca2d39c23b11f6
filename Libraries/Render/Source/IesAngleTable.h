#pragma once
// Checks, repairs and classifies the angle lists of a photometric table, and
// normalises its values. Return values are translator status codes (0 = fine).
#include <cstdint>
#include <list>
#include <string>

#include "Orvex/Render/AssetDataIES.h"

namespace Orvex::Render::IesAngleTable {

// Extends the angle lists to the ranges the photometric type needs when fix
// is set; each repair adds its message. The 2002 form allows fewer endings.
int CheckAndRepair(AssetDataIES& data, bool fix, std::list<std::string>& messages);
int ClassifySymmetry(const AssetDataIES& data, uint32_t& symmetry);
void Normalise(AssetDataIES& data);

// "count [first..last]" with the angles in degrees.
std::string DescribeRange(const std::vector<float>& anglesRadians);

}  // namespace Orvex::Render::IesAngleTable
