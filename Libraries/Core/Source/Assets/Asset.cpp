/*
 * Loads a file into memory as text or binary data, after undoing an optional encryption marked by
 * a header. Open must come first: it checks the path, type and header and settles the mode, scheme
 * and payload size without reading the payload. Load relies on those values to read, decrypt and
 * verify the bytes, then hands them to a translator or wraps them as raw data. The asset holds the
 * resulting data until Unload releases it. The reference count is kept apart from this: letting it
 * fall to zero does not unload anything.
 */
#include <Orvex/Asset.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <Orvex/Encryption.h>
#include <Orvex/Md5.h>

namespace Orvex {

namespace {

const char kMagic[] = "PVOX";
const char kScrambledMark[] = "ENC";
// The scheme byte sits between the two marks: bytes 0 to 3 hold the magic, byte 4 the scheme and
// bytes 5 to 7 the second mark.
const size_t kSchemeOffset = 4;

bool HasHeaderMarks(const unsigned char* header) {
  return memcmp(header, kMagic, 4) == 0 && memcmp(header + kSchemeOffset + 1, kScrambledMark, 3) == 0;
}

// unique_ptr does not call its deleter for null, so a failed fopen leads to no fclose.
struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

}  // namespace

const char* IAsset::StatusString(const Status& status) {
  switch (status) {
    case kUnknown: return "Unknown";
    case kUnloaded: return "Unloaded";
    case kLoaded: return "Loaded";
    case kInvalidPath: return "Invalid Path";
    case kInvalidType: return "Invalid Type";
    case kInvalidFileFormat: return "Invalid File Format";
    case kInvalidEncryptionScheme: return "Invalid Encryption Scheme";
    case kInvalidCRC: return "Invalid CRC";
    case kUnreadableFile: return "Unreadable File";
    case kOutOfMemory: return "Out of Memory";
    case kReferenceUnderflow: return "Reference Underflow";
    case kNotFoundOnSearchPath: return "Not found on Search Path";
    case kConflictingType: return "Conflicting Type";
    case kTranslationFailed: return "Translation Failed";
  }
  return "(unknown status)";
}

// Results are gathered in locals and stored at the end, so the path, type, scheme and payload size
// keep their old values when a check fails.
bool Asset::Open(const Path& path, int type) {
  if (!path.IsValid()) return Fail(kInvalidPath);
  if (type == kTypeInvalid) return Fail(kInvalidType);

  struct stat info;
  if (stat(path.AsChar(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return Fail(kUnreadableFile);
  size_t fileSize = static_cast<size_t>(info.st_size);
  // -1 stands for a plain file; Load tests for scheme >= 0 before it expects a header.
  int scheme = -1;
  size_t payloadSize = fileSize;

  // A file shorter than a header cannot be an encrypted one and is taken as plain.
  if (fileSize >= kHeaderSize) {
    unsigned char header[kHeaderSize];
    FileHandle file(fopen(path.AsChar(), "rb"));
    if (!file || fread(header, 1, kHeaderSize, file.get()) != kHeaderSize) return Fail(kUnreadableFile);
    if (HasHeaderMarks(header)) {
      // With both marks present, an unknown scheme is an error; the file is not passed off as
      // plain data.
      if (header[kSchemeOffset] != Encryption::kSchemeDefault) return Fail(kInvalidEncryptionScheme);
      scheme = Encryption::kSchemeDefault;
      payloadSize = fileSize - kHeaderSize;
    }
  }

  switch (type) {
    case kTypeText:
    case kTypeText2:
      m_mode = kModeText;
      // Counts the terminator that Load appends: a plain 10-byte text file has a payload size of
      // 11.
      ++payloadSize;
      break;
    case kTypeBinary:
    case kTypeSamples:
      m_mode = kModeBinary;
      break;
    default:
      return Fail(kInvalidFileFormat);
  }

  m_path = path;
  m_type = type;
  m_scheme = scheme;
  m_payloadSize = payloadSize;
  m_references = 0;
  m_status = kUnloaded;
  return true;
}

// The old data is released before the new is read, so a failed load leaves the asset without data.
bool Asset::Load(IAssetDataTranslator* translator) {
  if (!m_path.IsValid()) return Fail(kInvalidPath);
  Unload();

  // Asks for at least one byte, so an empty binary file still gets a buffer; nothrow turns a lack
  // of memory into a status instead of an exception.
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[m_payloadSize > 0 ? m_payloadSize : 1]);
  if (!buffer) return Fail(kOutOfMemory);

  // In text mode the last byte is kept for the terminator, so a file that grew
  // since Open still gives terminated text.
  const size_t fileBytes = m_mode == kModeText ? m_payloadSize - 1 : m_payloadSize;
  unsigned char header[kHeaderSize];
  FileHandle file(fopen(m_path.AsChar(), "rb"));
  if (!file) return Fail(kUnreadableFile);
  // Reading the header also moves the file on to the payload. Its digest is needed further down.
  if (m_scheme >= 0 && fread(header, 1, kHeaderSize, file.get()) != kHeaderSize) return Fail(kUnreadableFile);
  size_t count = fread(buffer.get(), 1, fileBytes, file.get());
  file.reset();

  if (m_scheme >= 0) {
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.get());
    // Decrypts in place. The digest covers the decrypted bytes, so this must come before the
    // check, and the text terminator is added after it because the digest does not include it.
    Encryption::Decrypt(static_cast<Encryption::Scheme>(m_scheme), bytes, count);
    unsigned char digest[Md5::kDigestSize];
    Md5::Digest(bytes, count, digest);
    if (memcmp(digest, header + kDigestOffset, Md5::kDigestSize) != 0) return Fail(kInvalidCRC);
  }

  // For a 10-byte text, 10 bytes read plus the terminator make the expected 11. If the file has
  // shrunk and gives 8, no terminator is added and the next line rejects the count.
  if (m_mode == kModeText && count == fileBytes) buffer[count++] = '\0';
  if (count != m_payloadSize) return Fail(kUnreadableFile);

  IAssetData* data;
  if (translator != nullptr) {
    // The translator just borrows the buffer, which is freed when Load returns, so its result must
    // not point into it.
    data = translator->Translate(buffer.get(), count);
  } else {
    data = new (std::nothrow) AssetDataRaw(buffer.get(), count);
    // The raw data object now owns the buffer. If creating it failed, the buffer stays with the
    // unique_ptr and is freed on return.
    if (data != nullptr) buffer.release();
  }
  if (data == nullptr) return Fail(kTranslationFailed);
  m_data = data;
  m_status = kLoaded;
  return true;
}

// The status depends on what was held: a first call on a loaded asset gives kUnloaded, a second
// one kUnknown.
void Asset::Unload() {
  if (m_data != nullptr) {
    m_data->Release();
    m_data = nullptr;
    m_status = kUnloaded;
  } else {
    m_status = kUnknown;
  }
}

// Returns the count that is left. At zero it stays there instead of wrapping round, and the status
// records the surplus call.
unsigned Asset::RemoveReference() {
  if (m_references == 0) {
    m_status = kReferenceUnderflow;
    return 0;
  }
  return --m_references;
}

}  // namespace Orvex
