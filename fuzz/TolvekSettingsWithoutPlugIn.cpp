// The settings harnesses take in only the plug-in's record and settings code,
// not the whole plug-in. These are the plug-in object's answers when no
// plug-in object exists (as in the plug-in, Base/ITolvekPlugIn.cpp): no
// location, no document watcher to mark, no change event.

#include "Base/TolvekDocument.h"

CTolvekDocumentDataLocation* TolvekDocumentDataLocation() { return nullptr; }
void TolvekMarkDocumentDataChanged() {}
void TolvekAnnounceDocumentDataChanged(const CTolvekDocument&, const CTolvekDocument&) {}
