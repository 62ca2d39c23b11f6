/*
 * Turns announcements into data that a test can look at after the fact: during the callback the
 * settings are read out of both documents into a pair, and the pairs pile up in the order they
 * arrived. A test then checks their number and single fields.
 */
#pragma once
// A receiver that records every document-data-changed event with both
// settings, and a check of every field of the settings.

#include <vector>

#include <gtest/gtest.h>

#include "Base/TolvekDocument.h"
#include "Base/TolvekEventSink.h"

struct SettingsChange {
  CTolvekDocumentRenderSettings before;
  CTolvekDocumentRenderSettings after;
};

// Every field of `actual` against `expected`.
inline void ExpectSettings(const CTolvekDocumentRenderSettings& actual, const CTolvekDocumentRenderSettings& expected) {
  EXPECT_EQ(actual.maxNumPasses, expected.maxNumPasses);
  EXPECT_EQ(actual.adaptiveSamplingOn, expected.adaptiveSamplingOn);
  // Compared with a tolerance of a few units in the last place, unlike the exact fields around it.
  EXPECT_FLOAT_EQ(actual.adaptiveThreshold, expected.adaptiveThreshold);
  EXPECT_EQ(actual.numFractionalPasses, expected.numFractionalPasses);
  EXPECT_EQ(actual.targetFrameTime, expected.targetFrameTime);
  EXPECT_EQ(actual.transparentBackgroundOn, expected.transparentBackgroundOn);
  EXPECT_EQ(actual.ambientBottomColorOn, expected.ambientBottomColorOn);
  EXPECT_EQ(actual.ambientBottomColor, expected.ambientBottomColor);
}

class ChangeRecorder : public CTolvekEventSink {
 public:
  void OnDocumentDataChanged(const CTolvekDocument& before, const CTolvekDocument& after) override {
    SettingsChange change;
    // The settings are copied out now, so the record does not depend on the two documents after
    // the callback returns.
    before.GetRenderSettings(change.before);
    after.GetRenderSettings(change.after);
    changes.push_back(change);
  }
  std::vector<SettingsChange> changes;
};
