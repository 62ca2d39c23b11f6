/*
 * Each predicate hands its own fixed list of names to one shared template, which stops at the
 * first whole-name match. Recognising a further command takes only another entry in a list.
 */
#include "Scene/TolvekCommandNames.h"

#include <cstddef>

#include <ulvane/UlvaneCommand.h>

#include "Utilities/QFTString.h"

namespace {

template <size_t N>
bool IsOneOf(const CUlvaneCommand& command, const CQFTString (&names)[N]) {
  const wchar_t* name = command.EnglishCommandName();
  // A command without an English name belongs to no list.
  if (name == nullptr) return false;
  for (const CQFTString& candidate : names)
    if (candidate.Compare(name) == 0) return true;
  return false;
}

}  // namespace

bool TolvekIsSaveCommand(const CUlvaneCommand& command) {
  // Built on the first call and kept, so later calls only compare.
  static const CQFTString names[] = {L"Save", L"SaveAs", L"IncrementalSave", L"Autosave", L"SaveSmall", L"SaveAsTemplate"};
  return IsOneOf(command, names);
}

bool TolvekIsViewCaptureCommand(const CUlvaneCommand& command) {
  static const CQFTString names[] = {L"ViewCaptureToFile", L"ViewCaptureToClipboard"};
  return IsOneOf(command, names);
}

bool TolvekIsPrintCommand(const CUlvaneCommand& command) {
  static const CQFTString names[] = {L"Print"};
  return IsOneOf(command, names);
}
