/*
 * Supplies the sample objects, view and mesh that host tests share, and turns command notices into
 * short texts that a test can compare in order.
 */
#include "HostFixture.h"

#include <ulvane/UlvaneCommand.h>

CUlvaneObjectAttributes Named(const wchar_t* name) {
  CUlvaneObjectAttributes a;
  a.m_name = KV_wString(name);
  return a;
}

KV_3dmView FrontView() {
  KV_3dmView v;
  v.m_name = KV_wString(L"Front");
  v.m_vp.SetCameraFrame({0.5, -10, 0.5}, {0, 1, 0}, {0, 0, 1});
  return v;
}

KV_Mesh CubeMesh(double x, double y, double z, double s) {
  KV_Mesh m;
  // Bits 0, 1 and 2 of the index choose the far x, y and z, so vertex 5 is (x + s, y, z + s).
  for (int i = 0; i < 8; ++i) m.SetVertex(i, {x + ((i & 1) ? s : 0), y + ((i & 2) ? s : 0), z + ((i & 4) ? s : 0)});
  // The corners run counter-clockwise seen from outside; reversing a row would turn that face
  // inwards.
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
  for (int f = 0; f < 6; ++f) m.SetQuad(f, faces[f][0], faces[f][1], faces[f][2], faces[f][3]);
  return m;
}

void RecordingWatcher::OnBeginCommand(const CUlvaneCommand& c, const CUlvaneCommandContext&) {
  const CUlvaneCommand* active = UlvaneApp().ActiveCommand();
  // The comparison is by address, so the suffix appears when the app's active command is this very
  // object.
  notices.push_back("begin " + KV_Narrow(c.EnglishCommandName()) + (active == &c ? " (active)" : ""));
}

void RecordingWatcher::OnEndCommand(const CUlvaneCommand& c, const CUlvaneCommandContext&, int result) {
  notices.push_back("end " + KV_Narrow(c.EnglishCommandName()) + " " + std::to_string(result));
}
