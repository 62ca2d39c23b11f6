// The host's print, view-capture and save commands. Printing and capturing
// draw the active view through a clone of its pipeline (UlvaneCapture.h);
// saving draws the view's thumbnail the same way, without a draw target,
// and then writes the document.
//
//   Print _File out.png [_Tiles N] [_Width W] [_Height H] _Enter
//   ViewCaptureToFile _File out.png [_Width W] [_Height H] _Enter
//   ViewCaptureToClipboard [_Width W] [_Height H] _Enter
//   Save | SaveSmall | Autosave | IncrementalSave          (the document's file)
//   SaveAs _File doc.uvd _Enter | SaveAsTemplate _File doc.uvd _Enter

#include <algorithm>
#include <cstdio>

#include <ui/Clipboard.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneCapture.h>
#include <ulvane/UlvaneCommand.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvanePng.h>
#include <ulvane/UlvaneView.h>

namespace {
constexpr int kThumbnailWidth = 160, kThumbnailHeight = 120;

// What a print, capture or save command was told.
struct Answers {
  std::wstring file;
  double tiles = 1, width = 0, height = 0;
};

// Reads "_File NAME" and the number options until Enter; false on cancel.
bool Ask(const wchar_t* prompt, bool file, bool tiles, bool size, Answers& a) {
  CUlvaneGetString get;
  get.SetCommandPrompt(prompt);
  get.AcceptNothing(true);
  if (tiles) get.AddCommandOptionNumber(L"Tiles", &a.tiles, nullptr, true, -1.0e9, 1.0e9);
  if (size) {
    get.AddCommandOptionNumber(L"Width", &a.width, nullptr, true, 1, 1.0e9);
    get.AddCommandOptionNumber(L"Height", &a.height, nullptr, true, 1, 1.0e9);
  }
  for (;;) {
    const CUlvaneGet::result r = get.GetString();
    if (r == CUlvaneGet::option) continue;
    if (r == CUlvaneGet::nothing) return !file || !a.file.empty();
    if (r != CUlvaneGet::string || !file) return false;
    std::wstring word = get.String();
    while (!word.empty() && (word[0] == L'_' || word[0] == L'-')) word.erase(0, 1);
    if (KV_wString(word.c_str()).CompareNoCase(L"File") != 0) return false;
    CUlvaneGetString name;
    name.SetCommandPrompt(L"File name");
    if (name.GetString() != CUlvaneGet::string || name.String().empty()) return false;
    a.file = name.String();
  }
}

CUlvaneView* ViewOf(CUlvaneDoc* doc) {
  const std::vector<CUlvaneView*> views = UlvaneApp().ViewsOf(doc);
  CUlvaneView* active = UlvaneApp().ActiveView();
  for (CUlvaneView* v : views)
    if (v == active) return v;
  return views.empty() ? nullptr : views.front();
}

// The picture of the active document's view at the asked size (the view's
// own by default), printed on the command line when it fails. A view
// capture of the size the view shows, once the view has been drawn, is
// drawn by the view's own pipeline; everything else by a clone.
bool Capture(const wchar_t* command, const CUlvaneCommandContext& context, const Answers& a, int tiles, bool print, CUlvaneUiDib& picture) {
  CUlvaneView* view = ViewOf(context.Document());
  if (!view) {
    UlvaneApp().Print(L"%ls: there is no view to draw\n", command);
    return false;
  }
  const int width = a.width > 0 ? static_cast<int>(std::min(a.width, 1.0e6)) : view->Width();
  const int height = a.height > 0 ? static_cast<int>(std::min(a.height, 1.0e6)) : view->Height();
  const bool asShown = !print && width == view->Width() && height == view->Height() && view->DisplayPipeline() &&
                       view->DisplayPipeline()->FramesDrawn() > 0;
  const std::string error = asShown ? UlvaneCaptureViewAsShown(*view, picture) : UlvaneCaptureView(*view, width, height, tiles, picture);
  if (!error.empty()) UlvaneApp().Print(L"%ls: %s\n", command, error.c_str());
  return error.empty();
}

// "Print" (tiled) and "ViewCaptureToFile": the picture as a PNG file.
class CaptureToFileCommand : public CUlvaneCommand {
 public:
  CaptureToFileCommand(const wchar_t* name, const char* uuid, bool tiled) : m_name(name), m_uuid(KV_UuidFromString(uuid)), m_tiled(tiled) {}
  KV_UUID CommandUUID() const override { return m_uuid; }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext& context) override {
    Answers a;
    if (!Ask(m_name, true, m_tiled, true, a)) return cancel;
    // Tile counts are clamped rather than trusted.
    const int asked = static_cast<int>(std::clamp(a.tiles, 0.0, 1000.0));
    CUlvaneUiDib picture;
    if (!Capture(m_name, context, a, asked, m_tiled, picture)) return failure;
    if (!UlvaneWritePng(picture, KV_Narrow(a.file))) {
      UlvaneApp().Print(L"%ls: cannot write %ls\n", m_name, a.file.c_str());
      return failure;
    }
    const int tiles = UlvanePrintTiles(asked, picture.Width(), picture.Height());
    if (m_tiled)
      UlvaneApp().Print(L"Printed %d x %d pixels in %d x %d tiles to %ls\n", picture.Width(), picture.Height(), tiles, tiles, a.file.c_str());
    else
      UlvaneApp().Print(L"Captured %d x %d pixels to %ls\n", picture.Width(), picture.Height(), a.file.c_str());
    return success;
  }

 private:
  const wchar_t* m_name;
  KV_UUID m_uuid;
  bool m_tiled;
};

class ViewCaptureToClipboardCommand : public CUlvaneCommand {
 public:
  KV_UUID CommandUUID() const override { return KV_UuidFromString("8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F32"); }
  const wchar_t* EnglishCommandName() const override { return L"ViewCaptureToClipboard"; }
  result RunCommand(const CUlvaneCommandContext& context) override {
    Answers a;
    if (!Ask(L"Capture the view to the clipboard", false, false, true, a)) return cancel;
    CUlvaneUiDib picture;
    if (!Capture(L"ViewCaptureToClipboard", context, a, 1, false, picture)) return failure;
    // The clipboard's bitmap: a BMP file without its 14-byte file header.
    CUlvaneImage image(picture.Width(), picture.Height());
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) {
        uint32_t c = 0;
        picture.GetPixel(x, y, c);
        const KV_Color k = KV_Color::FromPacked(c);
        image.SetPixel(x, y, k.Red() / 255.0f, k.Green() / 255.0f, k.Blue() / 255.0f);
      }
    std::string bmp;
    if (!UlvaneEncodeBmp(image, false, bmp).empty() || bmp.size() <= 14 || !OpenClipboard(CUlvaneApp::MainWnd())) return failure;
    const bool ok = EmptyClipboard() && SetClipboardData(CF_DIB, bmp.data() + 14, bmp.size() - 14);
    CloseClipboard();
    if (ok) UlvaneApp().Print(L"Captured %d x %d pixels to the clipboard\n", picture.Width(), picture.Height());
    return ok ? success : failure;
  }
};

// "name.uvd" -> "name 001.uvd", the first number whose file does not exist.
std::wstring NextIncrement(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  const size_t dot = path.find_last_of(L'.');
  const bool hasExtension = dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
  const std::wstring stem = hasExtension ? path.substr(0, dot) : path, extension = hasExtension ? path.substr(dot) : L"";
  for (int i = 1; i <= 999; ++i) {
    wchar_t number[8];
    std::swprintf(number, 8, L" %03d", i);
    const std::wstring candidate = stem + number + extension;
    if (!UlvaneFileExists(KV_Narrow(candidate))) return candidate;
  }
  return L"";
}

class SaveCommand : public CUlvaneCommand {
 public:
  enum Kind { save = 0, save_as = 1, save_as_template = 3, autosave = 4, incremental = 5, save_small = 6 };
  SaveCommand(const wchar_t* name, const char* uuid, Kind kind) : m_name(name), m_uuid(KV_UuidFromString(uuid)), m_kind(kind) {}
  KV_UUID CommandUUID() const override { return m_uuid; }
  const wchar_t* EnglishCommandName() const override { return m_name; }
  result RunCommand(const CUlvaneCommandContext& context) override {
    CUlvaneDoc* doc = context.Document();
    if (!doc) return nothing;
    std::wstring path = doc->PathName();
    if (m_kind == save_as || m_kind == save_as_template) {
      Answers a;
      if (!Ask(m_name, true, false, false, a)) return cancel;
      path = a.file;
    } else if (path.empty()) {
      UlvaneApp().Print(L"%ls: the document has no file yet; use SaveAs\n", m_name);
      return failure;
    } else if (m_kind == incremental) {
      path = NextIncrement(path);
    } else if (m_kind == autosave) {
      const size_t dot = path.find_last_of(L'.'), slash = path.find_last_of(L'/');
      path = (dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash) ? path.substr(0, dot) : path) + L".autosave.uvd";
    }
    if (path.empty()) {
      UlvaneApp().Print(L"%ls: no free file name\n", m_name);
      return failure;
    }
    if (CUlvaneView* view = ViewOf(doc)) doc->SetThumbnail(UlvaneDrawThumbnail(*view, kThumbnailWidth, kThumbnailHeight));
    std::string error;
    if (!UlvaneApp().SaveDocument(*doc, KV_Narrow(path), error, m_kind)) {
      UlvaneApp().Print(L"%ls: %s\n", m_name, error.c_str());
      return failure;
    }
    UlvaneApp().Print(L"Saved %ls\n", path.c_str());
    return success;
  }

 private:
  const wchar_t* m_name;
  KV_UUID m_uuid;
  Kind m_kind;
};

CaptureToFileCommand g_print(L"Print", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F30", true);
CaptureToFileCommand g_viewCaptureToFile(L"ViewCaptureToFile", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F31", false);
ViewCaptureToClipboardCommand g_viewCaptureToClipboard;
SaveCommand g_save(L"Save", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F40", SaveCommand::save);
SaveCommand g_saveAs(L"SaveAs", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F41", SaveCommand::save_as);
SaveCommand g_incrementalSave(L"IncrementalSave", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F42", SaveCommand::incremental);
SaveCommand g_saveSmall(L"SaveSmall", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F43", SaveCommand::save_small);
SaveCommand g_saveAsTemplate(L"SaveAsTemplate", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F44", SaveCommand::save_as_template);
SaveCommand g_autosave(L"Autosave", "8A0E5C31-2F4D-4B6E-9C17-0D3A5B8E1F45", SaveCommand::autosave);
}  // namespace
