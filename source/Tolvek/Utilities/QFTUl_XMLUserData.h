#pragma once
// User data whose whole content is one XML tree, over the host's user-data
// base class and archive class. In the archive the tree is one record:
//   32-bit version (2), 32-bit byte count, that many bytes of UTF-8 XML text
// (the root element "xml" included, as CQFT_XMLNode::WriteToText writes it).
// Older records (version 1) hold the text in the archive's own string form.
//
// The archive class provides WriteInt(int32_t), WriteChar(size_t, const char*),
// ReadInt(int32_t*), ReadChar(size_t, char*) and ReadString(WideString&), each
// answering false on failure; WideString converts to const wchar_t*.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Utilities/QFT_UTF.h"
#include "Utilities/QFT_XMLNode.h"

// The largest text a record may announce; a larger count is a damaged record.
constexpr int32_t kQFTMaxXMLRecordBytes = 64 * 1024 * 1024;

template <class UserDataBase, class Archive, class WideString>
class TQFTUl_XMLUserData : public UserDataBase {
 public:
  TQFTUl_XMLUserData() : m_root(new CQFT_XMLRootNode()) {}
  // The tree is not copied here; a subclass that wants the content assigns it.
  TQFTUl_XMLUserData(const TQFTUl_XMLUserData& other) : UserDataBase(other), m_root(new CQFT_XMLRootNode()) {}
  TQFTUl_XMLUserData& operator=(const TQFTUl_XMLUserData&) = delete;
  virtual ~TQFTUl_XMLUserData() { delete m_root; }

  // Host base fields and a deep copy of the tree.
  virtual void CopyFrom(const TQFTUl_XMLUserData& source) {
    UserDataBase::operator=(source);
    *m_root = *source.m_root;
  }
  virtual void SetToDefaults() = 0;
  virtual void ReportNewerVersion() = 0;

  CQFT_XMLRootNode* Root() const { return m_root; }

  bool WriteXMLRecord(Archive& archive) const {
    if (!archive.WriteInt(2)) return false;
    CQFT_UTF utf;
    utf.SetWide(m_root->WriteToText());
    const char* text = utf.GetUTF8();
    // A tree whose text has no UTF-8 form is not written with a missing text.
    if (!text) return false;
    const auto count = static_cast<int32_t>(utf.UTF8Count());
    if (!archive.WriteInt(count)) return false;
    return archive.WriteChar(static_cast<size_t>(count), text);
  }

  // False for a failed read and for a record of a newer version (after
  // ReportNewerVersion, with the tree untouched); a record whose text does not
  // parse still reads successfully, with the defaults (not the part of the
  // tree read before the text failed, which need not survive a save).
  bool ReadXMLRecord(Archive& archive) {
    int32_t version = 0;
    if (!archive.ReadInt(&version)) return false;
    if (version > 2) {
      ReportNewerVersion();
      return false;
    }
    m_root->Clear();
    if (version == 1) {
      WideString text;
      if (!archive.ReadString(text)) return false;
      // Read as the record's UTF-8 form is: one character per code point,
      // and a replacement character for what has no UTF-8 form (an unpaired
      // surrogate), so that the tree can be written back.
      if (m_root->ReadFromTextSafe(QFTWideCodePoints(static_cast<const wchar_t*>(text))) < 0) SetToDefaults();
      return true;
    }
    int32_t count = 0;
    if (!archive.ReadInt(&count)) return false;
    if (count < 0 || count > kQFTMaxXMLRecordBytes) return false;
    // Read in pieces: a count the archive does not hold costs no more memory
    // than the bytes it does hold.
    const size_t total = static_cast<size_t>(count);
    std::vector<char> bytes;
    for (size_t done = 0; done < total;) {
      const size_t piece = std::min<size_t>(total - done, size_t(1) << 16);
      bytes.resize(done + piece);
      if (!archive.ReadChar(piece, bytes.data() + done)) return false;
      done += piece;
    }
    bytes.push_back(0);
    CQFT_UTF utf;
    utf.SetUTF8(bytes.data());
    if (m_root->ReadFromTextSafe(utf.GetWide()) < 0) SetToDefaults();
    return true;
  }

 protected:
  CQFT_XMLRootNode* m_root;
};

#include <ulvane/KvArchive.h>
#include <ulvane/KvUserData.h>

// The XML user data the plug-in derives its records from: saved with its
// owner, one copy per copy of the owner, the record above as its archive form.
class CQFTUl_XMLUserData : public TQFTUl_XMLUserData<KV_UserData, KV_BinaryArchive, KV_wString> {
 public:
  using Base = TQFTUl_XMLUserData<KV_UserData, KV_BinaryArchive, KV_wString>;
  CQFTUl_XMLUserData();
  // The tree starts empty; the copy count and the user-data id come along.
  CQFTUl_XMLUserData(const CQFTUl_XMLUserData& other);

  bool Archive() const override { return true; }
  bool Write(KV_BinaryArchive& archive) const override { return WriteXMLRecord(archive); }
  bool Read(KV_BinaryArchive& archive) override { return ReadXMLRecord(archive); }
  // Host fields, a deep copy of the tree and the user-data id.
  void CopyFrom(const Base& source) override;
};
