#pragma once
// Binary archives in memory: little-endian values, texts as UTF-16LE with a
// 32-bit length, and nested chunks (type code, version, 64-bit byte length).
// Every read checks the bytes that remain; a failed read leaves the archive
// failed so that later reads fail too.

#include <cstdint>
#include <string>
#include <vector>

#include <ulvane/KvBasics.h>

class KV_BinaryArchive {
 public:
  KV_BinaryArchive() = default;                         // for writing
  explicit KV_BinaryArchive(std::vector<uint8_t> data);  // for reading
  bool Writing() const { return m_writing; }
  const std::vector<uint8_t>& Data() const { return m_data; }
  bool Failed() const { return m_failed; }

  bool WriteByte(uint8_t v);
  bool WriteBool(bool v) { return WriteByte(v ? 1 : 0); }
  bool WriteInt(int32_t v);
  bool WriteInt(uint32_t v) { return WriteInt(static_cast<int32_t>(v)); }
  bool WriteInt64(int64_t v);
  bool WriteDouble(double v);
  bool WriteFloat(float v);
  bool WriteString(const std::wstring& text);
  bool WriteString(const KV_wString& text);
  bool WriteString(const wchar_t* text) { return WriteString(std::wstring(text ? text : L"")); }
  // `count` bytes as they are (no length is written).
  bool WriteChar(size_t count, const char* bytes);
  bool WriteUuid(const KV_UUID& id);
  bool WriteBytes(const void* data, size_t size);

  bool ReadByte(uint8_t& v);
  bool ReadBool(bool& v);
  bool ReadInt(int32_t& v);
  bool ReadInt(uint32_t& v);
  bool ReadInt64(int64_t& v);
  bool ReadDouble(double& v);
  bool ReadFloat(float& v);
  bool ReadString(std::wstring& text);
  bool ReadString(KV_wString& text);
  bool ReadInt(int32_t* v);
  // `count` bytes as they are; fails when fewer remain.
  bool ReadChar(size_t count, char* bytes);
  bool ReadUuid(KV_UUID& id);
  bool ReadBytes(void* data, size_t size);

  bool BeginWrite3dmChunk(uint32_t typeCode, int major, int minor);
  bool EndWrite3dmChunk();
  // Reads a chunk header; the chunk's length must fit inside what remains.
  bool BeginRead3dmChunk(uint32_t& typeCode, int& major, int& minor);
  // Skips whatever of the chunk was not read.
  bool EndRead3dmChunk();
  size_t Remaining() const;

 private:
  bool Fail() { m_failed = true; return false; }
  std::vector<uint8_t> m_data;
  size_t m_pos = 0;
  bool m_writing = true;
  bool m_failed = false;
  std::vector<size_t> m_chunks;  // writing: length offsets; reading: chunk ends
};
