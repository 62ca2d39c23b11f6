// Commands the host itself offers: rendering commands that belong to the
// current render engine (they do nothing without one) and the setting of a
// document user string.

#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>

namespace {
class EmptyCommand : public CUlvaneCommand {
 public:
  EmptyCommand(const wchar_t* name, const char* uuid) : m_name(name), m_uuid(KV_UuidFromString(uuid)) {}
  KV_UUID CommandUUID() const override { return m_uuid; }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext&) override { return nothing; }

 private:
  const wchar_t* m_name;
  KV_UUID m_uuid;
};

// SetDocumentUserText KEY VALUE: an empty or missing value removes the key.
class SetDocumentUserTextCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("2C6D9A41-7E35-4B08-A1F2-93D54E6B7C10"); }
  const wchar_t* EnglishCommandName() const override { return L"SetDocumentUserText"; }
  result RunCommand(const CUlvaneCommandContext& context) override {
    CUlvaneDoc* doc = context.Document();
    CUlvaneGetString key, value;
    key.SetCommandPrompt(L"Key");
    if (!doc || key.GetString() != CUlvaneGet::string || key.String().empty()) return cancel;
    value.SetCommandPrompt(L"Value");
    value.AcceptNothing(true);
    const CUlvaneGet::result answer = value.GetString();
    if (answer != CUlvaneGet::string && answer != CUlvaneGet::nothing) return cancel;
    return doc->SetDocumentUserString(key.String().c_str(), answer == CUlvaneGet::string ? value.String().c_str() : L"") ? success : failure;
  }
};

EmptyCommand g_render(L"Render", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F20");
EmptyCommand g_renderPreview(L"RenderPreview", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F21");
EmptyCommand g_renderInWindow(L"RenderInWindow", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F22");
EmptyCommand g_renderWindow(L"RenderWindow", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F23");
EmptyCommand g_reduceMesh(L"ReduceMesh", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F24");
SetDocumentUserTextCommand g_setDocumentUserText;
}  // namespace
