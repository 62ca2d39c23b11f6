#include <Orvex/QVShader.h>

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <functional>
#include <thread>
#include <vector>

#include <Orvex/ThreadName.h>

#include "ShaderSourceDump.h"

namespace Orvex {

QVShader::Trace QVShader::_eTrace = QVShader::kTrace_Always;
const char* const QVShader::kDumpFolderVariable = "ORVEX_SHADER_DUMP_DIR";

namespace {

const char kNoSourceText[] = "QV: qvGetShaderString(QV_SHADER_SOURCE) failure. Returned empty string";

std::function<void()> gBeforeStartedCompile;  // SetBeforeStartedCompileForTesting

// The threads that run started compiles: one fewer than the processors
// this process may run on (the caller's thread keeps one busy making the
// next texts), at least one, started as work comes and kept for the
// process, so that they are not made anew for every compile.
// Owned and joined: the pool is a static made at the first started compile,
// after the API's context (and so after everything of the API a compile
// uses, which the API makes with its first context), so the process
// destroys it first when it exits, also without the SDK's shutdown: the
// compiles queued and running then are finished and the threads joined
// while what they use is still there.
// Threads: Submit from any thread; the queue and the counts under m_mutex.
class CompilePool {
 public:
  static CompilePool& Get() {
    static CompilePool pool;
    return pool;
  }
  ~CompilePool() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);  // the threads read the flag under it
      m_closing = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads) thread.join();
  }
  // The compile of the shader with the context current; throws
  // std::system_error or std::bad_alloc when no thread runs and none can be
  // started, or when memory runs out before the compile is queued.
  std::future<void> Submit(QVcontext context, _QVshader* shader) {
    std::packaged_task<void()> task([context, shader, before = gBeforeStartedCompile] {
      if (before) before();
      if (QuarvelSetCurrentContext(context)) {
        qvCompileShader(shader);
        QuarvelSetCurrentContext(nullptr);
      }
    });
    std::future<void> done = task.get_future();
    // A plain mutex: it guards the queue and the counts, never a call out.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(task));
    // A thread more while the queue holds more than the idle ones will take.
    if (m_queue.size() > static_cast<size_t>(m_idle) && static_cast<int>(m_threads.size()) < m_limit) {
      try {
        // The room before the thread: a thread started is always kept
        // (dropped, still joinable, it would end the process).
        m_threads.reserve(static_cast<size_t>(m_limit));
        m_threads.push_back(StartNamedThread("Orvex::Compile", [this] { Work(); }));
      } catch (...) {
        // Refused, or no memory: the threads running take it.
        if (m_threads.empty()) {
          m_queue.pop_back();
          throw;
        }
      }
    }
    m_ready.notify_one();
    return done;
  }

 private:
  CompilePool() : m_limit(Limit()) {}
  static int Limit() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0
                               ? CPU_COUNT(&set)
                               : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, processors - 1);
  }
  // Runs queued compiles until the pool closes with none left.
  void Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      ++m_idle;
      m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
      --m_idle;
      if (m_queue.empty()) return;
      std::packaged_task<void()> task = std::move(m_queue.front());
      m_queue.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::packaged_task<void()>> m_queue;
  std::vector<std::thread> m_threads;
  int m_idle = 0;
  bool m_closing = false;
  const int m_limit;
};

}  // namespace

QVShader::QVShader(IMgrConsole* console, bool suppressSource, QVcontext context)
    : m_console(console), m_suppressSource(suppressSource), m_context(context) {}

QVShader::~QVShader() { Shutdown(); }

void QVShader::_Settle() {
  if (m_started.valid()) m_started.get();
}

void QVShader::_AwaitStarted() const {
  if (m_started.valid()) m_started.wait();
}

_QVshader* QVShader::GetQVShader() {
  // A program attaches the API shader: what it links is the compile's.
  _AwaitStarted();
  return m_shader;
}

void QVShader::SetBeforeStartedCompileForTesting(std::function<void()> hook) { gBeforeStartedCompile = std::move(hook); }

int QVShader::TypeToQVEnum(IQVShader::Type type) {
  switch (type) {
    case kType_Ray: return QV_RAY_SHADER;
    case kType_Vertex: return QV_VERTEX_SHADER;
    case kType_Frame: return QV_FRAME_SHADER;
    case kType_PrefixRay: return QV_PREFIX_RAY_SHADER;
  }
  return 0;
}

bool QVShader::Init(IQVShader::Type type) {
  m_type = type;
  m_shader = qvCreateShader(static_cast<QVenum>(TypeToQVEnum(type)));
  return m_shader != nullptr;
}

void QVShader::Shutdown() {
  _Settle();
  m_deleteListeners.Fire(static_cast<IQVShader*>(this));
  m_deleteListeners.Clear();
  m_changeListeners.Clear();
  if (m_shader != nullptr) qvDeleteShader(m_shader);
  m_shader = nullptr;
  m_name = "-Shutdown-";
}

bool QVShader::AddListenerDelete(DeleteListener& listener) {
  m_deleteListeners.Add(listener);
  return true;
}

bool QVShader::RemoveListenerDelete(DeleteListener& listener) {
  m_deleteListeners.Remove(listener);
  return true;
}

bool QVShader::AddListenerChange(ChangeListener& listener) {
  m_changeListeners.Add(listener);
  return true;
}

bool QVShader::RemoveListenerChange(ChangeListener& listener) {
  m_changeListeners.Remove(listener);
  return true;
}

void QVShader::ForgetHandle() {
  _Settle();
  if (m_shader != nullptr) qvDeleteShader(m_shader);
  m_shader = nullptr;
}

bool QVShader::SetName(const std::string& name) {
  _AwaitStarted();
  m_name = name;
  if (m_shader != nullptr) qvShaderString(m_shader, QV_SHADER_NAME, m_name.c_str());
  return true;
}

bool QVShader::_Compilable(Result* result) {
  if (m_shader != nullptr) return true;
  if (result != nullptr)
    result->Add("QV: shader '%s' cannot be compiled: a link deleted its API shader\n", m_name.c_str());
  return false;
}

void QVShader::_SetSource(const std::string& source) {
  const char* text = source.c_str();
  qvShaderSource(m_shader, 1, &text, nullptr);
}

bool QVShader::SetString(const std::string& source, Result* result) {
  _Settle();
  if (!_Compilable(result)) return false;
  _SetSource(source);
  if (!_Compile(result)) return false;
  return m_changeListeners.Fire();
}

bool QVShader::StartString(const std::string& source, Result* result) {
  _Settle();
  if (!_Compilable(result)) return false;
  _SetSource(source);
  if (m_context != nullptr) {
    try {
      m_started = CompilePool::Get().Submit(m_context, m_shader);
      return true;
    } catch (const std::system_error&) {
      // No thread to be had: compiled here, answered by FinishString.
    } catch (const std::bad_alloc&) {
      // Nor the memory to queue it: the same.
    }
  }
  std::promise<void> done;
  qvCompileShader(m_shader);
  done.set_value();
  m_started = done.get_future();
  return true;
}

bool QVShader::FinishString(Result* result) {
  if (!m_started.valid()) {
    if (result != nullptr) result->Add("QV: shader '%s' has no compile under way\n", m_name.c_str());
    return false;
  }
  m_started.get();
  if (!_Checked(result)) return false;
  return m_changeListeners.Fire();
}

bool QVShader::_Compile(Result* result) {
  qvCompileShader(m_shader);
  return _Checked(result);
}

bool QVShader::_Checked(Result* result) {
  QVint status = 0;
  qvGetShaderiv(m_shader, QV_COMPILE_STATUS, &status);
  if (status != 0) {
    if (_eTrace == kTrace_Always) _PrintSource(result);
    return true;
  }
  if (_eTrace == kTrace_OnFailure || _eTrace == kTrace_Always) _PrintSource(result);
  _PrintErrors(result);
  return false;
}

bool QVShader::_PrintErrors(Result* result) {
  if (result != nullptr) {
    const char* log = qvGetShaderString(m_shader, QV_SHADER_LOG);
    result->Add("%s", log != nullptr ? log : "");
  }
  return true;
}

bool QVShader::_PrintSource(Result* result) {
  if (m_suppressSource) return true;
  const char* source = qvGetShaderString(m_shader, QV_SHADER_SOURCE);
  if (source != nullptr) {
    if (result != nullptr) result->Add("%s", source);
    if (m_console != nullptr) {
      m_console->Debug("%s", source);
      m_console->Debug("\n");
    }
  } else {
    if (result != nullptr) result->Add("%s", kNoSourceText);
    if (m_console != nullptr) m_console->Debug("%s\n", kNoSourceText);
  }
  WriteShaderDump(kDumpFolderVariable, m_name, m_type, source);
  return true;
}

}  // namespace Orvex
