/*
 * Answers whether a command name belongs to a fixed list, by binary search in a table built on
 * first use.
 */
#include "Scene/TolvekHistoryCommands.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::vector<std::wstring>& SortedNames() {
  static const std::vector<std::wstring> names = [] {
    std::vector<std::wstring> list = {L"BlendSrf", L"Revolve", L"ExtrudeCrv", L"Loft",       L"NetworkSrf", L"Sweep1",
                                      L"Sweep2",   L"MatchSrf", L"EndBulge",  L"FilletEdge", L"Patch",      L"Boolean2Objects"};
    // The binary search relies on this order, so a new name can be added anywhere in the list
    // above.
    std::sort(list.begin(), list.end());
    return list;
  }();
  return names;
}

}  // namespace

bool TolvekIsHistoryCommand(const wchar_t* englishName) {
  if (!englishName) return false;
  const std::vector<std::wstring>& names = SortedNames();
  return std::binary_search(names.begin(), names.end(), std::wstring(englishName));
}
