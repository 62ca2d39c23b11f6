/*
 * Reads the entry-point table on each call, so a later lookup takes effect immediately.
 */
#include "Base/TolvekLinearWorkflow.h"

#include "Base/TolvekMpxEntryPoints.h"

void TolvekLinearWorkflowInfo(bool& on, double& gamma) {
  if (const MPX_LinearWorkflowInfoProc info = TolvekMpxEntryPoints().linearWorkflowInfo) {
    info(on, gamma);
    return;
  }
  on = false;
  gamma = 1.0;
}
