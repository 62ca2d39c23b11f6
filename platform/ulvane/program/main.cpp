#include <cstdio>

#include <ui/AfxThread.h>

#include "Driver.h"

int main(int argc, char** argv) {
  UlvaneDriverOptions options;
  std::string error;
  if (!UlvaneParseDriverArguments(argc, argv, options, error)) {
    std::fprintf(stderr, "ulvane: %s\n%s", error.c_str(), kUlvaneDriverUsage);
    return kDriverBadArguments;
  }
  const int code = UlvaneRunDriver(options);
  // The plug-in modules' application objects end with the host.
  AfxTermModuleApps();
  return code;
}
