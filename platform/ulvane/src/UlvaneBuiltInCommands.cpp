// Commands the host itself offers: rendering commands that belong to the
// current render engine (they do nothing without one), the setting of a
// document user string and the change of a material's content type.

#include <memory>

#include <ulvane/MpxContentFactories.h>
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

// ChangeMaterialType MATERIAL TYPE: the material renders through a new
// content of the type (a material type of the render kit, with its default
// parameters and the material's name). The content joins the document's
// contents and the material is modified to name it, so watchers hear a
// material change, the views draw again, and undo gives the material its
// former content back.
class ChangeMaterialTypeCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("2C6D9A41-7E35-4B08-A1F2-93D54E6B7C11"); }
  const wchar_t* EnglishCommandName() const override { return L"ChangeMaterialType"; }
  result RunCommand(const CUlvaneCommandContext& context) override {
    CUlvaneDoc* doc = context.Document();
    CUlvaneGetString name, type;
    name.SetCommandPrompt(L"Material");
    if (!doc || name.GetString() != CUlvaneGet::string) return cancel;
    type.SetCommandPrompt(L"Material type");
    if (type.GetString() != CUlvaneGet::string) return cancel;
    const int index = doc->FindMaterial(name.String().c_str());
    if (index < 0) {
      UlvaneApp().Print(L"%ls: no material named \"%ls\".\n", EnglishCommandName(), name.String().c_str());
      return failure;
    }
    std::unique_ptr<CUlMpxContent> content(UlMpxContentFactories().NewContentFromTypeName(type.String().c_str()));
    if (!content || !content->IsKind(L"material")) {
      UlvaneApp().Print(L"%ls: \"%ls\" is not a material type.\n", EnglishCommandName(), type.String().c_str());
      return failure;
    }
    content->SetInstanceId(KV_CreateUuid());
    content->SetInstanceName(name.String().c_str());
    CUlMpxContent* attached = doc->AttachContent(std::move(content));
    if (!attached) return failure;
    KV_Material material = *doc->Material(index);
    material.m_rdk_material_instance_id = attached->InstanceId();
    const unsigned int serial = doc->BeginUndoRecord(L"Change material type");
    const bool modified = doc->ModifyMaterial(index, material);
    doc->EndUndoRecord(serial);
    if (!modified) return failure;
    doc->Regen();
    return success;
  }
};

EmptyCommand g_render(L"Render", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F20");
EmptyCommand g_renderPreview(L"RenderPreview", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F21");
EmptyCommand g_renderInWindow(L"RenderInWindow", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F22");
EmptyCommand g_renderWindow(L"RenderWindow", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F23");
EmptyCommand g_reduceMesh(L"ReduceMesh", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F24");
SetDocumentUserTextCommand g_setDocumentUserText;
ChangeMaterialTypeCommand g_changeMaterialType;
}  // namespace
