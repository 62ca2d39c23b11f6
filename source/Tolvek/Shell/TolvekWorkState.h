#pragma once
// What the plug-in tells the host about the work it waits for (the host's
// driver polls it on the UI thread): 1 once the top client's renderer has
// completed and its last pass has reached the view; -1 when the plug-in
// cannot render (no session after a failed restart, a run of drawn frames
// without a renderer, or a frame that a failed pass ended early), with the
// reason printed once on the command line; 0 while the work goes on.

int TolvekWorkState();
