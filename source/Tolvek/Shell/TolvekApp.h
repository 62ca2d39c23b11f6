#pragma once
// The module's application object: started by the host after it loads the
// module and ended when the host ends.

#include <ui/AfxThread.h>
#include <ui/AfxWnd.h>

class CTolvekApp : public CWinApp {
 public:
  CTolvekApp();
  BOOL InitInstance() override;
  int ExitInstance() override;

 protected:
  DECLARE_MESSAGE_MAP()
};
