#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <Orvex/PrivateFolder.h>

#include "Support/RootNamings.h"
#include "Support/TempFolder.h"

using namespace Orvex;

namespace {

struct FolderCase {
  const char* name;
  std::function<void(const TempFolder&, const std::string&)> prepare;  // what is at the path before
  bool trusted;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

void MakeFolder(const std::string& path, mode_t mode) {
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);  // past the umask
}

const FolderCase kFolderCases[] = {
    {"Missing", [](const TempFolder&, const std::string&) {}, true},
    {"PrivateAlready", [](const TempFolder&, const std::string& path) { MakeFolder(path, 0700); }, true},
    {"OpenToTheGroup", [](const TempFolder&, const std::string& path) { MakeFolder(path, 0750); }, false},
    {"OpenToEveryone", [](const TempFolder&, const std::string& path) { MakeFolder(path, 0777); }, false},
    {"LinkToAPrivateFolder",
     [](const TempFolder& temp, const std::string& path) {
       MakeFolder(temp.Join("elsewhere"), 0700);
       ASSERT_EQ(symlink(temp.Join("elsewhere").c_str(), path.c_str()), 0);
     },
     false},
    {"PlainFile", [](const TempFolder& temp, const std::string& path) { temp.Write("private", "x"); }, false},
};

class PrivateFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PrivateFolder, TrustedOnlyWhenClosedToOthers) {
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string path = temp.Join("private");
  GetParam().prepare(temp, path);
  EXPECT_EQ(EnsurePrivateFolder(path), GetParam().trusted);
  if (GetParam().trusted) {
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrivateFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A root and a folder inside it, named so that the system would read a
// link's target (a slash at the end, repeated slashes, a "." component) or
// go up through a link (".."): a link is refused however it is named, and
// nothing is made through it; a missing root and folder are made, each
// with mode 0700, and checked.
TEST(PrivateFolders, ALinkIsRefusedHoweverItIsNamedAndAMissingRootIsMade) {
  for (const RootNaming& c : kRootNamings) {
    TempFolder temp;
    ASSERT_TRUE(temp.Ok());
    ASSERT_TRUE(LayOutRoots(temp.Path())) << c.name;
    std::string why;
    EXPECT_EQ(EnsurePrivateFolders(temp.Join(c.root), temp.Join(c.folder), &why), c.usable) << c.name << ": " << why;
    EXPECT_TRUE(TargetEmpty(temp.Path())) << c.name;
    if (c.usable) {
      EXPECT_EQ(FirstNotPrivate(temp.Path(), c.folder), "") << c.name;
    } else {
      EXPECT_FALSE(why.empty()) << c.name;
    }
  }
  // One folder alone: a link named with a slash or a dot at the end.
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  ASSERT_EQ(mkdir(temp.Join("target").c_str(), 0700), 0);
  ASSERT_EQ(symlink(temp.Join("target").c_str(), temp.Join("link").c_str()), 0);
  for (const char* named : {"link/", "link//", "link/.", "link/./"}) EXPECT_FALSE(EnsurePrivateFolder(temp.Join(named))) << named;
  EXPECT_TRUE(EnsurePrivateFolder(temp.Join("target/")));
}

// Another owner can only be arranged by the superuser.
TEST(PrivateFolderOwner, AFolderOfAnotherUserIsNotTrusted) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser to give the folder away";
  TempFolder temp;
  ASSERT_TRUE(temp.Ok());
  const std::string path = temp.Join("private");
  MakeFolder(path, 0700);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(EnsurePrivateFolder(path));
}

}  // namespace
