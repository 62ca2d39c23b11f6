#pragma once
// Passes the image through unchanged and dumps the raw float frames of a
// session into the file its caller names: a 20-byte header (five
// little-endian 32-bit integers 0xf001f002, 1, width, height, 1) written
// when the file is started, then width x height RGBA float pixels a frame,
// row 0 first. Pass 0 starts the file and later passes append; in
// single-frame mode only the chosen pass is written, into a new file.

#include <string>

#include <Orvex/Render/IToneMap.h>

namespace Orvex::Render {

class ToneMapDataSpy : public IToneMap {
 public:
  // An empty name writes nothing.
  void SetFileName(const std::string& name) { m_fileName = name; }
  const std::string& GetFileName() const { return m_fileName; }
  void SetSingleFrameOnly(bool single) { m_singleFrameOnly = single; }
  bool GetSingleFrameOnly() const { return m_singleFrameOnly; }
  void SetFrameNoToSave(int pass) { m_frameNoToSave = pass; }
  int GetFrameNoToSave() const { return m_frameNoToSave; }

  void InitSession(int width, int height) override;
  void InitPass(int pass) override { m_pass = pass; }
  void Shutdown() override {}
  // A file that cannot be opened prints the system's error text on standard
  // output; the image still passes through.
  void MapColors(Color4fSSE* in, Color4fSSE* out) override;

 private:
  int m_width = 0;
  int m_height = 0;
  int m_pass = 0;
  std::string m_fileName;
  bool m_singleFrameOnly = false;
  int m_frameNoToSave = 0;
};

}  // namespace Orvex::Render
