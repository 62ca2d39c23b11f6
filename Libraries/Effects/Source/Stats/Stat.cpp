/*
 * Accumulates hits and milliseconds per sample and writes single samples as text. The sample index
 * is read through a pointer shared with the manager, so moving it redirects later triggers of
 * every stat built on it.
 */
#include <Orvex/Effects/MgrStats.h>

#include <cstdio>

#include <Orvex/Effects/IPCWrapper.h>

Stat::Stat(const char* text, const std::string& name, bool resetAfterDump, int id, Stat* next, int* currentSample,
           int kind)
    : _pNext(next),
      _bResetAfterDump(resetAfterDump),
      _iId(id),
      _pCurrentSample(currentSample),
      _iKind(kind),
      _pText(text),
      _sName(name) {}

void Stat::Trigger() { _aHits[*_pCurrentSample] += 1; }

// A timed trigger also counts as a hit, so the total can be divided into an average.
void Stat::Trigger(double milliseconds) {
  _aTimes[*_pCurrentSample] += milliseconds;
  _aHits[*_pCurrentSample] += 1;
}

void Stat::Clear() {
  _aTimes[*_pCurrentSample] = 0;
  _aHits[*_pCurrentSample] = 0;
}

void Stat::DumpHitCount(IPCWrapper* endpoint, int sample) {
  char text[32];
  const int length = std::snprintf(text, sizeof(text), "%d", static_cast<int>(_aHits[sample]));
  endpoint->Send(text, length);
  // Reading consumes the sample: a second dump of it yields 0 until it is triggered again.
  if (_bResetAfterDump) _aHits[sample] = 0;
}

void Stat::DumpTime(IPCWrapper* endpoint, int sample) {
  char text[512];  // "%f" of the largest float needs about 50 characters
  const int length = std::snprintf(text, sizeof(text), "%f", static_cast<double>(static_cast<float>(_aTimes[sample])));
  endpoint->Send(text, length);
  if (_bResetAfterDump) _aTimes[sample] = 0;
}
