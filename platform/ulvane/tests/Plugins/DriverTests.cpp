// The `ulvane` driver program, run as its own process with the test plug-in.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Runs the driver as a child process for each scenario and judges it from outside, by its exit
// code, its log and the PNG it writes. The fixture gives each test a fresh temporary folder; a
// test builds an argument list, hands it to RunProgram, then reads the results back with ReadAll
// and FirstPixel. RunProgram returns only after the child has ended, so nothing is still being
// written when the files are read. The child inherits this process's environment through environ,
// which POSIX leaves to the program to declare.
extern char** environ;

namespace {
// Returns the child's exit code, 0 to 255, or a negative value when there is none: -1 if it could
// not be started, -2 if it did not exit normally.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = ULVANE_PROGRAM;
  argv.push_back(program.data());
  // argv needs writable characters and args is const, hence the copy. argv points into program and
  // copy, so neither may change or go away before posix_spawn returns.
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 goes to /dev/null in the child alone; its error output still reaches the test's
  // own.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // WEXITSTATUS has a meaning only after WIFEXITED, so a child ended by a signal gives -2 here.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

// A file that cannot be opened gives an empty string, so a caller's search for text fails as an
// ordinary expectation.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first pixel of a PNG written by the host (stored blocks, no filter).
bool FirstPixel(const std::string& png, int& r, int& g, int& b) {
  const size_t idat = png.find("IDAT");
  // The last byte read below is at idat + 14, so 15 bytes are needed from idat on: 4 of chunk
  // name, 2 + 5 of headers, 1 filter byte and 3 of colour.
  if (idat == std::string::npos || idat + 4 + 2 + 5 + 4 > png.size()) return false;
  const size_t first = idat + 4 + 2 + 5 + 1;  // zlib header, block header, filter byte
  // char may be signed, in which case a green of 200 would come out as -56 without the cast.
  r = static_cast<uint8_t>(png[first]), g = static_cast<uint8_t>(png[first + 1]), b = static_cast<uint8_t>(png[first + 2]);
  return true;
}

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(mkdtemp(dir), nullptr); }
  // rmdir removes only an empty folder, so a test that writes a file under another name must add
  // that name here.
  void TearDown() override {
    for (const char* name : {"/out.png", "/out.log"}) std::remove((std::string(dir) + name).c_str());
    rmdir(dir);
  }
  std::string Path(const char* name) const { return std::string(dir) + name; }
  // The arguments shared by tests that render small; callers append their own options. Path is
  // right only after SetUp has filled in dir.
  std::vector<std::string> Base() const {
    return {"--document", std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", "--output", Path("/out.png"), "--log", Path("/out.log"),
            "--size", "48x32"};
  }
  // mkdtemp replaces the six trailing X characters in place, so this must be a writable array and
  // not a pointer to a literal.
  char dir[32] = "/tmp/ulvane-driver-XXXXXX";
};
}  // namespace

TEST_F(DriverTest, RendersUntilThePlugInIsDoneAndWritesThePicture) {
  std::vector<std::string> args = Base();
  // Each script is a single argument, spaces included, as no shell splits it. The time limit turns
  // a stuck run into exit code 6 instead of a test that waits on.
  for (const char* a : {"--plugin", ULVANE_TEST_PLUGIN, "--display-mode", "Test Raytraced", "--script", "TestPlugInPasses _Target 5 _Enter",
                        "--time-limit", "20"})
    args.push_back(a);
  ASSERT_EQ(RunProgram(args), 0);
  const std::string log = ReadAll(Path("/out.log"));
  // The newline after a pass number keeps "pass 1" from matching a longer number such as "pass
  // 10".
  for (const char* line : {"Loading UlvaneTestPlugIn", "Plug-in UlvaneTestPlugIn 1.0 (3F1E2D4C-5B6A-4798-8A7B-6C5D4E3F2A10)",
                           "in display mode Test Raytraced", "Test plug-in: 5 passes", "Test plug-in: pass 1\n", "Test plug-in: pass 5\n",
                           "Done after", "(48x32)", "Unloading UlvaneTestPlugIn"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  int r = 0, g = 0, b = 0;
  ASSERT_TRUE(FirstPixel(ReadAll(Path("/out.png")), r, g, b));
  // The colour the test plug-in paints after its fifth pass.
  EXPECT_EQ(r, 40 * 5 % 256);
  EXPECT_EQ(g, 200);
  // The remainder is taken before the subtraction: 30 * 5 = 150, so blue is 105. Red above is 200.
  EXPECT_EQ(b, 255 - 30 * 5 % 256);
}

TEST_F(DriverTest, ScriptsWhenDoneRunAfterTheWorkAndTheWorkIsWaitedForAgain) {
  std::vector<std::string> args = Base();
  // The targets rise because the pass count carries on from one script to the next: 2 passes, then
  // 3 and 4, then 5.
  for (const char* a : {"--plugin", ULVANE_TEST_PLUGIN, "--display-mode", "Test Raytraced", "--script", "TestPlugInPasses _Target 2 _Enter",
                        "--script-when-done", "TestPlugInPasses _Target 4 _Enter", "--script-when-done",
                        "TestPlugInPasses _Target 5 _Enter", "--time-limit", "20"})
    args.push_back(a);
  ASSERT_EQ(RunProgram(args), 0);
  const std::string log = ReadAll(Path("/out.log"));
  // In this order: the second pass, the first script, passes 3 and 4, the second script, pass 5.
  size_t at = 0;
  for (const char* line : {"Test plug-in: pass 2\n", "Script when done \"TestPlugInPasses _Target 4 _Enter\" at ",
                           "Test plug-in: pass 3\n", "Test plug-in: pass 4\n", "Script when done \"TestPlugInPasses _Target 5 _Enter\"",
                           "Test plug-in: pass 5\n", "Done after"}) {
    // Searching from the previous match checks the order as well as the presence: a line logged
    // only before that point is not found.
    const size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << log;
    at = found;
  }
  int r = 0, g = 0, b = 0;
  // Red tells the passes apart: 160 after four and 200 after five, so a picture taken before the
  // last script's work would fail.
  ASSERT_TRUE(FirstPixel(ReadAll(Path("/out.png")), r, g, b));
  EXPECT_EQ(r, 40 * 5 % 256);  // the picture after the fifth pass
}

TEST_F(DriverTest, FailuresEndWithTheirOwnExitCodes) {
  struct Case {
    std::vector<std::string> extra;
    int code;
    const char* logged;
  } cases[] = {
      {{"--plugin", "/nonexistent/Missing.so"}, 2, "failed to load"},
      {{"--display-mode", "No Such Mode"}, 4, "No display mode named No Such Mode"},
      {{"--view", "Side"}, 3, "No view named Side"},
      {{"--plugin", ULVANE_TEST_PLUGIN, "--display-mode", "Test Raytraced", "--script", "TestPlugInPasses _Target 1000 _Enter",
        "--time-limit", "0.2"},
       6,
       "Stopped at the time limit"},
      {{"--plugin", ULVANE_TEST_PLUGIN, "--display-mode", "Test Raytraced", "--script", "TestPlugInPasses _Target 1000 _Enter",
        "--script", "TestPlugInCannotFinish", "--time-limit", "60"},
       7,
       "Plug-in UlvaneTestPlugIn cannot finish its work"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = Base();
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(RunProgram(args), c.code) << c.logged;
    EXPECT_NE(ReadAll(Path("/out.log")).find(c.logged), std::string::npos) << c.logged;
    // Codes 6 and 7 stop a run whose plug-in is still short of its target, and the picture must be
    // there all the same.
    if (c.code >= 6) {
      EXPECT_NE(ReadAll(Path("/out.png")).find("IDAT"), std::string::npos) << "the picture reached is written";
    }
  }
  // A document that cannot be opened gives 3 further down, so 1 shows that the arguments are
  // checked first.
  EXPECT_EQ(RunProgram({"--size", "0x5", "--document", "x"}), 1);
  EXPECT_EQ(RunProgram({"--document", "x", "--texture-path"}), 1);  // the folder is missing
  std::vector<std::string> args = Base();
  // Repeated texture paths add up in the order given. The unknown view ends the run with 3, so the
  // paths must have been logged before that.
  args.insert(args.end(), {"--texture-path", "/maps", "--texture-path", "textures", "--view", "Side"});
  EXPECT_EQ(RunProgram(args), 3);
  EXPECT_NE(ReadAll(Path("/out.log")).find("Texture search path: /maps, textures"), std::string::npos);
  EXPECT_EQ(RunProgram({"--document", "/nonexistent/doc.uvd", "--log", Path("/out.log"), "--output", Path("/out.png")}), 3);
}

TEST_F(DriverTest, TheExampleOpensWithAndWithoutTheOlderRendererAndDrawsShaded) {
  for (bool withOlderRenderer : {false, true}) {
    // Base is not used because it sets a size; without one the view comes out at 480x320, as the
    // log lines below expect.
    std::vector<std::string> args = {"--document", std::string(ULVANE_EXAMPLES_DIR) + "/Showroom.uvd", "--output", Path("/out.png"),
                                     "--log", Path("/out.log"), "--display-mode", "Shaded", "--texture-path", ULVANE_EXAMPLE_TEXTURES_DIR};
    if (withOlderRenderer) args.insert(args.end(), {"--plugin", ULVANE_PALVIO_MODULE});
    ASSERT_EQ(RunProgram(args), 0) << withOlderRenderer << "\n" << ReadAll(Path("/out.log"));
    const std::string log = ReadAll(Path("/out.log"));
    for (const char* line : {"View Perspective 480x320 in display mode Shaded", "Wrote", "(480x320)"})
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The older renderer's contents are kept as they are when it is missing.
    EXPECT_EQ(log.find("the material type palvio-chrome is not registered") != std::string::npos, !withOlderRenderer) << log;
    // An unregistered material type is only noted in the log; it must not count as a failure to
    // open the document.
    EXPECT_EQ(log.find("Document failed"), std::string::npos) << log;
    EXPECT_NE(ReadAll(Path("/out.png")).find("IDAT"), std::string::npos);
  }
}
