// The plug-in's settings record (its own archive chunk, the one lights and
// documents carry) read from a host archive made of the input bytes. A record
// that reads is written and read back to the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <ui/Dialog.h>
#include <ui/TestControl.h>
#include <ulvane/KvArchive.h>

#include "Base/TolvekEntityUserData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A record of a newer release tells the user through a message box: answer
  // it quietly and keep no record of it from one input to the next.
  ui::test::Reset();
  ui::test::SetMessageBoxHook([](const ui::test::RecordedMessageBox&) { return IDOK; });

  KV_BinaryArchive archive(std::vector<uint8_t>(data, data + size));
  CTolvekEntityUserData record;
  if (!record.Read(archive)) return 0;
  KV_BinaryArchive written;
  if (!record.Write(written)) abort();
  KV_BinaryArchive again(written.Data());
  CTolvekEntityUserData reread;
  if (!reread.Read(again) || reread.Root()->DataCRC() != record.Root()->DataCRC() || again.Remaining() != 0) abort();
  return 0;
}
