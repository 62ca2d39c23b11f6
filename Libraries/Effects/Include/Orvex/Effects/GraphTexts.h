#pragma once
// The graphs' printed texts kept on disk (GraphTextKey), beside the native
// code of the programs: the folder "graph-texts" in the code cache's folder,
// with the rules of KeptEntries (private to the user, every entry checked, a
// damaged or foreign entry removed and replaced, the least recently used
// removed past 32 MiB).
//
// ORVEX_GRAPH_TEXTS=off switches the texts off, an absolute path there names
// their folder; otherwise QUARVEL_CODE_CACHE=off switches them off with the
// native code, an absolute path there puts them in its "graph-texts", and
// without either they go to quarvel/native-code/graph-texts under
// $XDG_CACHE_HOME (when absolute) or ~/.cache. They are kept only when every
// folder from the cache root down to their own is private to the user: the
// root is the folder ORVEX_GRAPH_TEXTS or QUARVEL_CODE_CACHE names, or
// quarvel under the cache home, so texts inside a native-code folder that
// others may write are refused with it.

#include <memory>
#include <optional>
#include <string>

#include <Orvex/KeptEntries.h>

namespace Orvex {
namespace Effects {

class GraphTexts {
 public:
  static constexpr uint64_t kSizeLimit = 32ull << 20;

  // The folder the environment names; none when switched off.
  static std::optional<std::string> FolderFromEnvironment();
  // The texts in the environment's folder, opened now; null, with a line on
  // stderr naming the folder and the reason, when the folder cannot be used.
  static std::shared_ptr<KeptEntries> OpenFromEnvironment();
  // The process's texts: the environment's folder, opened at the first
  // call; null when switched off or when the folder cannot be used.
  static std::shared_ptr<KeptEntries> Get();
  // Puts another folder (or none) in place of the environment's: tests keep
  // their texts in a private folder.
  static void Set(std::shared_ptr<KeptEntries> kept);
  // The build of this library: another build may print other text for the
  // same graph, so it is part of every key.
  static const std::string& BuildIdentity();
};

}  // namespace Effects
}  // namespace Orvex
