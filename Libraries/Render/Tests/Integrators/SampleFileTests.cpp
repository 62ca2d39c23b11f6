// Reading "Samples.dat": counts, versions and sizes, and a missing file.

#include <Orvex/Render/SampleSequenceFile.h>

#include "IntegratorFixture.h"

using namespace Orvex;
using namespace Orvex::Render;

namespace {

// Writes small sample files with chosen header fields and payload sizes, lets the manager read
// them, and compares the resulting table and console messages. One table of cases drives two
// parameterised tests, a direct Init and a read ahead on another thread, and both end in
// ExpectReadOf, so the two ways of reading are held to the same outcome. The remaining tests cover
// a damaged first byte, a bare header, an absent file, the reader called directly on memory, and a
// shutdown during a read.
const char kNotInitialized[] =
    "Sampling sequences are not initialized. Make sure search paths are set before initializing the renderer.\n";

struct FileCase {
  const char* name;
  int version;
  // Version 2 takes this as the number of sequences, version 1 squares it: 8 stands for 64
  // sequences.
  int headerCount;
  int length;
  // Set apart from the header fields, so that a case can announce one size and deliver another.
  int samplesWritten;
  int extraBytes;
  int expectedSequences;  // 0: refused
  // Looked at for refused files only; it says whether the integrity message comes before the
  // not-initialized one.
  bool integrityError;
};

// A file is accepted when sequences times length equals the samples behind the header: 3 x 2 = 6
// for version 2, and 8 x 8 x 2 = 128 for version 1. The negative version 1 count is the subtle
// case, as -2 squared times 2 gives the 8 samples written, yet it must be refused. 2^16 x 2^15 is
// 2^31, one more than a signed 32-bit int can hold.
const FileCase kFileCases[] = {
    {"Version2", 2, 3, 2, 6, 0, 3, false},
    {"Version1SquaresTheCount", 1, 8, 2, 128, 0, 64, false},
    {"Version1SizedForTheUnsquaredCount", 1, 8, 2, 16, 0, 0, true},
    {"OneByteMore", 2, 3, 2, 6, 1, 0, true},
    {"OneSampleLess", 2, 3, 2, 5, 0, 0, true},
    {"ZeroLength", 2, 3, 0, 1, 0, 0, true},
    {"NegativeCount", 2, -3, 2, 6, 0, 0, true},
    {"NegativeVersion1Count", 1, -2, 2, 8, 0, 0, true},
    {"UnknownVersion", 3, 3, 2, 6, 0, 0, true},
    {"TwoTo31Samples", 2, 1 << 16, 1 << 15, 2, 0, 0, true},
    {"AboveTheLimit", 2, (1 << 26) + 1, 1, 2, 0, 0, true},
};

class SampleSequenceFile : public IntegratorFixture, public ::testing::WithParamInterface<FileCase> {};

}  // namespace

// The table and messages a manager holds after a read of the case's file.
void ExpectReadOf(const FileCase& c, MgrIntegrators& integrators, const ConsoleLines& console) {
  const std::vector<Vector2f> samples = Testing::Ramp(c.samplesWritten);
  // In both branches a getter runs before the console is looked at. After a read ahead, that
  // getter is what waits for the file, so checking the messages first could miss them.
  if (c.expectedSequences > 0) {
    EXPECT_EQ(integrators.GetNumSequences(), c.expectedSequences);
    EXPECT_EQ(integrators.GetSequenceLength(), c.length);
    ASSERT_NE(integrators.GetSamplingSequence2D(), nullptr);
    for (int i = 0; i < c.samplesWritten; ++i) {
      EXPECT_EQ(integrators.GetSamplingSequence2D()[i].x, samples[i].x) << i;
      EXPECT_EQ(integrators.GetSamplingSequence2D()[i].y, samples[i].y) << i;
    }
    EXPECT_TRUE(console.Lines(IConsole::kError).empty());
    // An accepted file ends here; what follows holds for refused ones.
    return;
  }
  EXPECT_EQ(integrators.GetSamplingSequence2D(), nullptr);
  std::vector<std::string> expected;
  if (c.integrityError) expected.push_back("Data integrity error in file '" + Testing::SamplesPath() + "'\n");
  expected.push_back(kNotInitialized);
  EXPECT_EQ(console.Lines(IConsole::kError), expected);
}

TEST_P(SampleSequenceFile, CountsAndSizeDecide) {
  const FileCase& c = GetParam();
  WriteSamples(c.version, c.headerCount, c.length, Ramp(c.samplesWritten), c.extraBytes);
  // Init reports success exactly when a table is expected, so its result is checked against the
  // same field as the table.
  EXPECT_EQ(integrators.Init(Context(), &effects), c.expectedSequences > 0);
  ExpectReadOf(c, integrators, console);
}

// Read on another thread, the file gives the same table and the same
// messages once a getter waits for it.
TEST_P(SampleSequenceFile, ReadAheadGivesWhatInitGives) {
  const FileCase& c = GetParam();
  WriteSamples(c.version, c.headerCount, c.length, Ramp(c.samplesWritten), c.extraBytes);
  integrators.InitReadingAhead(Context(), &effects);
  ExpectReadOf(c, integrators, console);
}

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, SampleSequenceFile, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(IntegratorFixture, BadMagicAndShortFilesAreRefused) {
  WriteSamples(2, 1, 1, Ramp(1));
  {
    // Opening for both input and output keeps the rest of the file; output alone would truncate
    // it. The inner scope closes the stream, so the changed byte is on disk before Init reads it.
    std::fstream file(SamplesPath(), std::ios::in | std::ios::out | std::ios::binary);
    file.put(0x7e);
  }
  EXPECT_FALSE(integrators.Init(Context(), &effects));
  EXPECT_EQ(console.Lines(IConsole::kError),
            (Lines{"Data integrity error in file '" + SamplesPath() + "'\n", kNotInitialized}));

  // A bare header is refused without a message of its own.
  console.Clear();
  WriteSamples(2, 1, 1, {});
  EXPECT_FALSE(integrators.Init(Context(), &effects));
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{kNotInitialized});
  EXPECT_EQ(integrators.GetSamplingSequence2D(), nullptr);
}

TEST_F(IntegratorFixture, MissingFileWarnsAndEveryUpdateFails) {
  EXPECT_FALSE(integrators.Init(Context(), &effects));
  const Lines warnings = console.Lines(IConsole::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text in the brackets is left open.
  EXPECT_EQ(warnings[0].rfind("Failed to read data file 'Samples.dat' (", 0), 0u) << warnings[0];
  EXPECT_EQ(console.Lines(IConsole::kError), Lines{kNotInitialized});

  console.Clear();
  // Each failed Update reports again, so two calls give two equal messages.
  EXPECT_FALSE(integrators.Update(0, 10, 1));
  EXPECT_FALSE(integrators.Update(1, 10, 1));
  EXPECT_EQ(console.Lines(IConsole::kError), (Lines{"Sampling sequences are not prepared. Aborting.\n",
                                                    "Sampling sequences are not prepared. Aborting.\n"}));
}

TEST(SampleSequenceReader, HeaderOnlyInputsAndHugeCountsAllocateNothing) {
  const unsigned char header[16] = {0x7f, 0x68, 0x73, 0xbf, 2, 0, 0, 0, 0, 0, 1, 0, 0, 0x80, 0, 0};
  SampleSequences out;
  EXPECT_EQ(ReadSampleSequences(header, sizeof header, out), SampleSequenceRead::kTooShort);
  // A null pointer is refused even though the size passed with it would be large enough for a
  // header.
  EXPECT_EQ(ReadSampleSequences(nullptr, 100, out), SampleSequenceRead::kTooShort);
  // 2^16 x 2^15 samples announced with a few bytes behind the header.
  unsigned char longer[24] = {};
  std::memcpy(longer, header, sizeof header);
  EXPECT_EQ(ReadSampleSequences(longer, sizeof longer, out), SampleSequenceRead::kCorrupt);
  // A refused read leaves the output empty, with no partial count or samples.
  EXPECT_TRUE(out.samples.empty());
  EXPECT_EQ(out.numSequences, 0);
}

TEST_F(IntegratorFixture, ReadAheadOfAMissingFileWarnsWhenAwaited) {
  integrators.InitReadingAhead(Context(), &effects);
  // Update is the first call that needs the table, so the wait happens inside it. That is why the
  // message of the failed read comes before Update's own.
  EXPECT_FALSE(integrators.Update(0, 10, 1));
  const Lines warnings = console.Lines(IConsole::kWarning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Failed to read data file 'Samples.dat' (", 0), 0u) << warnings[0];
  EXPECT_EQ(console.Lines(IConsole::kError),
            (Lines{kNotInitialized, "Sampling sequences are not prepared. Aborting.\n"}));
}

// A read still in flight at Shutdown ends there, leaves nothing behind, and
// the next start reads again.
TEST_F(IntegratorFixture, ShutdownEndsAReadInFlight) {
  const std::vector<Vector2f> samples = Ramp(6);
  WriteSamples(2, 3, 2, samples);
  integrators.InitReadingAhead(Context(), &effects);
  integrators.Shutdown();
  // The file is valid, so a null table here shows that nothing from the ended read was kept.
  EXPECT_EQ(integrators.GetSamplingSequence2D(), nullptr);
  integrators.InitReadingAhead(Context(), &effects);
  ASSERT_NE(integrators.GetSamplingSequence2D(), nullptr);
  // Index 5 is the last of the 3 x 2 samples, so the second read delivered the whole table.
  EXPECT_EQ(integrators.GetSamplingSequence2D()[5].y, samples[5].y);
  EXPECT_TRUE(console.Lines(IConsole::kError).empty());
}
