#pragma once
// A host command that only has a name (registered with the host while it
// lives) and succeeds without doing anything.

#include <ulvane/UlvaneCommand.h>

class NamedTestCommand : public CUlvaneTestCommand {
 public:
  explicit NamedTestCommand(const wchar_t* name) : m_name(name) {}
  KV_UUID CommandUUID() const override { return KV_UuidFromString(L"0A0B0C0D-0000-4000-8000-000000000050"); }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext&) override { return success; }

 private:
  const wchar_t* m_name;
};
