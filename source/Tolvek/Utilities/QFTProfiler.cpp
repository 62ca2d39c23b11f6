/*
 * Adds up the time between an outermost Start and its matching Stop and writes the total as
 * seconds. Inner pairs only move the nesting count. The destructor reports whatever has not been
 * reported yet and then deletes the output context, which Report still needs.
 */
#include "Utilities/QFTProfiler.h"

#include <chrono>

#include "Utilities/QFTDebugOutput.h"

void CQFTOutputContext::Output(const CQFTString& text) {
  QFTDebugOutput(text);
  QFTDebugOutput(L"\n");
}

// One tick is a nanosecond, matching ReadCounter; 1500000000 ticks are reported as 1.5 seconds.
int64_t CQFTProfiler::TicksPerSecond() { return 1000000000; }

int64_t CQFTProfiler::ReadCounter() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

CQFTProfiler::CQFTProfiler(const CQFTString& name, bool startNow, CQFTOutputContext* output)
    : m_name(name), m_accumulated(0), m_start(0), m_output(output), m_nesting(0), m_reported(0) {
  if (startNow) Start();
}

CQFTProfiler::~CQFTProfiler() {
  if (!m_reported) Report();
  delete m_output;
}

void CQFTProfiler::Start() {
  if (++m_nesting == 1) {
    // A new run makes the total due for reporting again; m_accumulated is kept, so the next report
    // includes earlier runs.
    m_reported = 0;
    m_start = ReadCounter();
  }
}

void CQFTProfiler::Stop() {
  if (m_nesting == 0) return;
  if (--m_nesting > 0) return;
  const int64_t difference = ReadCounter() - m_start;
  if (difference < 0 && m_output)
    m_output->Output(QFTFormat(L"%S: You have a CPU affinity problem. Try calling ForceOneCore()",
                               static_cast<const wchar_t*>(m_name)));
  m_accumulated += difference;
}

void CQFTProfiler::Report() {
  // With two or more Starts open nothing is reported. With one open the Stop below closes it, and
  // with none that Stop does nothing.
  if (m_nesting >= 2) return;
  Stop();
  const CQFTString text = QFTFormat(L"%S: %g seconds", static_cast<const wchar_t*>(m_name),
                                    static_cast<double>(m_accumulated) / static_cast<double>(TicksPerSecond()));
  if (m_output) {
    m_output->Output(text);
    m_reported = 1;
  }
}
