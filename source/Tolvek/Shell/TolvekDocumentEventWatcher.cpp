#include "Shell/TolvekDocumentEventWatcher.h"

#include "Shell/TolvekPlugIn.h"

void CTolvekDocumentEventWatcher::OnBeginCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context) {
  (void)context;
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->OnBeginCommand(command);
}

void CTolvekDocumentEventWatcher::OnEndCommand(const CUlvaneCommand& command, const CUlvaneCommandContext& context,
                                               int result) {
  (void)context, (void)result;
  if (CTolvekPlugIn* plugIn = TolvekPlugIn()) plugIn->OnEndCommand(command);
}
