/*
 * Passes start and exit on to CWinApp; start reports TRUE whatever the base returns.
 */
#include "Shell/TolvekApp.h"

CTolvekApp::CTolvekApp() = default;

BEGIN_MESSAGE_MAP(CTolvekApp, CWinApp)
END_MESSAGE_MAP()

BOOL CTolvekApp::InitInstance() {
  CWinApp::InitInstance();
  return TRUE;
}

int CTolvekApp::ExitInstance() { return CWinApp::ExitInstance(); }
