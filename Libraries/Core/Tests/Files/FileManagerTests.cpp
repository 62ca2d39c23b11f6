/*
 * Checks the file manager and its file objects on real files in a temporary folder. The manager
 * hands out one shared object per name, counts its users and closes the stream when the last one
 * closes. The tests also cover reading whole files, listing folders, stream operations and the
 * file dialogs, which are answered by a test hook. The singleton is tested apart, including its
 * state during process exit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <Orvex/MgrFiles.h>
#include <ui/CommonDialogs.h>
#include <ui/TestControl.h>

#include "Support/TempFolder.h"

using namespace Orvex;

namespace {

// Each test gets its own manager instead of the singleton, so open files and the last error code
// do not carry over.
class FileManager : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.Ok()); }
  TempFolder temp;
  MgrFiles files;
};

TEST_F(FileManager, PathTests) {
  std::string file = temp.Write("a.txt", "x");
  EXPECT_TRUE(files.IsFile(file));
  EXPECT_FALSE(files.IsDirectory(file));
  EXPECT_TRUE(files.IsDirectory(temp.Path()));
  EXPECT_FALSE(files.IsFile(temp.Path().c_str()));
  EXPECT_FALSE(files.IsFile(temp.Join("missing")));
  // The cast picks the const char* overload; a bare nullptr would fit std::string as well.
  EXPECT_FALSE(files.IsDirectory(static_cast<const char*>(nullptr)));
  // A backslash separates names like a slash.
  EXPECT_TRUE(files.IsFile(temp.Path() + "\\a.txt"));
}

TEST_F(FileManager, OpenSharesByNameAndCountsCloses) {
  std::string name = temp.Write("shared.txt", "abc");
  IFileObj* first = files.OpenFile(name, IMgrFiles::kModeRead);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->IsOpen(), 1);
  EXPECT_STREQ(first->GetName(), name.c_str());
  EXPECT_EQ(first->GetNameLength(), name.size());
  // The second open is shared whatever its mode, and does not truncate.
  IFileObj* second = files.OpenFile(name.c_str(), IMgrFiles::kModeReadWrite);
  // One object now has two users, and each of them owes a CloseFile.
  EXPECT_EQ(second, first);
  // A fresh open in this mode would have emptied the file.
  EXPECT_EQ(temp.Read("shared.txt"), "abc");

  EXPECT_TRUE(files.CloseFile(first));
  // Still open for the other user: the stream works.
  char buffer[4] = {};
  EXPECT_EQ(second->Read(buffer, 3), 3u);
  EXPECT_STREQ(buffer, "abc");
  // The last user's close really closes the file, so first and second must not be used after this.
  EXPECT_TRUE(files.CloseFile(second));
  // Closed now: the next open makes a new object with a fresh share count.
  IFileObj* third = files.OpenFile(name, IMgrFiles::kModeRead);
  ASSERT_NE(third, nullptr);
  EXPECT_TRUE(files.CloseFile(third));
  // Null is refused without touching the error code, as the next check shows.
  EXPECT_FALSE(files.CloseFile(nullptr));
  EXPECT_EQ(files.GetLastError(), IMgrFiles::kErrorNone);
}

TEST_F(FileManager, NamesDifferingInCaseAreDifferentObjects) {
  std::string lower = temp.Write("case.txt", "1");
  std::string upper = temp.Join("CASE.txt");
  IFileObj* a = files.OpenFile(lower, IMgrFiles::kModeRead);
  // The upper-case file does not exist yet, so it needs the mode that creates files.
  IFileObj* b = files.OpenFile(upper, IMgrFiles::kModeReadWrite);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(files.CloseAllFiles());
}

TEST_F(FileManager, OpenFailuresLeaveTheirCode) {
  // 2 is neither of the two modes, and this is reported ahead of any attempt to open.
  EXPECT_EQ(files.OpenFile(temp.Join("x.txt"), 2), nullptr);
  EXPECT_EQ(files.GetLastError(), IMgrFiles::kErrorBadMode);
  EXPECT_EQ(files.OpenFile(temp.Join("missing.txt"), IMgrFiles::kModeRead), nullptr);
  EXPECT_EQ(files.GetLastError(), IMgrFiles::kErrorNotOpened);
  // Success leaves the code as it was.
  IFileObj* made = files.OpenFile(temp.Join("made.txt"), IMgrFiles::kModeReadWrite);
  ASSERT_NE(made, nullptr);
  // Because success does not reset the code, it only tells something right after a call that
  // failed.
  EXPECT_EQ(files.GetLastError(), IMgrFiles::kErrorNotOpened);
  EXPECT_TRUE(temp.Exists("made.txt"));
}

TEST_F(FileManager, CloseRefusesAnObjectItNeverOpened) {
  // A file object made outside the manager, on the stack, which the manager must neither close nor
  // delete.
  FileObj stranger("elsewhere");
  EXPECT_FALSE(files.CloseFile(&stranger));
}

TEST_F(FileManager, ReadWholeFileOfAnEmptyFile) {
  std::string name = temp.Write("empty.bin", "");
  // 99 is a marker that shows the call really writes the size.
  size_t size = 99;
  char* bytes = files.ReadWholeFile(name.c_str(), &size, true);
  ASSERT_NE(bytes, nullptr);
  // With true a zero byte is appended and counted, so an empty file gives size 1.
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(bytes[0], '\0');
  files.FreeBuffer(bytes);

  size = 99;
  bytes = files.ReadWholeFile(name.c_str(), &size, false);
  // An empty file still yields a buffer, which keeps null free to mean failure.
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 0u);
  files.FreeBuffer(bytes);

  size = 99;
  EXPECT_EQ(files.ReadWholeFile(temp.Join("missing").c_str(), &size, true), nullptr);
  EXPECT_EQ(size, 0u);
  files.FreeBuffer(nullptr);
}

TEST_F(FileManager, ReadWholeFileLeavesAnOpenFileWhereItWas) {
  std::string name = temp.Write("data.txt", "0123456789");
  IFileObj* open = files.OpenFile(name, IMgrFiles::kModeRead);
  ASSERT_NE(open, nullptr);
  // Moves off the start, so that a read through the shared stream would show up in Tell below.
  ASSERT_TRUE(open->Seek(4, IFileObj::kSeekStart));

  size_t size = 0;
  char* bytes = files.ReadWholeFile(name.c_str(), &size, true);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 11u);
  // Ten characters plus the appended zero; length 11 takes in the literal's own terminator.
  EXPECT_EQ(std::string(bytes, size), std::string("0123456789", 11));
  files.FreeBuffer(bytes);

  EXPECT_EQ(open->Tell(), 4);
  // The open object is still there for its owner.
  EXPECT_TRUE(files.CloseFile(open));
  // Reading the whole file left no extra share behind, so the owner's single close was the last
  // one.
  EXPECT_FALSE(files.CloseFile(open));
}

TEST_F(FileManager, FileObjectStreamOperations) {
  IFileObj* file = files.OpenFile(temp.Join("rw.txt"), IMgrFiles::kModeReadWrite);
  ASSERT_NE(file, nullptr);
  const char text[] = "word 42 7 2.5\nsecond line\n";
  EXPECT_EQ(file->Write(text, strlen(text)), strlen(text));
  EXPECT_EQ(file->Flush(), 0);
  EXPECT_EQ(file->GetSize(), static_cast<long>(strlen(text)));
  EXPECT_EQ(file->Tell(), static_cast<long>(strlen(text)));
  EXPECT_EQ(file->Printf("%d", 5), 0);

  // Seek origins: 0 current, 1 start, 2 end; anything else refused.
  struct SeekCase {
    long offset;
    int origin;
    bool ok;
    long position;
  };
  // Each case starts where the one before ended: 2 from the start, then 3 further to 5, then 5
  // before the end. The last two are refused, one for its origin and one for a position before the
  // start, and leave the position alone.
  const SeekCase seeks[] = {{2, IFileObj::kSeekStart, true, 2}, {3, IFileObj::kSeekCurrent, true, 5},
                            {-5, IFileObj::kSeekEnd, true, static_cast<long>(strlen(text)) - 5},
                            {0, 3, false, static_cast<long>(strlen(text)) - 5},
                            {-1, IFileObj::kSeekStart, false, static_cast<long>(strlen(text)) - 5}};
  for (const SeekCase& s : seeks) {
    SCOPED_TRACE(s.origin);
    EXPECT_EQ(file->Seek(s.offset, s.origin), s.ok);
    EXPECT_EQ(file->Tell(), s.position);
  }

  ASSERT_TRUE(file->Seek(0, IFileObj::kSeekStart));
  // Room for two characters and the terminator.
  char word[3];
  EXPECT_EQ(file->ReadWord(word, sizeof word), 1);
  EXPECT_STREQ(word, "wo");  // cut to the buffer
  // Skips "word " to land on 42. The overload taken by the pointer's type then decides how the
  // text is parsed.
  ASSERT_TRUE(file->Seek(5, IFileObj::kSeekStart));
  unsigned u = 0;
  unsigned long ul = 0;
  float f = 0;
  EXPECT_EQ(file->Read(&u), 1);
  EXPECT_EQ(file->Read(&ul), 1);
  EXPECT_EQ(file->Read(&f), 1);
  EXPECT_EQ(u, 42u);
  EXPECT_EQ(ul, 7ul);
  EXPECT_FLOAT_EQ(f, 2.5f);
  char line[64];
  EXPECT_TRUE(file->ReadLine(line, sizeof line));
  // Parsing 2.5 stops right after the number, so the rest of that line is just its newline.
  EXPECT_STREQ(line, "\n");
  EXPECT_TRUE(file->ReadLine(line, sizeof line));
  EXPECT_STREQ(line, "second line\n");
  // At the end of the file there is no line left to give.
  EXPECT_FALSE(file->ReadLine(line, sizeof line));
  EXPECT_TRUE(files.CloseFile(file));
}

// A file object made directly has only a name. Each call has to return its zero, false or null
// instead of reaching for a stream.
TEST(FileObject, WithoutAStreamEverythingAnswersNothing) {
  FileObj file("none");
  char buffer[8];
  unsigned u;
  EXPECT_EQ(file.IsOpen(), 0);
  EXPECT_EQ(file.GetFile(), nullptr);
  EXPECT_EQ(file.GetSize(), 0);
  EXPECT_FALSE(file.ReadLine(buffer, sizeof buffer));
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  EXPECT_EQ(file.Read(&u), 0);
  EXPECT_EQ(file.Write("x", 1), 0u);
  EXPECT_FALSE(file.Seek(0, IFileObj::kSeekStart));
}

TEST_F(FileManager, ListFilesSkipsFoldersAndKeepsWhatWasThere) {
  // mkdir makes one level at a time, so the parent comes first.
  ASSERT_EQ(mkdir(temp.Join("only").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(temp.Join("only/sub1").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(temp.Join("only/sub2").c_str(), 0700), 0);
  std::vector<std::string> names = {"kept"};
  EXPECT_TRUE(files.ListFiles(temp.Join("only"), names));
  // The list is appended to, not replaced, and the two subfolders add nothing to it.
  EXPECT_EQ(names, std::vector<std::string>{"kept"});

  // A file one level down must not appear, as the listing does not descend into subfolders.
  temp.Write("only/sub1/inner.txt", "");
  temp.Write("only/a.txt", "");
  temp.Write("only/b.dat", "");
  names.clear();
  EXPECT_TRUE(files.ListFiles(temp.Join("only") + "\\", names));
  // Directory entries come in no set order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.dat"}));

  EXPECT_FALSE(files.ListFiles(temp.Join("missing"), names));
  // One character over the limit is refused.
  EXPECT_FALSE(files.ListFiles(std::string(MgrFiles::kMaxFolderName + 1, 'a'), names));
}

TEST_F(FileManager, UniversalNameIsTheLocalPathCutToFit) {
  char out[IMgrFiles::kMaxPath];
  EXPECT_TRUE(files.GetUniversalName("/data/x.txt", out));
  EXPECT_STREQ(out, "/data/x.txt");
  std::string longName(IMgrFiles::kMaxPath + 40, 'n');
  // A name that does not fit is cut to kMaxPath - 1 characters plus the terminator, and false
  // reports the cut. A name of exactly that length still fits whole.
  EXPECT_FALSE(files.GetUniversalName(longName.c_str(), out));
  EXPECT_EQ(strlen(out), IMgrFiles::kMaxPath - 1);
  std::string exact(IMgrFiles::kMaxPath - 1, 'e');
  EXPECT_TRUE(files.GetUniversalName(exact.c_str(), out));
  EXPECT_EQ(std::string(out), exact);
}

TEST_F(FileManager, DialogsGoThroughTheDesktopFileDialog) {
  // The hook and the recorded dialogs are global, so anything left by another test is cleared
  // first.
  ui::test::Reset();
  char name[IMgrFiles::kMaxPath] = "start.txt";
  // Label and pattern pairs, each ended by a zero. The literal's own terminator supplies the
  // second zero that ends the list.
  const char filter[] = "Text\0*.txt\0All\0*.*\0";
  // Without an answer the dialog is cancelled and the buffer kept.
  EXPECT_FALSE(files.OpenFileDialog(nullptr, name, filter, "txt", "/data"));
  EXPECT_STREQ(name, "start.txt");

  std::string chosen = "/chosen/file.txt";
  // Captures chosen by reference, so assigning to it later changes what the next dialog answers.
  ui::test::SetFileDialogHook([&](FileDialogRequest& request) {
    request.fileName = chosen;
    return true;
  });
  EXPECT_TRUE(files.OpenFileDialog(nullptr, name, filter, "txt", "/data"));
  EXPECT_STREQ(name, "/chosen/file.txt");
  chosen = "/saved.txt";
  EXPECT_TRUE(files.SaveFileDialog(nullptr, name, filter, "txt", "/data"));
  EXPECT_STREQ(name, "/saved.txt");
  // A chosen path longer than the caller's buffer is refused.
  chosen = std::string(IMgrFiles::kMaxPath, 'p');
  // kMaxPath characters leave no room for the terminator, so the call fails and the caller's name
  // stays as it was.
  EXPECT_FALSE(files.SaveFileDialog(nullptr, name, filter, "txt", "/data"));
  EXPECT_STREQ(name, "/saved.txt");

  std::vector<ui::test::RecordedFileDialog> shown = ui::test::FileDialogs();
  // The cancelled load, the answered load, the save and the refused save are all recorded, in that
  // order.
  ASSERT_EQ(shown.size(), 4u);
  const FileDialogRequest& open = shown[1].request;
  EXPECT_FALSE(shown[1].save);
  EXPECT_EQ(open.title, "Select File To Load");
  // The recorded request holds the name offered to the dialog, not the one the hook put in its
  // place.
  EXPECT_EQ(open.fileName, "start.txt");
  EXPECT_EQ(open.defaultExtension, "txt");
  EXPECT_EQ(open.initialFolder, "/data");
  EXPECT_EQ(open.maxFileName, IMgrFiles::kMaxPath);
  EXPECT_EQ(open.filters, (std::vector<std::pair<std::string, std::string>>{{"Text", "*.txt"}, {"All", "*.*"}}));
  EXPECT_EQ(open.flags, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  EXPECT_TRUE(shown[2].save);
  EXPECT_EQ(shown[2].request.title, "Select File To Save");
  EXPECT_EQ(shown[2].request.flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST);
  // Drops the hook before chosen, which it refers to, goes out of scope.
  ui::test::Reset();
}

TEST(FileManagerSingleton, IsMadeOnceAndItsReleaseKeepsIt) {
  IMgrFiles* manager = GetMgrFiles();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(GetMgrFiles(), manager);
  // Release does not end the singleton's life; the next call must return the same pointer.
  manager->Release();
  EXPECT_EQ(GetMgrFiles(), manager);
}

}  // namespace

namespace {

// Registered before the manager exists, so it runs after the manager's
// destruction at exit.
void ExitWithManagerState() { _exit(Orvex::GetMgrFiles() == nullptr ? 0 : 3); }

// The handler is registered before the manager is made, so at exit the manager is destroyed first
// and the handler then asks for it. Its _exit replaces the status: 0 if the answer is null, 3 if
// not, while 1 would mean the handler never ran. The file is left open on purpose, so the manager
// is destroyed while still holding one.
TEST(FileManagerSingletonDeathTest, AnswersNullOnceDestroyedAtExit) {
  EXPECT_EXIT(
      {
        atexit(ExitWithManagerState);
        IMgrFiles* manager = GetMgrFiles();
        manager->OpenFile("/dev/null", IMgrFiles::kModeRead);
        exit(1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
