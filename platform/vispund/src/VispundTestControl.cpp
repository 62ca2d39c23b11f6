// Test control exports (see vispund/VispundTestControl.h).

#include <vispund/VispundTestControl.h>

#include "VispundCamera.h"
#include "VispundSwitches.h"

extern "C" {
void VispundTestSetEnabled(int state) { vispund::Override(vispund::Switch::Enabled, state); }
void VispundTestSetLogo(int state) { vispund::Override(vispund::Switch::Logo, state); }
// No document string stands behind this one, so -1 switches frames on like any other non-zero
// value.
void VispundTestSetFrames(int state) { vispund::SetFramesOn(state != 0); }
bool VispundTestSetFrameSize(int width, int height) { return vispund::SetFrameSize(width, height); }
int VispundTestCount(int kind) {
  switch (kind) {
    case 0: return vispund::LockCount();
    case 1: return vispund::UnlockCount();
    case 2: return static_cast<int>(vispund::CurrentFrame().number);
    // An unknown kind reads the same as a count of none.
    default: return 0;
  }
}
// Frame numbers are not set back, so compare kind 2 with an earlier reading.
void VispundTestReset() {
  vispund::Override(vispund::Switch::Enabled, -1);
  vispund::Override(vispund::Switch::Logo, -1);
  vispund::ResetCamera();
}
}
