#pragma once
// The active document's linear workflow as the render kit reports it; off
// with gamma 1.0 when the render kit's entry point was not found.

void TolvekLinearWorkflowInfo(bool& on, double& gamma);
