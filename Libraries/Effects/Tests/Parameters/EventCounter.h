#pragma once
// Counts the events a listener set fires at it.

#include <Orvex/FastDelegate.h>

template <class Source>
struct EventCounter {
  int count = 0;
  bool On(Source*) { return ++count, true; }
  fastdelegate::FastDelegate1<Source*, bool> delegate{this, &EventCounter::On};
};
