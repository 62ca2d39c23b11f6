#pragma once
// Named counters and timers for developers, kept by a process-wide registry
// that can announce them to one TCP client at a time and write dumps of their
// samples. Each statistic keeps 64 samples in a ring; every operation works
// on the registry's current sample.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

class IPCWrapper;

class Stat {
 public:
  enum Kind { kKind_HitCount = 0, kKind_Time = 1 };
  static constexpr int kSamples = 64;

  Stat(const char* text, const std::string& name, bool resetAfterDump, int id, Stat* next, int* currentSample,
       int kind);
  Stat(const Stat&) = default;
  Stat& operator=(const Stat&) = default;

  void Trigger();
  void Trigger(double milliseconds);
  void Clear();
  // Send the sample's count ("%d") or time ("%f") as text, then zero it when
  // the statistic resets after a dump.
  void DumpHitCount(IPCWrapper* endpoint, int sample);
  void DumpTime(IPCWrapper* endpoint, int sample);

  Stat* GetNext() const { return _pNext; }
  int GetId() const { return _iId; }
  int GetKind() const { return _iKind; }
  bool GetResetAfterDump() const { return _bResetAfterDump; }
  const std::string& GetName() const { return _sName; }
  uint32_t GetHits(int sample) const { return _aHits[sample]; }
  double GetTime(int sample) const { return _aTimes[sample]; }
  void SetHits(int sample, uint32_t hits) { _aHits[sample] = hits; }

 private:
  Stat* _pNext;
  bool _bResetAfterDump;
  int _iId;
  int* _pCurrentSample;
  int _iKind;
  uint32_t _aHits[kSamples] = {};
  double _aTimes[kSamples] = {};
  const char* _pText;
  std::string _sName;
};

class MgrStats {
 public:
  static constexpr int kServerPort = 8881;

  // The process-wide registry, made on the first call. With the environment
  // variable MGR_STATS_DUMP_TCPIP set it starts the server on port 8881;
  // otherwise, with MGR_STATS_DUMP_FILE set, it opens that file for writing.
  static MgrStats* GetMgrStats();

  MgrStats() = default;
  ~MgrStats();
  MgrStats(const MgrStats&) = delete;
  MgrStats& operator=(const MgrStats&) = delete;

  // A new statistic that becomes the newest; the caller owns it.
  Stat* CreateNewStat(const char* text, const std::string& name, int kind);
  // Announces the statistics from the newest down to, not including, upTo
  // (null: all of them) and remembers the newest as announced.
  void SendNewStats(IPCWrapper* endpoint, Stat* upTo);
  // One sample record of the samples from the last dumped one up to, not
  // including, upToSample.
  void DumpStat(IPCWrapper* endpoint, Stat* stat, int upToSample);
  // A text dump of the pending hit counts of every statistic.
  void DumpStats(IPCWrapper* endpoint);
  void ServerLoop();
  void Dump();
  // Stops and joins the server thread and closes the dump file.
  void Shutdown();

  // Starts the server thread over the ports; the address is where it
  // listens, loopback unless told otherwise.
  void StartServer(int firstPort, int lastPort, const std::string& address);
  // The port the server listens at now, or -1.
  int GetServerPort();

  Stat* GetNewest() const { return _pNewest.load(); }
  Stat* GetAnnounced() const { return _pAnnounced; }
  int GetCount() const { return _iCount; }
  int& CurrentSample() { return _iCurrentSample; }
  int& LastDumpedSample() { return _iLastDumpedSample; }

 private:
  std::atomic<Stat*> _pNewest{nullptr};
  Stat* _pAnnounced = nullptr;
  int _iCount = 0;
  std::thread _hServerThread;
  IPCWrapper* _pServerEndpoint = nullptr;
  std::atomic<bool> _bStop{false};
  int _iLastDumpedSample = 0;
  int _iCurrentSample = 0;

  int _iFirstPort = kServerPort;
  int _iLastPort = kServerPort;
  std::string _sAddress = "127.0.0.1";
  std::mutex _mutexServer;  // guards the endpoint pointer and the wait
  std::condition_variable _condStop;
  FILE* _pDumpFile = nullptr;
};
