#include "Shell/ContentManager.h"

// Nothing is held yet: the manager keeps no scene server or storage.
void ContentManager::Reset() {}
