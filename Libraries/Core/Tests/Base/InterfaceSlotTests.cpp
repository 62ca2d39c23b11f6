// The core library's interfaces keep the slots of their published order, so
// that a client built against those headers calls the function it names;
// operations added later come after them.

#include <Orvex/IAssertHandler.h>
#include <Orvex/IAsset.h>
#include <Orvex/IConsole.h>
#include <Orvex/IFileConsoleInterface.h>
#include <Orvex/IFileObj.h>
#include <Orvex/IMgrAssets.h>
#include <Orvex/IMgrConsole.h>
#include <Orvex/IMgrFiles.h>
#include <Orvex/IRemoteConsoleInterface.h>
#include <Orvex/IUIConsoleInterface.h>
#include <Orvex/Network/IPacket.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "../../../Core/Tests/Support/VirtualSlot.h"

using namespace Orvex;
using namespace Orvex::Network;
using testing::IsEmpty;

namespace {

// GetType must come straight after the destructor. The file, window and remote console tests below
// start with the same two entries, so an operation inserted ahead of GetType in the base would
// also push their own operations along.
TEST(InterfaceSlotTests, ConsoleInterfaceBaseKeepsItsPublishedOrder) {
  // The order inside the braces is the expectation: an entry's place in the list says where its
  // operation belongs. The text is a label, while the member pointer selects the function that is
  // checked, so the two have to be kept in step by hand. A passing check returns an empty
  // collection; when it is not empty, gmock prints what it holds.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
              }),
              IsEmpty());
}

// The order matters in both directions here. Test code such as RecordingConsole derives from
// IConsole and overrides Print, so a library built against another order would reach the wrong
// override when it prints to such a console.
TEST(InterfaceSlotTests, ConsoleKeepsItsPublishedOrder) {
  // GetInterface is at place 1 and Print at place 2, counting the destructor as 0. Print can be
  // named without a cast because IConsole has a single Print; a second overload would make the
  // bare member pointer ambiguous, and the entry would then need a cast like those in the
  // manager's list.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetInterface", &IConsole::GetInterface),
                  Listed("Print", &IConsole::Print),
              }),
              IsEmpty());
}

// The wide-character form of each printing pair comes first.
TEST(InterfaceSlotTests, ConsoleManagerKeepsItsPublishedOrder) {
  // Counting the destructor as 0, the seventeen operations with a single form fill places 1 to 17,
  // and the eight printing pairs follow from 18 (wide Print) to 33 (narrow BlockEnd). The casts
  // pick one overload by its exact parameter list, including the trailing ellipsis. Swapping the
  // two members of a pair would still compile, but a client passing narrow text would then reach
  // the function that reads its format as wchar_t, so the label, the cast and the place have to
  // change together.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("AddConsole", &IMgrConsole::AddConsole),
          Listed("GetBuiltinConsole", &IMgrConsole::GetBuiltinConsole),
          Listed("RemoveConsole", &IMgrConsole::RemoveConsole),
          Listed("DestroyBuiltinConsole", &IMgrConsole::DestroyBuiltinConsole),
          Listed("ShutdownConsoles", &IMgrConsole::ShutdownConsoles),
          Listed("VisitConsoles", &IMgrConsole::VisitConsoles),
          Listed("SetUIConsole", &IMgrConsole::SetUIConsole),
          Listed("SetBuiltinUIConsole", &IMgrConsole::SetBuiltinUIConsole),
          Listed("OpenUIConsole", &IMgrConsole::OpenUIConsole),
          Listed("SetUIConsolePlacement", &IMgrConsole::SetUIConsolePlacement),
          Listed("SetUIConsoleTitle", &IMgrConsole::SetUIConsoleTitle),
          Listed("CloseUIConsole", &IMgrConsole::CloseUIConsole),
          Listed("SetPopupOnMessage", &IMgrConsole::SetPopupOnMessage),
          Listed("SetVerbosity", &IMgrConsole::SetVerbosity),
          Listed("GetVerbosity", &IMgrConsole::GetVerbosity),
          Listed("SetAssertOnError", &IMgrConsole::SetAssertOnError),
          Listed("GetAssertOnError", &IMgrConsole::GetAssertOnError),
          Listed("Print(int, int, const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(int, int, const wchar_t*, ...)>(&IMgrConsole::Print)),
          Listed("Print(int, int, const char*, ...)",
                 static_cast<void (IMgrConsole::*)(int, int, const char*, ...)>(&IMgrConsole::Print)),
          Listed("Debug(const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(const wchar_t*, ...)>(&IMgrConsole::Debug)),
          Listed("Debug(const char*, ...)", static_cast<void (IMgrConsole::*)(const char*, ...)>(&IMgrConsole::Debug)),
          Listed("Verbose(const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(const wchar_t*, ...)>(&IMgrConsole::Verbose)),
          Listed("Verbose(const char*, ...)",
                 static_cast<void (IMgrConsole::*)(const char*, ...)>(&IMgrConsole::Verbose)),
          Listed("Info(const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(const wchar_t*, ...)>(&IMgrConsole::Info)),
          Listed("Info(const char*, ...)", static_cast<void (IMgrConsole::*)(const char*, ...)>(&IMgrConsole::Info)),
          Listed("Warning(const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(const wchar_t*, ...)>(&IMgrConsole::Warning)),
          Listed("Warning(const char*, ...)",
                 static_cast<void (IMgrConsole::*)(const char*, ...)>(&IMgrConsole::Warning)),
          Listed("Error(const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(const wchar_t*, ...)>(&IMgrConsole::Error)),
          Listed("Error(const char*, ...)", static_cast<void (IMgrConsole::*)(const char*, ...)>(&IMgrConsole::Error)),
          Listed("BlockBegin(int, const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(int, const wchar_t*, ...)>(&IMgrConsole::BlockBegin)),
          Listed("BlockBegin(int, const char*, ...)",
                 static_cast<void (IMgrConsole::*)(int, const char*, ...)>(&IMgrConsole::BlockBegin)),
          Listed("BlockEnd(int, const wchar_t*, ...)",
                 static_cast<void (IMgrConsole::*)(int, const wchar_t*, ...)>(&IMgrConsole::BlockEnd)),
          Listed("BlockEnd(int, const char*, ...)",
                 static_cast<void (IMgrConsole::*)(int, const char*, ...)>(&IMgrConsole::BlockEnd)),
      }),
      IsEmpty());
}

// The file console's own three setters follow what it shares with the other console interfaces, so
// a client that holds only the base can still ask for GetType at the same place.
TEST(InterfaceSlotTests, FileConsoleInterfaceKeepsItsPublishedOrder) {
  // GetType is named through InterfaceBase because it belongs to the shared part of the table. The
  // file-specific operations then take places 2, 3 and 4, with the directory ahead of the file
  // name and the title last.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
                  Listed("SetDirectory", &IFileConsoleInterface::SetDirectory),
                  Listed("SetFileName", &IFileConsoleInterface::SetFileName),
                  Listed("SetTitle", &IFileConsoleInterface::SetTitle),
              }),
              IsEmpty());
}

// The window's own operations run open, placement, title, close. The manager lists its matching
// calls in that same order, from OpenUIConsole to CloseUIConsole, but the two tables are
// independent, and changing one does not move the other.
TEST(InterfaceSlotTests, WindowConsoleInterfaceKeepsItsPublishedOrder) {
  // SetTitle lands at place 4 here and also in the file console's list, yet these are separate
  // operations of separate interfaces. A pointer to one must not be used as the other just because
  // the places agree.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
                  Listed("Open", &IUIConsoleInterface::Open),
                  Listed("SetPlacement", &IUIConsoleInterface::SetPlacement),
                  Listed("SetTitle", &IUIConsoleInterface::SetTitle),
                  Listed("Close", &IUIConsoleInterface::Close),
              }),
              IsEmpty());
}

// Operations 4 and 6 have no behaviour; they hold their slots.
TEST(InterfaceSlotTests, RemoteConsoleInterfaceKeepsItsPublishedOrder) {
  // Counting the destructor as 0 puts Reserved at 4 and ReservedToo at 6, which is how the numbers
  // above are meant. Taking Reserved out would pull Connect from 5 down to 4, and a client calling
  // Connect by its old place would run ReservedToo instead. The two placeholders are therefore
  // listed and checked like working operations.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &InterfaceBase::GetType),
                  Listed("LaunchViewer", &IRemoteConsoleInterface::LaunchViewer),
                  Listed("ConnectLocal", &IRemoteConsoleInterface::ConnectLocal),
                  Listed("Reserved", &IRemoteConsoleInterface::Reserved),
                  Listed("Connect", &IRemoteConsoleInterface::Connect),
                  Listed("ReservedToo", &IRemoteConsoleInterface::ReservedToo),
              }),
              IsEmpty());
}

// IPacket is listed with a GetType of its own, not the one from InterfaceBase that the console
// interfaces use, so this order has to be kept separately from theirs.
TEST(InterfaceSlotTests, PacketKeepsItsPublishedOrder) {
  // Data comes before size here, at places 2 and 3. IAssetData below has the two the other way
  // round, so neither list can serve as a pattern for the other.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetType", &IPacket::GetType),
                  Listed("GetData", &IPacket::GetData),
                  Listed("GetSize", &IPacket::GetSize),
              }),
              IsEmpty());
}

// With one operation after the destructor, this table is the part that the window-parented handler
// extends in the next test.
TEST(InterfaceSlotTests, AssertHandlerKeepsItsPublishedOrder) {
  // Assert has to stay at place 1. Code that holds a plain IAssertHandler pointer may be given the
  // window-parented kind, and it calls through this place in both cases.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Assert", &IAssertHandler::Assert),
              }),
              IsEmpty());
}

// The window-parented handler adds its one operation after the handler's.
TEST(InterfaceSlotTests, WindowAssertHandlerKeepsItsPublishedOrder) {
  // Assert is named through the derived handler, yet is still expected at place 1, where the base
  // test has it. SetParentWindow takes place 2, so an operation later appended to IAssertHandler
  // itself would push it to 3 and break clients of the derived interface.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Assert", &IAssertHandler_Windows::Assert),
                  Listed("SetParentWindow", &IAssertHandler_Windows::SetParentWindow),
              }),
              IsEmpty());
}

// This interface mixes overloads on const char* and const std::string&, and the order within a
// pair is not the same throughout, so it cannot be worked out from one pair and applied to the
// rest.
TEST(InterfaceSlotTests, FileManagerKeepsItsPublishedOrder) {
  // IsDirectory and IsFile have the const char* form first, at places 2 and 4, with the string
  // forms at 3 and 5. OpenFile is the other way round: the string form is at 7 and the const char*
  // form at 8. Getting a pair wrong would hand a std::string object to code that expects a
  // character pointer, or the reverse. The casts also fix the return type, so changing bool or
  // IFileObj* stops this list from compiling.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("Release", &IMgrFiles::Release),
          Listed("IsDirectory(const char*)", static_cast<bool (IMgrFiles::*)(const char*)>(&IMgrFiles::IsDirectory)),
          Listed("IsDirectory(const std::string&)",
                 static_cast<bool (IMgrFiles::*)(const std::string&)>(&IMgrFiles::IsDirectory)),
          Listed("IsFile(const char*)", static_cast<bool (IMgrFiles::*)(const char*)>(&IMgrFiles::IsFile)),
          Listed("IsFile(const std::string&)",
                 static_cast<bool (IMgrFiles::*)(const std::string&)>(&IMgrFiles::IsFile)),
          Listed("ListFiles", &IMgrFiles::ListFiles),
          Listed("OpenFile(const std::string&, int)",
                 static_cast<IFileObj* (IMgrFiles::*)(const std::string&, int)>(&IMgrFiles::OpenFile)),
          Listed("OpenFile(const char*, int)",
                 static_cast<IFileObj* (IMgrFiles::*)(const char*, int)>(&IMgrFiles::OpenFile)),
          Listed("CloseFile", &IMgrFiles::CloseFile),
          Listed("CloseAllFiles", &IMgrFiles::CloseAllFiles),
          Listed("ReadWholeFile", &IMgrFiles::ReadWholeFile),
          Listed("FreeBuffer", &IMgrFiles::FreeBuffer),
          Listed("GetLastError", &IMgrFiles::GetLastError),
          Listed("OpenFileDialog", &IMgrFiles::OpenFileDialog),
          Listed("SaveFileDialog", &IMgrFiles::SaveFileDialog),
          Listed("GetUniversalName", &IMgrFiles::GetUniversalName),
      }),
      IsEmpty());
}

// ReadWord holds the slot of the formatted word read, with the buffer's size.
TEST(InterfaceSlotTests, FileObjectKeepsItsPublishedOrder) {
  // The Read overloads are not all neighbours: the raw read is at place 9, ReadWord at 10, and the
  // typed reads for unsigned, unsigned long and float at 11, 12 and 13. The raw read returns
  // size_t while the typed ones return int, which is why their casts differ in more than the
  // parameters. unsigned and unsigned long are distinct types even on platforms where they have
  // the same size, so both need an entry.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetName", &IFileObj::GetName),
                  Listed("GetNameLength", &IFileObj::GetNameLength),
                  Listed("SetFile", &IFileObj::SetFile),
                  Listed("GetFile", &IFileObj::GetFile),
                  Listed("IsOpen", &IFileObj::IsOpen),
                  Listed("GetSize", &IFileObj::GetSize),
                  Listed("Printf", &IFileObj::Printf),
                  Listed("ReadLine", &IFileObj::ReadLine),
                  Listed("Read(void*, size_t)", static_cast<size_t (IFileObj::*)(void*, size_t)>(&IFileObj::Read)),
                  Listed("ReadWord", &IFileObj::ReadWord),
                  Listed("Read(unsigned*)", static_cast<int (IFileObj::*)(unsigned*)>(&IFileObj::Read)),
                  Listed("Read(unsigned long*)", static_cast<int (IFileObj::*)(unsigned long*)>(&IFileObj::Read)),
                  Listed("Read(float*)", static_cast<int (IFileObj::*)(float*)>(&IFileObj::Read)),
                  Listed("Write", &IFileObj::Write),
                  Listed("Flush", &IFileObj::Flush),
                  Listed("Tell", &IFileObj::Tell),
                  Listed("Seek", &IFileObj::Seek),
              }),
              IsEmpty());
}

// Acquiring and releasing each come in two forms, and a client picks between them by place alone
// once it is compiled, so the order within each pair is as binding as the order of the pairs.
TEST(InterfaceSlotTests, AssetManagerKeepsItsPublishedOrder) {
  // AcquireAsset with a translator is at place 2 and the shorter form at 3. If they changed
  // places, the callee would take the caller's int* for an IAssetDataTranslator*. ReleaseAsset by
  // pointer is at 4 and by path at 5; both pass something address-sized, so a swap would go
  // unnoticed until the wrong kind of object was read.
  EXPECT_THAT(
      MisplacedOperations({
          Destructor(),
          Listed("Exists", &IMgrAssets::Exists),
          Listed("AcquireAsset(const Path&, int, IAssetDataTranslator*, int*)",
                 static_cast<IAsset* (IMgrAssets::*)(const Path&, int, IAssetDataTranslator*, int*)>(
                     &IMgrAssets::AcquireAsset)),
          Listed("AcquireAsset(const Path&, int, int*)",
                 static_cast<IAsset* (IMgrAssets::*)(const Path&, int, int*)>(&IMgrAssets::AcquireAsset)),
          Listed("ReleaseAsset(IAsset*)", static_cast<bool (IMgrAssets::*)(IAsset*)>(&IMgrAssets::ReleaseAsset)),
          Listed("ReleaseAsset(const Path&)",
                 static_cast<bool (IMgrAssets::*)(const Path&)>(&IMgrAssets::ReleaseAsset)),
          Listed("AddSearchPath", &IMgrAssets::AddSearchPath),
          Listed("AddSearchPaths", &IMgrAssets::AddSearchPaths),
      }),
      IsEmpty());
}

// Asset data ends with its own Release, which is a separate operation from the manager's
// ReleaseAsset.
TEST(InterfaceSlotTests, AssetDataKeepsItsPublishedOrder) {
  // Size comes before data here, at places 1 and 2, with Release at 3. IPacket has data first.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("GetSize", &IAssetData::GetSize),
                  Listed("GetData", &IAssetData::GetData),
                  Listed("Release", &IAssetData::Release),
              }),
              IsEmpty());
}

// The third slot deletes the translator; a translator that names its own
// deleting operation (the photometric one) overrides this one.
TEST(InterfaceSlotTests, AssetTranslatorKeepsItsPublishedOrder) {
  // The third slot is counted with the destructor as the first, so DeleteThis is the last of these
  // three entries. An override reuses the slot of the function it overrides, which lets code
  // holding only the base pointer reach a translator's own deleting operation; a function that did
  // not override it would get a new slot and never be called that way.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Translate", &IAssetDataTranslator::Translate),
                  Listed("DeleteThis", &IAssetDataTranslator::DeleteThis),
              }),
              IsEmpty());
}

// IAsset has its own GetType among its queries, and it does not follow the destructor directly as
// the console interfaces' GetType does.
TEST(InterfaceSlotTests, AssetKeepsItsPublishedOrder) {
  // Counting the destructor as 0, the queries from GetStatus to GetDataPtr fill places 2 to 7,
  // Load and Unload are at 8 and 9, and the reference calls run from 10 to 12. AddReference and
  // RemoveReference are neighbours, so exchanging them would turn a client's acquire into a
  // release without a compile error.
  EXPECT_THAT(MisplacedOperations({
                  Destructor(),
                  Listed("Open", &IAsset::Open),
                  Listed("GetStatus", &IAsset::GetStatus),
                  Listed("GetPath", &IAsset::GetPath),
                  Listed("GetType", &IAsset::GetType),
                  Listed("GetData", &IAsset::GetData),
                  Listed("GetDataSize", &IAsset::GetDataSize),
                  Listed("GetDataPtr", &IAsset::GetDataPtr),
                  Listed("Load", &IAsset::Load),
                  Listed("Unload", &IAsset::Unload),
                  Listed("AddReference", &IAsset::AddReference),
                  Listed("RemoveReference", &IAsset::RemoveReference),
                  Listed("GetReferenceCount", &IAsset::GetReferenceCount),
              }),
              IsEmpty());
}

}  // namespace
