// Paths of the checkout and of the build tree that tests read (a layout folder,
// a module to load, a corpus). Each path macro a test target uses expands to
// OrvexTestPath("NAME"), answered by one generated source per build tree
// (cmake/OrvexTestPaths.cmake), so that no test source's compile command
// carries the checkout's location and the compiler cache serves the same
// objects to every checkout.
// Threads: any; the table is constant.
#pragma once

const char* OrvexTestPath(const char* name);
