#include "RenderThread.h"

#include <vector>

#include <Orvex/IMgrQuarvel.h>
#include <Orvex/MutexLock.h>
#include <Orvex/ThreadName.h>
#include <Orvex/WaitTime.h>
#include <quarvel/quarvel.h>

#include "ImgOpWorkers.h"

namespace Orvex::Render {

RenderThread::RenderThread(const char* name, IQuarvelContext* context, std::function<void()> passLoop)
    : m_name(name), m_context(context), m_passLoop(std::move(passLoop)) {
  m_woken.SetLock(&m_lock);
}

RenderThread::~RenderThread() { Stop(); }

bool RenderThread::Start() {
  if (m_ended.valid()) return false;
  {
    MutexLock hold(m_lock);
    m_command = kWait;
  }
  std::vector<std::future<void>> ended = ImgOpWorkers::Get().Lend(1, [this](int) {
    // Back to the crew, however Run ends, as a thread that never rendered:
    // what it made current is not held by it, and no error of this record
    // waits for the worker's next job.
    struct Return {
      RenderThread& record;
      const std::string crewName = ThisThreadName();
      ~Return() {
        record.m_threadId.store(std::thread::id());
        qvGetError();
        QuarvelSetCurrentContext(nullptr);
        NameThisThread(crewName.c_str());
      }
    } back{*this};
    // Named before it runs anything: a thread it starts shows its name
    // until it names itself.
    NameThisThread(m_name.c_str());
    m_threadId.store(std::this_thread::get_id());
    Run();
  });
  if (ended.size() != 1) return false;  // the system refused a thread
  m_ended = std::move(ended.front());
  return true;
}

void RenderThread::Stop() {
  if (!m_ended.valid()) return;
  SetCommandAndWake(kExit);
  m_ended.get();
}

RenderThread::Command RenderThread::GetCommand() {
  MutexLock hold(m_lock);
  return m_command;
}

void RenderThread::SetCommandAndWake(Command command) {
  MutexLock hold(m_lock);
  m_command = command;
  m_woken.WakeAll();
}

bool RenderThread::ReplaceCommand(Command from, Command to) {
  MutexLock hold(m_lock);
  if (m_command != from) return false;
  m_command = to;
  m_woken.WakeAll();
  return true;
}

bool RenderThread::ClaimRun() {
  MutexLock hold(m_lock);
  if (m_command != kRun && m_command != kRunAgain) return false;
  m_command = kRun;
  m_looping = true;
  return true;
}

void RenderThread::EndRun() {
  MutexLock hold(m_lock);
  if (!m_looping) return;
  m_looping = false;
  if (m_command == kRun) m_command = kWait;
}

void RenderThread::CancelRun() {
  MutexLock hold(m_lock);
  if (!m_looping && (m_command == kRun || m_command == kRunAgain)) m_command = kWait;
}

void RenderThread::Run() {
  GetMgrQuarvel()->SetActiveContext(m_context);
  for (;;) {
    {
      MutexLock hold(m_lock);
      while (m_command == kWait || m_command == kNone) m_woken.Sleep(kWaitInfinite);
      if (m_command == kExit) return;
    }
    m_passLoop();
    // A loop that did not end its run itself ends it now.
    EndRun();
    MutexLock hold(m_lock);
    if (m_command == kExit) return;
  }
}

}  // namespace Orvex::Render
