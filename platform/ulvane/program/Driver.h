#pragma once
// The host's driver: opens a document, loads plug-ins, shows one view in a
// display mode, pumps until the plug-ins' work is done or a time limit, and
// writes the view's picture as PNG plus a log.

#include <string>
#include <vector>

struct UlvaneDriverOptions {
  std::string document;
  std::vector<std::string> plugIns;
  std::vector<std::string> profiles;  // extra display-mode profile files
  std::vector<std::string> texturePaths;  // the texture search path, in order
  std::vector<std::string> scripts;   // command lines run before pumping
  // Command lines run one at a time once the work is done, each followed by
  // pumping until the work is done again (an edit and what it makes redone).
  std::vector<std::string> scriptsWhenDone;
  std::string displayMode;            // empty: the view's own mode
  std::string viewName;               // empty: the document's first view
  int width = 0, height = 0;          // 0: the view's size
  double timeLimitSeconds = 120.0;
  std::string output = "ulvane.png";
  std::string log = "ulvane.log";
};

enum UlvaneDriverExit {
  kDriverOk = 0,
  kDriverBadArguments = 1,
  kDriverPlugInFailed = 2,
  kDriverDocumentFailed = 3,
  kDriverNoDisplayMode = 4,
  kDriverOutputFailed = 5,
  kDriverTimeLimit = 6,
  kDriverPlugInCannotFinish = 7,
};

// Parses the command line; false with a message on a bad one.
bool UlvaneParseDriverArguments(int argc, char** argv, UlvaneDriverOptions& options, std::string& error);
int UlvaneRunDriver(const UlvaneDriverOptions& options);
extern const char* const kUlvaneDriverUsage;
