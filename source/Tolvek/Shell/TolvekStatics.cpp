// The plug-in's static objects, all made here so that they are built in one
// fixed order when the host loads the module, and destroyed in the reverse
// order at process exit:
//
//   1  the utility library's fixed allocator chain (destroyed last, after
//      every object that may still free into it)
//   2  the plug-in object
//   3  the command TestAllowGUIConsole
//   4  the command VaxilRenderControl (its name is the plug-in's name
//      followed by "RenderControl")
//   5  the command VaxilRestart
//   6  the module's application state
//   7  registered window-message numbers
//   8  the application object
//   9  the commands TestUseBuiltInShader, TestVaxilDifferentials,
//      TestVaxilForceCPU
//  10  the scene translation's static names and history-command list
//  11  the document-data wrapper's name and lock
//  12  the class id of the entity user data
//  13  the host event watcher's sorted command list
//  14  the command VaxilHUD
//  15  the commands TestAllowShadowBiasControl and ForceShadowBiasToValue
//  16  a default entity user data
//  17  the display pipeline class, registered under TolvekPipelineUuid
//  18  the command TestUseProjectionFuzz
//  19  the render kit's entry points
//  20  the end-frame timer
//  21  further statics of the utility library
//
// Each object is defined below in its place; the places of objects that do
// not exist yet are kept by this list. The module's application state (6)
// is one for the whole process and needs no object.

#include <ui/Messages.h>
#include <ulvane/MpxPlugIn.h>

#include "Base/TolvekDocumentData.h"
#include "Base/TolvekMpxEntryPoints.h"
#include "Base/TolvekPlugInInfo.h"
#include "Scene/TolvekEndFrameTimer.h"
#include "Shell/TolvekApp.h"
#include "Shell/TolvekCommands.h"
#include "Shell/TolvekEventWatcher.h"
#include "Shell/TolvekOnlineRendererPipeline.h"
#include "Shell/TolvekPlugIn.h"
#include "Utilities/QFTFixAlloc.h"

namespace {

// 1
struct FixedAllocatorFirst {
  FixedAllocatorFirst() { CQFTFixedAllocator::Prepare(); }
} s_fixedAllocatorFirst;

// 2
CTolvekPlugIn s_plugIn;

// 3, 4, 5
CAllowGUIConsole s_allowGUIConsole;
CCommandTolvekControls s_renderControl;
CCommandTolvekRestart s_restart;

// 7
const unsigned int s_colorButtonMessage = CUlMpxColorButton::ChangedMessageNumber();
const unsigned int s_levelControlMessage = RegisterWindowMessageW(L"QFT level control position message");
const unsigned int s_queryFocusMessage = CUlMpxPlugIn::QueryFocusMessageNumber();
const unsigned int s_numberEditMessage = RegisterWindowMessageW(L"QFT number edit changed message");

// 8
CTolvekApp s_app;

// 9
CUseBuiltInShaderCmd s_useBuiltInShader;
CDifferentialsCmd s_differentials;
CForceCPUCmd s_forceCpu;

// 11, 12
struct DocumentDataNames {
  DocumentDataNames() {
    TolvekDocumentUndoName();
    CTolvekDocumentWrapperRef::Shared();
    CTolvekEntityUserData::ClassId();
  }
} s_documentDataNames;

// 13
struct PausingCommandList {
  PausingCommandList() { CTolvekEventWatcher::PausingCommandNames(); }
} s_pausingCommandList;

// 14
CCommandVaxilOverlay s_hudCommand;

// 16
struct DefaultEntityUserData {
  DefaultEntityUserData() { CTolvekEntityUserData::DefaultInstance(); }
} s_defaultEntityUserData;

// 17
struct PipelineClassRegistration {
  PipelineClassRegistration() {
    CTolvekOnlineRendererPipeline::SetRegistered(RegisterDisplayPipeline(
        RUNTIME_CLASS(CTolvekOnlineRendererPipeline), TolvekPipelineUuid(), TolvekPlugInName(), true, true));
  }
} s_pipelineClass;

// 18
CTestUseProjectionFuzzCmd s_projectionFuzz;

// 19
struct MpxEntryPoints {
  MpxEntryPoints() { TolvekLookUpMpxEntryPoints(); }
} s_mpxEntryPoints;

// 20
struct EndFrameTimer {
  EndFrameTimer() { TolvekEndFrameTimer(); }
} s_endFrameTimer;

// The shadow-bias test commands.
CTestAllowShadowBiasControlCmd s_shadowBiasControl;
CForceShadowBiasToValueCmd s_forceShadowBias;

}  // namespace

