#pragma once
// What the change queue keeps of the document's ground plane until the
// render thread applies it. A plane that is off carries nothing else.

#include <cstdint>

class CUlMpxContent;

struct CTolvekGroundPlaneRecord {
  // The queue's cached material content of materialCRC; set while the
  // record is applied, never owned by the record.
  const CUlMpxContent* material = nullptr;
  uint32_t materialCRC = 0;
  double textureSize[2] = {1.0, 1.0};
  double textureOffset[2] = {0.0, 0.0};
  double altitude = 0.0;
  double textureRotation = 0.0;  // degrees
  bool on = false;
  bool showUnderside = false;
};
