#include "Shell/TolvekEventWatcher.h"

void CTolvekEventWatcher::SwitchOn() {
  Register();
  Enable(true);
}

void CTolvekEventWatcher::SwitchOff() {
  Enable(false);
  UnRegister();
}
