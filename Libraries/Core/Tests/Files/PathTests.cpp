/*
 * Pins how text is turned into a normal form with forward slashes and split into root,
 * directories, stem and extension. A table checks the parts and the text put together from them,
 * for refused input as well. The other tests build on that form: hashing reads it, concatenation
 * joins two parsed paths, and each setter changes one part and leaves the joined text up to date.
 */
#include <gtest/gtest.h>

#include <string>

#include <Orvex/Path.h>

using Orvex::Path;

namespace {

// The parts hold for rows with valid false too, so what survives a refused parse is pinned:
// "dir/fi?le.txt" keeps "dir" but no file name, and "a/b|c/d" keeps the directories before the bad
// one.
struct ParseCase {
  const char* text;
  bool valid;
  const char* root;
  const char* directories;
  const char* stem;
  const char* extension;
  const char* parent;
  const char* whole;
};

// A ".." removes the directory before it: "a/../../b" loses "a" to the first and keeps the second,
// giving "../b", still valid. Text that starts with ".." is not valid, though its parts are filled
// in. The last dot splits the name, so "file.tar.gz" has the stem "file.tar".
const ParseCase kParseCases[] = {
    // text                          valid  root          dirs                 stem        ext    parent              whole
    {"", true, "", "", "", "", "", ""},
    {"C:\\data\\..\\x\\file.tar.gz", true, "C:/", "x", "file.tar", "gz", "C:/x", "C:/x/file.tar.gz"},
    {"resources\\effects\\", true, "", "resources/effects", "", "", "resources/effects", "resources/effects"},
    {"d:/a/b.txt", true, "d:/", "a", "b", "txt", "d:/a", "d:/a/b.txt"},
    {"/usr/lib/x.so", true, "/", "usr/lib", "x", "so", "/usr/lib", "/usr/lib/x.so"},
    {"\\\\server\\share\\f.txt", true, "//server/", "share", "f", "txt", "//server/share", "//server/share/f.txt"},
    {"a/./b//c\\\\d.e", true, "", "a/b/c", "d", "e", "a/b/c", "a/b/c/d.e"},
    {"a/../../b", true, "", "..", "b", "", "..", "../b"},
    {".hidden", true, "", "", "", "hidden", "", ".hidden"},
    {"noext", true, "", "", "noext", "", "", "noext"},
    {"../up.txt", false, "", "..", "up", "txt", "..", "../up.txt"},
    {"\\\\server", false, "", "", "", "", "", ""},
    {"\\\\ser?ver\\x", false, "", "", "", "", "", ""},
    {"C:file", false, "", "", "", "", "", ""},
    {"dir/fi?le.txt", false, "", "dir", "", "", "dir", "dir"},
    {"di*r/file.txt", false, "", "", "", "", "", ""},
    {"a/b|c/d", false, "", "a", "", "", "a", "a"},
};

TEST(Path, ParsesTheTable) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    Path path(c.text);
    EXPECT_EQ(path.IsValid(), c.valid);
    EXPECT_EQ(path.Root(), c.root);
    EXPECT_EQ(path.Directories(), c.directories);
    EXPECT_EQ(path.Stem(), c.stem);
    EXPECT_EQ(path.Extension(), c.extension);
    EXPECT_EQ(path.ParentPath(), c.parent);
    EXPECT_EQ(path.AsString(), c.whole);
    EXPECT_STREQ(path.AsChar(), c.whole);
    EXPECT_EQ(path.IsRelative(), std::string(c.root).empty());
    // An empty file name is what makes a directory, so "noext" counts as a file and
    // "resources\effects\" as a directory.
    EXPECT_EQ(path.IsDirectory(), path.Filename().empty());
  }
}

TEST(Path, DefaultIsEmptyAndNotValidWhileEmptyTextIsValid) {
  EXPECT_FALSE(Path().IsValid());
  Path empty("");
  EXPECT_TRUE(empty.IsValid());
  EXPECT_TRUE(empty.IsDirectory());
  EXPECT_TRUE(empty.IsRelative());
}

TEST(Path, RepeatedSeparatorsStayInTheDirectoryList) {
  Path path("a//b/c.txt");
  // The list keeps the empty name between the two slashes, while the joined text skips it, so
  // joining the list by hand would not give Directories().
  EXPECT_EQ(path.DirectoryList(), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(path.Directories(), "a/b");
  EXPECT_EQ(path.Filename(), "c.txt");
}

TEST(Path, FileDirectlyUnderARootParsesBackToItself) {
  for (const char* text : {"/a.txt", "C:\\a.txt", "\\\\srv\\a.txt"}) {
    SCOPED_TRACE(text);
    Path path(text);
    ASSERT_TRUE(path.IsValid());
    // The root ends in its own slash, so no other goes between it and the name: "//srv/" and
    // "a.txt" give "//srv/a.txt".
    EXPECT_EQ(path.AsString(), path.Root() + "a.txt");
    Path again(path.AsString());
    EXPECT_TRUE(again.IsValid());
    EXPECT_EQ(again.AsString(), path.AsString());
    EXPECT_EQ(again.Root(), path.Root());
  }
}

TEST(Path, HashIsOfTheNormalForm) {
  EXPECT_EQ(Path("a\\b\\c.txt").Hash(), Path("a/b/c.txt").Hash());
  EXPECT_EQ(Path("a/./x/../b//c.txt").Hash(), Path("a/b/c.txt").Hash());
  EXPECT_NE(Path("A/b/c.txt").Hash(), Path("a/b/c.txt").Hash());
  EXPECT_EQ(Path("").Hash(), 0u);
  // h = h * 53 + byte, bytes signed: "ab" and a byte above 127.
  EXPECT_EQ(Path("ab").Hash(), 97u * 53u + 98u);
  // As a signed byte 0xE9 is 233 - 256 = -23, which wraps round when made unsigned; reading bytes
  // as unsigned would change the hash of such names.
  EXPECT_EQ(Path("\xE9").Hash(), static_cast<unsigned>(-23));
}

TEST(Path, ConcatenateJoinsARelativePathOntoADirectory) {
  Path folder("resources\\effects\\");
  ASSERT_TRUE(folder.Concatenate(Path("Classes\\a.orfx")));
  EXPECT_EQ(folder.AsString(), "resources/effects/Classes/a.orfx");
  EXPECT_EQ(folder.Filename(), "a.orfx");

  Path rooted("/base/");
  // The ".." takes away "base" of the folder. The same text parsed alone is not valid, yet it may
  // be joined.
  ASSERT_TRUE(rooted.Concatenate(Path("../x/y.dat")));
  EXPECT_EQ(rooted.AsString(), "/x/y.dat");
}

TEST(Path, ConcatenateRefusals) {
  Path file("dir/file.txt");
  // A path with a file name cannot take more parts; the refusal leaves it unchanged.
  EXPECT_FALSE(file.Concatenate(Path("more/b.txt")));
  EXPECT_EQ(file.AsString(), "dir/file.txt");

  Path folder("dir/");
  EXPECT_FALSE(folder.Concatenate(Path("/abs/b.txt")));
  EXPECT_EQ(folder.AsString(), "dir");

  // An invalid relative part makes the result invalid.
  ASSERT_TRUE(folder.Concatenate(Path("b?.txt")));
  // The join itself returned true, so a caller has to ask IsValid() as well.
  EXPECT_FALSE(folder.IsValid());
}

TEST(Path, SettersReplaceOnePartAndUpdate) {
  Path path("C:/a/b/name.txt");
  path.SetFilename("archive.tar.gz");
  EXPECT_EQ(path.Stem(), "archive.tar");
  EXPECT_EQ(path.Extension(), "gz");
  // Dropping "gz" leaves the dot inside the stem, and the next SetStem replaces all of
  // "archive.tar".
  path.SetExtension("");
  EXPECT_EQ(path.AsString(), "C:/a/b/archive.tar");
  path.SetStem("s");
  path.SetExtension("x");
  path.SetDirectories("\\p\\\\q\\");
  // Unlike parsing a whole path, SetDirectories drops the empty names of repeated slashes.
  EXPECT_EQ(path.DirectoryList(), (std::vector<std::string>{"p", "q"}));
  path.SetRoot("/");
  EXPECT_EQ(path.AsString(), "/p/q/s.x");
  EXPECT_EQ(path.ParentPath(), "/p/q");
  path.SetFilename("plain");
  // A name without a dot also clears the extension "x" set before.
  EXPECT_EQ(path.AsString(), "/p/q/plain");

  path.Clear();
  EXPECT_FALSE(path.IsValid());
  EXPECT_TRUE(path.Root().empty());
  path.Set("again.txt");
  EXPECT_TRUE(path.IsValid());
  EXPECT_EQ(path.AsString(), "again.txt");
}

}  // namespace
