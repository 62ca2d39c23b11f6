#pragma once
// The class library: objects, windows, dialogs, threads, synchronisation.

#include <ui/AfxDialog.h>
#include <ui/AfxObject.h>
#include <ui/AfxSync.h>
#include <ui/AfxThread.h>
#include <ui/AfxWnd.h>
