// The settings harnesses take in only the plug-in's record and settings code,
// not the whole plug-in. These are the plug-in object's answers when no
// plug-in object exists (as in the plug-in, TolvekPlugInDocument.cpp): no
// location, no document watcher, no change event.

#include "Shell/TolvekDocument.h"
#include "Shell/TolvekDocumentEventWatcher.h"

CTolvekDocumentDataLocation* TolvekDocumentDataLocation() { return nullptr; }
CTolvekDocumentEventWatcher* TolvekDocumentEventWatcher() { return nullptr; }
void TolvekAnnounceDocumentDataChanged(const CTolvekDocument&, const CTolvekDocument&) {}
