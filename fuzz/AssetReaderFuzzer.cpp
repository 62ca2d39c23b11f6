// The asset reader: the input is written as a file and opened and loaded as a
// binary and as a text asset. With the first byte's low bit set the input
// after it becomes a well-formed scrambled file (header with the payload's
// digest), so the loads get past the digest check.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <Orvex/Asset.h>
#include <Orvex/Encryption.h>
#include <Orvex/Md5.h>

#include "FuzzInput.h"

using namespace Orvex;

namespace {

// The input's file lives in a folder of this process's own (mkdtemp, so no
// other user can predict or plant it), made at the first input. The file goes
// after every input and the folder at exit, on a campaign's end and on a
// replay alike; only an input that kills the process leaves them behind.
std::string& Folder() {
  static std::string folder;
  return folder;
}

void RemoveFolder() {
  unlink((Folder() + "/input.bin").c_str());
  rmdir(Folder().c_str());
}

std::string FilePath() {
  const char* base = getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/orvex-asset-fuzz-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) abort();
  Folder() = folder;
  atexit(RemoveFolder);
  return folder + "/input.bin";
}

std::string ScrambledFile(std::string payload) {
  unsigned char digest[Md5::kDigestSize];
  Md5::Digest(payload.data(), payload.size(), digest);
  Encryption::Encrypt(Encryption::kSchemeDefault, reinterpret_cast<unsigned char*>(payload.data()), payload.size());
  std::string file("PVOX\0ENC", 8);
  file.append(reinterpret_cast<const char*>(digest), sizeof(digest));
  return file + payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = FilePath();
  const bool scramble = (OrvexFuzz::TakeByte(data, size) & 1) != 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (scramble) bytes = ScrambledFile(bytes);
  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) abort();
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);

  for (int type : {IAsset::kTypeBinary, IAsset::kTypeText}) {
    Asset asset;
    if (asset.Open(Path(path), type)) asset.Load(nullptr);
  }
  unlink(path.c_str());
  return 0;
}
