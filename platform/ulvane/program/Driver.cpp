/*
 * Turns the command line into options and carries out one run from them. Profiles and plug-ins
 * load first, then the document opens, a view is picked and sized, and the first scripts run.
 * After that the UI loop is pumped until a completion test holds or the time budget is spent, and
 * the second set of scripts repeats that pump once per script. The state reached is drawn and
 * saved even when the time limit cut the run short. Command line text is copied to the log and
 * then cleared at several points, so that no passage is logged twice.
 */
#include "Driver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <ulvane/MpxModule.h>
#include <ulvane/UlvaneApp.h>
#include <ulvane/UlvaneDisplayAttrs.h>
#include <ulvane/UlvaneDoc.h>
#include <ulvane/UlvaneFiles.h>
#include <ulvane/UlvaneImage.h>
#include <ulvane/UlvanePlugIn.h>
#include <ulvane/UlvanePng.h>
#include <ulvane/UlvaneView.h>

const char* const kUlvaneDriverUsage =
    "usage: ulvane --document FILE [--plugin FILE.so]... [--profile FILE.ini]... [--texture-path FOLDER]...\n"
    "              [--display-mode NAME] [--view NAME] [--size WxH] [--script LINE]... [--script-when-done LINE]...\n"
    "              [--time-limit SECONDS] [--output FILE.png] [--log FILE]\n";

bool UlvaneParseDriverArguments(int argc, char** argv, UlvaneDriverOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      error = "help";
      return false;
    }
    // Past the help switches every option takes a value, so the arguments are read in pairs. This
    // test comes before the name is looked at: an unknown word in last place is reported as a
    // missing value, not as an unknown option.
    if (i + 1 >= argc) {
      error = "missing value after " + arg;
      return false;
    }
    const std::string value = argv[++i];
    // Single options keep the last value given, while the list options gather theirs in command
    // line order.
    if (arg == "--document") o.document = value;
    else if (arg == "--plugin") o.plugIns.push_back(value);
    else if (arg == "--profile") o.profiles.push_back(value);
    else if (arg == "--texture-path") o.texturePaths.push_back(value);
    else if (arg == "--script") o.scripts.push_back(value);
    else if (arg == "--script-when-done") o.scriptsWhenDone.push_back(value);
    else if (arg == "--display-mode") o.displayMode = value;
    else if (arg == "--view") o.viewName = value;
    else if (arg == "--output") o.output = value;
    else if (arg == "--log") o.log = value;
    else if (arg == "--size") {
      int w = 0, h = 0;
      char tail = 0;
      // The trailing %c catches leftovers: "640x480" converts two fields and passes, "640x480p"
      // converts three and "640" only one, so both are refused.
      if (std::sscanf(value.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 16384 || h > 16384) {
        error = "bad size " + value + " (WxH, 1 to 16384 each)";
        return false;
      }
      o.width = w, o.height = h;
    } else if (arg == "--time-limit") {
      char* end = nullptr;
      const double s = std::strtod(value.c_str(), &end);
      // Writing the test as !(s > 0.0) also refuses NaN, which strtod accepts as text. The cap of
      // 86400 keeps the later count of milliseconds, at most 86400000, within an int.
      if (value.empty() || *end || !(s > 0.0) || s > 86400.0) {
        error = "bad time limit " + value;
        return false;
      }
      o.timeLimitSeconds = s;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  if (o.document.empty()) {
    error = "no --document given";
    return false;
  }
  return true;
}

namespace {
class DriverLog {
 public:
  explicit DriverLog(const std::string& path) : m_file(path, std::ios::trunc) {}
  bool IsOpen() const { return m_file.is_open(); }
  // Goes to both the terminal and the log, flushed line by line so that a reader can follow the
  // run while it is going. If the log did not open, the terminal still gets the text.
  void Line(const std::string& text) {
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
    if (m_file) m_file << text << '\n' << std::flush;
  }
  // Log only, and no newline is added: the text passed in brings its own line ends.
  void Raw(const std::string& text) {
    if (m_file) m_file << text << std::flush;
  }

 private:
  std::ofstream m_file;
};

// An empty name takes the first view of the document. A name that matches nothing gives null
// rather than a substitute; a view is made up only when no name was asked for and the document has
// none.
CUlvaneView* PickView(CUlvaneApp& app, CUlvaneDoc& doc, const std::string& name) {
  for (CUlvaneView* v : app.ViewsOf(&doc))
    if (name.empty() || KV_Narrow(v->MainViewport().View().m_name.Str()) == name) return v;
  if (!name.empty()) return nullptr;
  // A document without views: look at its bounding box from the front left.
  KV_3dmView view;
  view.m_name = KV_wString(L"Perspective");
  const KV_BoundingBox box = doc.BoundingBox();
  const KV_3dPoint target = box.IsValid() ? box.Center() : KV_3dPoint();
  // A box with a diagonal of 20 is seen from 30 units away. The floor of 1 keeps the camera off
  // the target when the box is a single point.
  const double distance = box.IsValid() ? std::max(box.Diagonal() * 1.5, 1.0) : 10.0;
  KV_3dVector dir(1, 1, -0.6);
  dir.Unitize();
  view.m_vp.SetScreenPort(0, 640, 480, 0);
  // The direction points from the camera to the target, so stepping back along it puts the camera
  // at lower x and y and above the target. At distance 10 the offset is about (-6.5, -6.5, 3.9).
  view.m_vp.SetCameraFrame(target + dir * -distance, dir, {0, 0, 1});
  view.m_vp.SetTargetPoint(target);
  view.m_vp.SetCamera35mmLensLength(50);
  return app.NewView(doc, view, 640, 480);
}
}  // namespace

int UlvaneRunDriver(const UlvaneDriverOptions& o) {
  DriverLog log(o.log);
  if (!log.IsOpen()) std::fprintf(stderr, "ulvane: cannot write the log %s\n", o.log.c_str());
  CUlvaneApp& app = UlvaneApp();
  // The clock starts before anything is loaded, so loading and opening use up part of the time
  // limit too.
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

  if (!o.texturePaths.empty()) {
    UlvaneSetTextureSearchPath(o.texturePaths);
    std::string folders;
    for (const std::string& f : o.texturePaths) folders += (folders.empty() ? "" : ", ") + f;
    log.Line("Texture search path: " + folders);
  }
  // Plug-ins find the render kit's module by its name once it is loaded;
  // it lies in the program's library folder when it was built.
  const std::string renderKit = UlvaneRenderKitModulePath();
  // A module file that is not there is passed over silently, and one that fails to load costs a
  // log line but does not end the run.
  if (UlvaneFileExists(renderKit) && !UlvaneLoadRenderKitModule()) log.Line("The render kit's module " + renderKit + " did not load");
  // Status lines arrive through the UI loop: the command line so far goes
  // to the log, the line itself to the terminal.
  app.SetStatusLineListener([&](const std::wstring& line) {
    log.Raw(KV_Narrow(app.CommandLineText()));
    app.ClearCommandLine();
    std::fprintf(stdout, "%s\n", KV_Narrow(line).c_str());
    std::fflush(stdout);
  });
  for (const std::string& profile : o.profiles) {
    const int n = CUlvaneDisplayAttrsMgr::LoadProfileFile(KV_Widen(profile).c_str());
    log.Line("Profile " + profile + ": " + std::to_string(n) + " display mode(s)");
  }
  std::vector<UlvanePlugInRecord*> plugIns;
  for (const std::string& path : o.plugIns) {
    std::string error;
    UlvanePlugInRecord* r = CUlvanePlugInManager::LoadPlugIn(path, error);
    // Copied before the result is checked, so that what the plug-in printed stands in the log
    // ahead of a failure message.
    log.Raw(KV_Narrow(app.CommandLineText()));
    app.ClearCommandLine();
    if (!r) {
      log.Line("Plug-in " + path + " failed to load: " + error);
      return kDriverPlugInFailed;
    }
    log.Line("Plug-in " + KV_Narrow(r->name) + " " + r->version + " (" + KV_UuidToString(r->id) + ") loaded from " + path);
    plugIns.push_back(r);
  }

  std::string error;
  CUlvaneDoc* doc = app.OpenDocument(o.document, error);
  log.Raw(KV_Narrow(app.CommandLineText()));  // what opening printed (warnings)
  app.ClearCommandLine();
  if (!doc) {
    log.Line("Document failed to open: " + error);
    return kDriverDocumentFailed;
  }
  log.Line("Document " + o.document + ": " + std::to_string(doc->ObjectCount()) + " object(s), " +
           std::to_string(doc->MaterialCount()) + " material(s)");
  CUlvaneView* view = PickView(app, *doc, o.viewName);
  if (!view) {
    log.Line("No view named " + o.viewName);
    return kDriverDocumentFailed;
  }
  // Width alone is tested because the parser sets width and height together.
  if (o.width > 0) view->SetSize(o.width, o.height);
  if (!o.displayMode.empty() && !view->SetDisplayModeByName(KV_Widen(o.displayMode).c_str())) {
    log.Line("No display mode named " + o.displayMode);
    return kDriverNoDisplayMode;
  }
  const DisplayAttrsMgrListDesc* mode = view->DisplayModeDesc();
  log.Line("View " + KV_Narrow(view->MainViewport().View().m_name.Str()) + " " + std::to_string(view->Width()) + "x" +
           std::to_string(view->Height()) + " in display mode " + (mode && mode->m_pAttrs ? KV_Narrow(mode->m_pAttrs->Name()) : "?"));
  app.EchoCommandLine(false);
  for (const std::string& script : o.scripts) {
    // A script that fails is logged, but neither stops the run nor changes the exit code.
    const bool ok = app.RunScript(KV_Widen(script).c_str());
    log.Line("Script \"" + script + "\": " + (ok ? "done" : "failed"));
  }

  // Pump until every plug-in that reports its work says it is done (a
  // positive answer) or one says it cannot finish (a negative one); with
  // none reporting, until the view has drawn a frame.
  bool anyReports = false;
  for (UlvanePlugInRecord* r : plugIns) anyReports = anyReports || r->workDone;
  const UlvanePlugInRecord* cannotFinish = nullptr;
  // True means that pumping can stop, not that all went well: a negative state also gives true and
  // leaves its plug-in in cannotFinish. States 1 and 0 keep the pump going, 1 and 1 end it, and 0
  // and -1 end it as a failure. A plug-in without workDone counts as finished, so it cannot hold
  // up the others.
  auto done = [&] {
    if (!anyReports) return view->DisplayPipeline() && view->DisplayPipeline()->FramesDrawn() > 0 && !view->NeedsRedraw();
    bool all = true;
    for (UlvanePlugInRecord* r : plugIns) {
      const int state = r->workDone ? r->workDone() : 1;
      if (state < 0) {
        cannotFinish = r;
        return true;
      }
      all = all && state > 0;
    }
    return all;
  };
  view->Redraw(0);
  const int limitMs = static_cast<int>(o.timeLimitSeconds * 1000.0);
  // One budget covers all the pumps. With a limit of 120 s and 45.5 s gone, the next pump gets
  // 74500 ms; once the limit has passed it gets 0, never a negative number.
  auto msLeft = [&] { return std::max(0, limitMs - static_cast<int>(elapsed() * 1000.0)); };
  bool finished = app.RunUntil(done, msLeft());
  // The next script starts only if the pump before it finished and no plug-in gave up, since each
  // script is meant to act on completed work.
  for (size_t i = 0; i < o.scriptsWhenDone.size() && finished && !cannotFinish; ++i) {
    // The line that names the script comes first, so a reader of the
    // output can time what the script starts.
    const std::string& script = o.scriptsWhenDone[i];
    log.Line("Script when done \"" + script + "\" at " + std::to_string(elapsed()) + " s");
    const bool ok = app.RunScript(KV_Widen(script).c_str());
    log.Line("Script \"" + script + "\": " + (ok ? "done" : "failed"));
    view->Redraw(0);
    finished = app.RunUntil(done, msLeft());
  }
  view->DrawNow();  // the picture of the state reached
  app.DeliverStatusLines();  // lines posted since the last pump
  log.Raw(KV_Narrow(app.CommandLineText()));
  app.ClearCommandLine();
  int exitCode = kDriverOk;
  // Has to be tested before finished, which is true in this case as well.
  if (cannotFinish) {
    log.Line("Plug-in " + KV_Narrow(cannotFinish->name) + " cannot finish its work: stopped after " + std::to_string(elapsed()) + " s");
    exitCode = kDriverPlugInCannotFinish;
  } else if (finished) {
    log.Line("Done after " + std::to_string(elapsed()) + " s");
  } else {
    log.Line("Stopped at the time limit of " + std::to_string(o.timeLimitSeconds) + " s");
    exitCode = kDriverTimeLimit;
  }
  const CUlvaneUiDib* picture = view->BackBuffer();
  if (!picture || !UlvaneWritePng(*picture, o.output)) {
    log.Line("Could not write " + o.output);
    // A picture that cannot be written replaces an earlier exit code, so a time limit or a plug-in
    // that gave up then shows only in the log.
    exitCode = kDriverOutputFailed;
  } else {
    log.Line("Wrote " + o.output + " (" + std::to_string(picture->Width()) + "x" + std::to_string(picture->Height()) + ")");
  }
  // The document, view and picture pointers are not used from here on. The reset comes before the
  // plug-ins are unloaded, and what both steps print is logged at the end.
  app.Reset();
  for (UlvanePlugInRecord* r : plugIns) CUlvanePlugInManager::UnloadPlugIn(r->id);
  log.Raw(KV_Narrow(app.CommandLineText()));
  return exitCode;
}
