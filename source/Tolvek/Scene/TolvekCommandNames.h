#pragma once
// Recognising the host commands that save, print or capture a view, by
// their English names compared with regard to case.

class CUlvaneCommand;

// "Save", "SaveAs", "IncrementalSave", "SaveSmall", "SaveAsTemplate", "Autosave".
bool TolvekIsSaveCommand(const CUlvaneCommand& command);
// "ViewCaptureToFile", "ViewCaptureToClipboard".
bool TolvekIsViewCaptureCommand(const CUlvaneCommand& command);
// "Print".
bool TolvekIsPrintCommand(const CUlvaneCommand& command);
