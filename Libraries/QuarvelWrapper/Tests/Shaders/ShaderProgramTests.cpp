#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <Orvex/IQVProgram.h>
#include <Orvex/IQVShader.h>
#include <Orvex/MgrConsole.h>
#include <Orvex/QVShader.h>

#include "../../../Core/Tests/Support/ScopedEnvironment.h"
#include "Support/WrapperFixture.h"
#include "../../../Core/Tests/Support/AllocationFaults.h"
#include "../../Source/QuarvelWrapper/ShaderSourceDump.h"

using namespace Orvex;

namespace {

const char kRaySource[] = "uniform float scale;\nuniform vec3 tint;\nvoid main() { }\n";
const char kVertexSource[] = "attribute vec3 position;\nvoid main() { }\n";

// Records which listeners ran, in order, and answers as told.
struct Listener {
  std::vector<int>* calls;
  int id;
  bool answer;
  bool OnProgram(IQVProgram*) {
    calls->push_back(id);
    return answer;
  }
  bool OnShader(IQVShader*) {
    calls->push_back(id);
    return answer;
  }
  bool OnChange() {
    calls->push_back(id);
    return answer;
  }
};

QVint AttachedShaders(IQVProgram* program) {
  QVint count = -1;
  qvGetProgramiv(program->GetQVProgram(), QV_ATTACHED_SHADERS, &count);
  return count;
}

class QVShaderTest : public WrapperFixture {
 protected:
  IQVShader* Compiled(IQVShader::Type type, const char* source, Result* result = nullptr) {
    IQVShader* shader = m_context->CreateShader(type);
    std::string text = source;
    EXPECT_TRUE(shader->SetString(text, result));
    return shader;
  }
};

TEST_F(QVShaderTest, CompileSuccessPutsTheSourceIntoTheResult) {
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
  ASSERT_NE(shader, nullptr);
  std::vector<int> calls;
  Listener change = {&calls, 1, true};
  IQVShader::ChangeListener delegate(&change, &Listener::OnChange);
  shader->AddListenerChange(delegate);
  Result result;
  std::string source = kRaySource;
  EXPECT_TRUE(shader->SetString(source, &result));
  ASSERT_EQ(result.GetNumLines(), 1u);
  EXPECT_EQ(result.GetLine(0), source);
  std::vector<LoggedLine> expected = {{IConsole::kDebug, source}, {IConsole::kDebug, "\n"}};
  EXPECT_EQ(Lines(), expected);
  EXPECT_EQ(calls, std::vector<int>{1});
  EXPECT_TRUE(m_context->DestroyShader(shader));
}

TEST_F(QVShaderTest, CompileFailureGivesSourceThenLogAndNotifiesNobody) {
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Frame);
  std::vector<int> calls;
  Listener change = {&calls, 1, true};
  IQVShader::ChangeListener delegate(&change, &Listener::OnChange);
  shader->AddListenerChange(delegate);
  QuarvelTestFailNextCompile("ERROR: String 0 Line 2: 100% wrong %s");
  Result result;
  std::string source = "uniform float ratio; // 50% %d\n";
  EXPECT_FALSE(shader->SetString(source, &result));
  ASSERT_EQ(result.GetNumLines(), 2u);
  EXPECT_EQ(result.GetLine(0), source);
  EXPECT_EQ(result.GetLine(1), "ERROR: String 0 Line 2: 100% wrong %s");
  EXPECT_TRUE(calls.empty());
  m_context->DestroyShader(shader);
}

TEST_F(QVShaderTest, ListenerAnsweringFalseMakesSetStringFalse) {
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Vertex);
  std::vector<int> calls;
  Listener refusing = {&calls, 1, false};
  IQVShader::ChangeListener delegate(&refusing, &Listener::OnChange);
  shader->AddListenerChange(delegate);
  std::string source = kVertexSource;
  EXPECT_FALSE(shader->SetString(source, nullptr));
  EXPECT_EQ(calls, std::vector<int>{1});
  m_context->DestroyShader(shader);
}

class QVSuppressedShaderTest : public QVShaderTest {
 protected:
  bool SuppressShaderSource() const override { return true; }
};

TEST_F(QVSuppressedShaderTest, SuppressedSourceIsNeitherPrintedNorDumped) {
  char folder[] = "/tmp/orvex-dump-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  ScopedEnvironment dump(QVShader::kDumpFolderVariable, folder);
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
  QuarvelTestFailNextCompile("ERROR: String 0 Line 1: broken");
  Result result;
  std::string source = kRaySource;
  EXPECT_FALSE(shader->SetString(source, &result));
  ASSERT_EQ(result.GetNumLines(), 1u);
  EXPECT_EQ(result.GetLine(0), "ERROR: String 0 Line 1: broken");
  EXPECT_TRUE(Lines().empty());
  m_context->DestroyShader(shader);
  EXPECT_EQ(rmdir(folder), 0) << "the dump folder must stay empty";
}

TEST(QVShaderDump, FileNamesReplaceForbiddenCharacters) {
  struct Case {
    const char* name;
    int type;
    const char* file;
  };
  const Case cases[] = {
      {"a/b:c", 0, "a_b_c.rsh"},   {"q\"*<>?|\\x", 3, "q_______x.rsh"}, {"vertex", 1, "vertex.vsh"},
      {"frame 1", 2, "frame 1.fsh"}, {"odd", 7, "odd.txt"},              {"..", 0, "...rsh"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShaderDumpFileName(c.name, c.type), c.file) << c.name;
}

TEST_F(QVShaderTest, DumpGoesIntoAPrivateFolderNamedByTheEnvironment) {
  char base[] = "/tmp/orvex-dump-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  std::string folder = std::string(base) + "/dumps";
  ScopedEnvironment dump(QVShader::kDumpFolderVariable, folder.c_str());

  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
  shader->SetName("a/b:c");
  std::string source = kRaySource;
  Result result;
  EXPECT_TRUE(shader->SetString(source, &result));

  struct stat info;
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // One folder for the process, named by the time of the first dump.
  DIR* directory = opendir(folder.c_str());
  ASSERT_NE(directory, nullptr);
  std::vector<std::string> entries;
  while (dirent* entry = readdir(directory)) {
    if (entry->d_name[0] != '.') entries.push_back(entry->d_name);
  }
  closedir(directory);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].size(), std::string("2011-05-17_143205").size());
  std::string path = folder + "/" + entries[0] + "/a_b_c.rsh";
  std::ifstream file(path);
  ASSERT_TRUE(file.good()) << path;
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "//\n// Source for Shader a/b:c\n//\n" + source);
  m_context->DestroyShader(shader);
  unlink(path.c_str());
  rmdir((folder + "/" + entries[0]).c_str());
  rmdir(folder.c_str());
  rmdir(base);
}

// The stamp folder is trusted only while it is private; once opened to
// others the dumps go next to it, prefixed with the stamp.
TEST(QVShaderDump, AStampFolderOpenToOthersIsNotUsed) {
  char base[] = "/tmp/orvex-dump-XXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  ScopedEnvironment dump(QVShader::kDumpFolderVariable, base);
  ASSERT_TRUE(WriteShaderDump(QVShader::kDumpFolderVariable, "first", 0, "a"));
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(base)) entries.push_back(entry.path().filename());
  ASSERT_EQ(entries.size(), 1u);
  const std::string stamp = std::string(base) + "/" + entries[0];
  EXPECT_TRUE(std::filesystem::exists(stamp + "/first.rsh"));

  ASSERT_EQ(chmod(stamp.c_str(), 0755), 0);
  EXPECT_TRUE(WriteShaderDump(QVShader::kDumpFolderVariable, "second", 0, "b"));
  EXPECT_FALSE(std::filesystem::exists(stamp + "/second.rsh"));
  EXPECT_TRUE(std::filesystem::exists(stamp + "_second.rsh"));
  std::filesystem::remove_all(base);
}

TEST_F(QVShaderTest, WithoutTheVariableTheSourceStillReachesTheResult) {
  ScopedEnvironment noDump(QVShader::kDumpFolderVariable, nullptr);
  Result result;
  IQVShader* shader = Compiled(IQVShader::kType_Ray, kRaySource, &result);
  EXPECT_EQ(result.GetNumLines(), 1u);
  m_context->DestroyShader(shader);
}

TEST_F(QVShaderTest, AttachOnceAndFollowShaderDeletion) {
  IQVProgram* program = m_context->CreateProgram();
  ASSERT_NE(program, nullptr);
  IQVShader* shader = Compiled(IQVShader::kType_Ray, kRaySource);
  _QVshader* handle = shader->GetQVShader();
  EXPECT_TRUE(program->AttachShader(shader));
  EXPECT_TRUE(program->AttachShader(shader));
  EXPECT_EQ(AttachedShaders(program), 1);

  // Destroying the shader detaches it from the program without a call on it.
  EXPECT_TRUE(m_context->DestroyShader(shader));
  EXPECT_EQ(AttachedShaders(program), 0);
  EXPECT_FALSE(QuarvelTestShaderExists(Api(), handle));
  EXPECT_TRUE(m_context->DestroyProgram(program));
}

TEST_F(QVShaderTest, DetachRemovesTheProgramsListener) {
  IQVProgram* program = m_context->CreateProgram();
  IQVShader* shader = Compiled(IQVShader::kType_Vertex, kVertexSource);
  program->AttachShader(shader);
  EXPECT_TRUE(program->DetachShader(shader));
  EXPECT_TRUE(program->DetachShader(shader));
  EXPECT_EQ(AttachedShaders(program), 0);
  // With the program gone first, the shader's deletion must not reach it.
  EXPECT_TRUE(m_context->DestroyProgram(program));
  EXPECT_TRUE(m_context->DestroyShader(shader));
}

TEST_F(QVShaderTest, LinkDeletesRayShaderHandlesAndNotifiesInOrder) {
  IQVProgram* program = m_context->CreateProgram();
  program->SetName("surface");
  IQVShader* ray = Compiled(IQVShader::kType_Ray, kRaySource);
  IQVShader* vertex = Compiled(IQVShader::kType_Vertex, kVertexSource);
  program->AttachShader(ray);
  program->AttachShader(vertex);
  std::vector<int> calls;
  Listener listeners[2] = {{&calls, 0, true}, {&calls, 1, true}};
  IQVProgram::Listener second(&listeners[1], &Listener::OnProgram);
  IQVProgram::Listener first(&listeners[0], &Listener::OnProgram);
  program->AddListenerLink(second);
  program->AddListenerLink(first);
  program->AddListenerLink(first);
  EXPECT_TRUE(program->Link());
  EXPECT_EQ(calls, (std::vector<int>{0, 1}));
  // The ray shader's API handle is deleted and the wrapper has none any
  // more; the vertex shader's stays.
  EXPECT_EQ(ray->GetQVShader(), nullptr);
  QVint compiled = -1;
  qvGetShaderiv(vertex->GetQVShader(), QV_COMPILE_STATUS, &compiled);
  EXPECT_EQ(compiled, 1);
  EXPECT_GE(program->GetUniformLocation("scale"), 0);
  EXPECT_GE(program->GetAttribLocation("position"), 0);
  EXPECT_EQ(program->GetUniformLocation("missing"), -1);

  // A listener answering false makes Link false; later listeners are not called.
  calls.clear();
  m_recorder.Forget();
  listeners[0].answer = false;
  EXPECT_FALSE(program->Link());
  EXPECT_EQ(calls, std::vector<int>{0});
  EXPECT_TRUE(Lines().empty());

  m_context->DestroyShader(ray);
  m_context->DestroyShader(vertex);
  m_context->DestroyProgram(program);
}

// A ray shader whose handle a link deleted cannot be used again: attaching
// it to another program or compiling it fails with a message; the program
// it was linked into still lets go of it and links without it.
TEST_F(QVShaderTest, ARayShaderALinkDeletedIsNotUsedAgain) {
  IQVProgram* linked = m_context->CreateProgram();
  IQVProgram* other = m_context->CreateProgram();
  IQVShader* ray = Compiled(IQVShader::kType_Ray, kRaySource);
  ray->SetName("sky_k1_1");
  ASSERT_TRUE(linked->AttachShader(ray));
  ASSERT_TRUE(linked->Link());
  m_recorder.Forget();
  EXPECT_FALSE(other->AttachShader(ray));
  EXPECT_EQ(AttachedShaders(other), 0);
  const std::vector<LoggedLine> expected = {
      {IConsole::kError, "QV: shader 'sky_k1_1' cannot be attached: a link deleted its API shader\n"}};
  EXPECT_EQ(Lines(), expected);
  Result result;
  std::string text = kRaySource;
  EXPECT_FALSE(ray->SetString(text, &result));
  EXPECT_EQ(result.GetLines(),
            std::vector<std::string>{"QV: shader 'sky_k1_1' cannot be compiled: a link deleted its API shader\n"});

  EXPECT_TRUE(linked->DetachShader(ray));
  EXPECT_EQ(AttachedShaders(linked), 0);
  m_context->DestroyShader(ray);
  m_context->DestroyProgram(other);
  m_context->DestroyProgram(linked);
}

TEST_F(QVShaderTest, LinkFailurePrintsTwoErrorLines) {
  IQVProgram* program = m_context->CreateProgram();
  program->SetName("sky");
  IQVShader* shader = Compiled(IQVShader::kType_Ray, kRaySource);
  program->AttachShader(shader);
  m_recorder.Forget();
  QuarvelTestFailNextLink("missing main %n");
  EXPECT_FALSE(program->Link());
  std::vector<LoggedLine> expected = {{IConsole::kError, "QV: program 'sky' link failed:\n"},
                                      {IConsole::kError, "QV: missing main %n\n"}};
  EXPECT_EQ(Lines(), expected);
  m_context->DestroyProgram(program);
  m_context->DestroyShader(shader);
}

TEST_F(QVShaderTest, ProgramDestructionNotifiesAndLeavesShadersUntouched) {
  IQVProgram* program = m_context->CreateProgram();
  IQVShader* shader = Compiled(IQVShader::kType_Ray, kRaySource);
  program->AttachShader(shader);
  std::vector<int> calls;
  Listener programListener = {&calls, 7, false};
  IQVProgram::Listener onDelete(&programListener, &Listener::OnProgram);
  program->AddListenerDelete(onDelete);
  Listener shaderListener = {&calls, 8, true};
  IQVShader::DeleteListener onShaderDelete(&shaderListener, &Listener::OnShader);
  shader->AddListenerDelete(onShaderDelete);

  EXPECT_TRUE(m_context->DestroyProgram(program));
  EXPECT_EQ(calls, std::vector<int>{7});
  EXPECT_NE(shader->GetQVShader(), nullptr);
  EXPECT_TRUE(m_context->DestroyShader(shader));
  EXPECT_EQ(calls, (std::vector<int>{7, 8}));
}

TEST_F(QVShaderTest, ContextCompilesAndLinksHandles) {
  const char* strings[] = {kRaySource};
  _QVshader* shader = m_context->CompileShaderHandle(QV_RAY_SHADER, strings, 1);
  ASSERT_NE(shader, nullptr);
  _QVprogram* program = Imp()->LinkProgramHandle(shader);
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(Imp()->DeleteProgramHandle(program));
  EXPECT_TRUE(m_context->DeleteShaderHandle(shader));
  EXPECT_TRUE(m_context->DeleteShaderHandle(nullptr));
  EXPECT_TRUE(Lines().empty());

  QuarvelTestFailNextCompile("bad 10%");
  EXPECT_EQ(m_context->CompileShaderHandle(QV_RAY_SHADER, strings, 1), nullptr);
  std::vector<LoggedLine> expected = {{IConsole::kError, "QV: shader compilation failed...\n"},
                                      {IConsole::kError, "QV: error log: bad 10%\n"},
                                      {IConsole::kVerbose, std::string("shader source:\n") + kRaySource + " \n"}};
  EXPECT_EQ(Lines(), expected);
}

// A compile started on another thread answers, when finished, exactly as
// SetString does: status, the result's lines (source, then the API's log),
// the console's lines and the change listeners. Several are started before
// any is finished, and finished in the other order.
TEST_F(QVShaderTest, StartedCompilesAnswerAsSetStringDoes) {
  struct Case {
    IQVShader::Type type;
    const char* source;
  };
  const std::vector<Case> cases = {{IQVShader::kType_Ray, kRaySource},
                                   {IQVShader::kType_Vertex, kVertexSource},
                                   {IQVShader::kType_Ray, "void main() { float x = undeclared; }\n"},
                                   {IQVShader::kType_Frame, "void main() { qvEmitRay(1.0); }\n"}};
  struct Answer {
    bool ok;
    std::vector<std::string> lines;
    std::vector<int> calls;
    std::vector<LoggedLine> console;
  };
  // Each case alone through SetString.
  std::vector<Answer> serial;
  for (const Case& c : cases) {
    IQVShader* shader = m_context->CreateShader(c.type);
    Answer answer;
    Listener change = {&answer.calls, 1, true};
    IQVShader::ChangeListener delegate(&change, &Listener::OnChange);
    shader->AddListenerChange(delegate);
    Result result;
    std::string text = c.source;
    m_recorder.Forget();
    answer.ok = shader->SetString(text, &result);
    answer.lines = result.GetLines();
    answer.console = Lines();
    serial.push_back(answer);
    m_context->DestroyShader(shader);
  }
  EXPECT_TRUE(serial[0].ok && serial[1].ok);
  EXPECT_FALSE(serial[2].ok || serial[3].ok) << "the cases must hold failures";

  std::vector<IQVShader*> shaders;
  std::vector<Answer> started(cases.size());
  std::vector<Listener> changes;
  changes.reserve(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    IQVShader* shader = m_context->CreateShader(cases[i].type);
    changes.push_back({&started[i].calls, 1, true});
    IQVShader::ChangeListener delegate(&changes.back(), &Listener::OnChange);
    shader->AddListenerChange(delegate);
    std::string text = cases[i].source;
    Result result;
    ASSERT_TRUE(shader->StartString(text, &result)) << result.ToString();
    EXPECT_TRUE(result.Empty()) << "nothing is answered before the finish";
    EXPECT_TRUE(shader->IsStarted());
    shaders.push_back(shader);
  }
  for (size_t i = cases.size(); i-- > 0;) {
    Result result;
    m_recorder.Forget();
    started[i].ok = shaders[i]->FinishString(&result);
    started[i].lines = result.GetLines();
    started[i].console = Lines();
    EXPECT_FALSE(shaders[i]->IsStarted());
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(started[i].ok, serial[i].ok) << cases[i].source;
    EXPECT_EQ(started[i].lines, serial[i].lines) << cases[i].source;
    EXPECT_EQ(started[i].calls, serial[i].calls) << cases[i].source;
    EXPECT_EQ(started[i].console, serial[i].console) << cases[i].source;
    m_context->DestroyShader(shaders[i]);
  }
}

// A finish without a start, a start on a shader whose API shader a link
// deleted, and a started shader destroyed unfinished or started again.
TEST_F(QVShaderTest, StartsAndFinishesOutOfTurn) {
  IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
  Result result;
  EXPECT_FALSE(shader->FinishString(&result));
  EXPECT_EQ(result.GetLines(), std::vector<std::string>{"QV: shader '-Unnamed-' has no compile under way\n"});

  std::string text = kRaySource;
  ASSERT_TRUE(shader->StartString(text, nullptr));
  std::string other = "uniform float other;\nvoid main() { }\n";
  ASSERT_TRUE(shader->StartString(other, nullptr)) << "the first compile is waited for, then replaced";
  result = Result();
  ASSERT_TRUE(shader->FinishString(&result));
  EXPECT_EQ(result.GetLines(), std::vector<std::string>{other});

  IQVShader* unfinished = m_context->CreateShader(IQVShader::kType_Ray);
  ASSERT_TRUE(unfinished->StartString(text, nullptr));
  EXPECT_TRUE(m_context->DestroyShader(unfinished)) << "waits for its compile";

  IQVProgram* program = m_context->CreateProgram();
  ASSERT_TRUE(program->AttachShader(shader));
  ASSERT_TRUE(program->Link());
  result = Result();
  EXPECT_FALSE(shader->StartString(text, &result));
  EXPECT_EQ(result.GetLines(),
            std::vector<std::string>{"QV: shader '-Unnamed-' cannot be compiled: a link deleted its API shader\n"});
  EXPECT_FALSE(shader->IsStarted());
  m_context->DestroyProgram(program);
  m_context->DestroyShader(shader);
}

namespace {

// The process-wide hook before each started compile, set for a scope and
// taken away at its end whatever ends it (a failed assertion returns from
// the test), so that no later compile runs a hook holding the scope's
// locals.
class BeforeStartedCompileHook {
 public:
  explicit BeforeStartedCompileHook(std::function<void()> hook) {
    QVShader::SetBeforeStartedCompileForTesting(std::move(hook));
  }
  ~BeforeStartedCompileHook() { QVShader::SetBeforeStartedCompileForTesting(nullptr); }
  BeforeStartedCompileHook(const BeforeStartedCompileHook&) = delete;
  BeforeStartedCompileHook& operator=(const BeforeStartedCompileHook&) = delete;
};

}  // namespace

// The calls that use the API shader wait for a compile StartString began,
// as the interface promises, and leave its answer to FinishString: a
// program attaches (and links) the compiled shader. The compile is held
// until the call has returned, or for a while when the call waits for it.
TEST_F(QVShaderTest, CallsOnTheAPIShaderWaitForAStartedCompile) {
  struct Case {
    const char* what;
    std::function<void(IQVShader*, IQVProgram*)> call;
  };
  const Case cases[] = {
      {"attach", [](IQVShader* shader, IQVProgram* program) { EXPECT_TRUE(program->AttachShader(shader)); }},
      {"name", [](IQVShader* shader, IQVProgram*) { EXPECT_TRUE(shader->SetName("named")); }},
  };
  for (const Case& c : cases) {
    std::mutex mutex;
    std::condition_variable changed;
    bool called = false;
    std::optional<BeforeStartedCompileHook> hook;
    hook.emplace([&] {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return called; });
    });
    IQVShader* shader = m_context->CreateShader(IQVShader::kType_Ray);
    IQVProgram* program = m_context->CreateProgram();
    std::string text = kRaySource;
    ASSERT_TRUE(shader->StartString(text, nullptr));
    hook.reset();
    c.call(shader, program);
    const bool doneAtReturn = shader->IsStartedDone();
    {
      std::lock_guard<std::mutex> lock(mutex);
      called = true;
    }
    changed.notify_all();
    EXPECT_TRUE(doneAtReturn) << c.what;
    EXPECT_TRUE(shader->IsStarted()) << c.what << ": the answer stays for the finish";
    EXPECT_TRUE(shader->FinishString(nullptr)) << c.what;
    EXPECT_TRUE(program->AttachShader(shader)) << c.what;
    EXPECT_TRUE(program->Link()) << c.what;
    m_context->DestroyProgram(program);
    m_context->DestroyShader(shader);
  }
}

// Ends the child process with a started compile held until the API's own
// statics are gone (the exit handler registered first runs last), unless the
// exit waits for the compile first.
struct CompileInFlight {
  std::mutex mutex;
  std::condition_variable changed;
  bool started = false;
  bool exitHandlersRan = false;
  IQVShader* compiled = nullptr;  // compiled before: the API has made what compiles use
  IQVShader* shader = nullptr;

  static CompileInFlight& Get() {
    static CompileInFlight* made = new CompileInFlight();  // never destroyed: used by the last exit handler
    return *made;
  }
  static void LastExitHandler() {
    CompileInFlight& flight = Get();
    {
      std::lock_guard<std::mutex> lock(flight.mutex);
      flight.exitHandlersRan = true;
    }
    flight.changed.notify_all();
    // The compile (let go now) ends before the process does.
    while (!flight.shader->IsStartedDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  [[noreturn]] static void StartAndExit() {
    alarm(240);  // an exit that hangs ends the child, and the case fails, rather than waiting for ever
    CompileInFlight& flight = Get();
    std::atexit(&LastExitHandler);  // before the API makes anything
    auto* consoles = new MgrConsole();
    IQuarvelContext* context = GetMgrQuarvel()->CreateContext(consoles, true, true, nullptr);
    if (context == nullptr || !GetMgrQuarvel()->SetActiveContext(context)) std::_Exit(2);
    std::string text = kRaySource;
    flight.compiled = context->CreateShader(IQVShader::kType_Ray);
    if (!flight.compiled->SetString(text, nullptr)) std::_Exit(3);
    QVShader::SetBeforeStartedCompileForTesting([&flight] {
      std::unique_lock<std::mutex> lock(flight.mutex);
      flight.started = true;
      flight.changed.notify_all();
      // Held until the last exit handler, or for a while when the exit waits for this compile.
      flight.changed.wait_for(lock, std::chrono::seconds(1), [&] { return flight.exitHandlersRan; });
    });
    flight.shader = context->CreateShader(IQVShader::kType_Ray);
    std::string other = "uniform float other;\nvoid main() { }\n";
    if (!flight.shader->StartString(other, nullptr)) std::_Exit(4);
    std::unique_lock<std::mutex> lock(flight.mutex);
    flight.changed.wait(lock, [&] { return flight.started; });
    lock.unlock();
    std::exit(0);  // no shutdown of the SDK, the context alive
  }
};

TEST(QVShaderExit, AProcessEndsCleanlyWithAStartedCompileInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, whose API has made nothing yet
  // Freed memory is overwritten, so that a compile that reads what the exit
  // destroyed fails at once.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanBefore = asan != nullptr ? asan : "";
  const bool perturbed = std::getenv("MALLOC_PERTURB_") != nullptr;
  if (!perturbed) setenv("MALLOC_PERTURB_", "165", 1);
  setenv("ASAN_OPTIONS", (asanBefore + ":max_free_fill_size=1048576:free_fill_byte=165").c_str(), 1);
  EXPECT_EXIT(CompileInFlight::StartAndExit(), ::testing::ExitedWithCode(0), "");
  if (!perturbed) unsetenv("MALLOC_PERTURB_");
  if (asan != nullptr)
    setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

// A fresh process (whose compile threads are not started yet) starts one
// compile while memory runs out at allocation `before` of the start: the
// start queues the compile (starting a thread) or compiles on the caller,
// or throws std::bad_alloc, and never ends the process (as a thread
// started whose handle finds no room would). The next compile then
// compiles. With lastAllocation, the start must have met no failure: the
// allocations before it were all tried.
[[noreturn]] void StartACompileWhileMemoryRunsOut(long before, bool lastAllocation) {
  alarm(240);  // a start that hangs ends the child, and the case fails
  auto* consoles = new MgrConsole();
  IQuarvelContext* context = GetMgrQuarvel()->CreateContext(consoles, true, true, nullptr);
  if (context == nullptr || !GetMgrQuarvel()->SetActiveContext(context)) std::_Exit(2);
  IQVShader* shader = context->CreateShader(IQVShader::kType_Ray);
  IQVShader* next = context->CreateShader(IQVShader::kType_Ray);
  if (shader == nullptr || next == nullptr) std::_Exit(3);
  const std::string text = kRaySource;
  bool started = false, met = false;
  {
    FailAllocation fault(before);
    try {
      started = shader->StartString(text, nullptr);
    } catch (const std::bad_alloc&) {
    }
    met = fault.Met();
  }
  if (started) shader->FinishString(nullptr);  // a compile that met the failure may have failed
  if (lastAllocation && met) std::_Exit(4);
  if (!next->StartString(text, nullptr) || !next->FinishString(nullptr)) std::_Exit(5);
  std::_Exit(0);
}

TEST(QVShaderThreads, AStartThatRunsOutOfMemoryNeverEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // each case a fresh process
  constexpr long kAllocations = 24;                 // a start makes fewer
  for (long before = 0; before <= kAllocations; ++before)
    EXPECT_EXIT(StartACompileWhileMemoryRunsOut(before, before == kAllocations), ::testing::ExitedWithCode(0), "")
        << "allocation " << before;
}

}  // namespace
