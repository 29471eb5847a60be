// Front AF library through its exported entries only, as a host loads it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/front_af_host.h"
#include "qvlog/capture.h"

namespace {

using fakehost::FrontAfHost;
using fakehost::FrontAfLibrary;
using ::testing::HasSubstr;

// Passes when a single captured line contains the text, carries this tag and has priority 6. The
// same text under another tag or priority does not count.
bool Logged(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return true;
  return false;
}
// Counts matching lines, not occurrences within a line, and ignores tag and priority, so it can
// find lines that Logged would turn down.
int CountLogged(const std::string& text) {
  int n = 0;
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}
// The offset is in bytes, not words. Copying the two bytes out avoids an unaligned read, and the
// result is in the machine's own byte order.
uint16_t Word(const FrontAfHost& h, int offset) {
  uint16_t w;
  std::memcpy(&w, h.v.exif + offset, 2);
  return w;
}

TEST(FrontAfApi, VersionAndNullTablesAtLink) {
  FrontAfLibrary lib;
  FrontAfHost host(0);
  EXPECT_EQ(lib.GetAfVersion(), 0xF827u);
  EXPECT_EQ(lib.AfTableLink(nullptr, host.ref()), 0);
  EXPECT_EQ(lib.AfTableLink(host.func(), nullptr), 0);
  // Nothing was stored: entries that need the tables are still refused.
  qvlog::StartCapture();
  lib.ManualMove(200);
  EXPECT_TRUE(host.calls.empty());
  // The position staying 0 shows that the refusal comes before the position is written. With
  // tables linked, the same call writes it even for an unknown chip.
  EXPECT_EQ(host.v.lens_position, 0);
  EXPECT_TRUE(Logged("AF table is not linked"));
  EXPECT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
}

TEST(FrontAfApi, FramesBeforeBootAndInitAreRefused) {
  // Needs a load in which nothing has been linked yet. In a load shared with the test above, whose
  // last call links the tables, this one skips.
  if (fakehost::FrontLinkedInThisLoad()) GTEST_SKIP() << "the tables were linked earlier in this load";
  FrontAfLibrary lib;
  FrontAfHost host(0);
  host.SetCalibration(240, 700);
  qvlog::StartCapture();
  lib.ExecuteMain();
  EXPECT_TRUE(Logged("AF table is not linked"));
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  lib.AlgorithmInit();
  EXPECT_TRUE(Logged("Booting Init is not done!!"));
  lib.ExecuteMain();
  lib.ExecuteMainMipi();
  // One line from each of the two frame entries. The unlinked frame and the early AlgorithmInit
  // logged different texts, which this substring does not match.
  EXPECT_EQ(CountLogged("Booting Init or Algorithm Init is not done"), 2);
  EXPECT_EQ(Word(host, 0), 0);  // no EXIF block written
  lib.ExecuteMainCorr();        // no effect in any state
}

// Deinit releases what the frames use: frames wait for the next camera start.
TEST(FrontAfApi, FramesAfterDeinitWaitForTheNextInit) {
  FrontAfLibrary lib;
  FrontAfHost host(1);
  host.SetCalibration(240, 600);
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  ASSERT_EQ(lib.BootingInit(), 1);
  lib.AlgorithmInit();
  // If the delay is still armed, frames 1 to 3 return early and frame 4 runs. Without this loop
  // the delay could swallow the single frame after the second init, and word 12 would not become
  // 6.
  for (int frame = 0; frame < 4; ++frame) lib.ExecuteMain();  // past the filter delay
  lib.AlgorithmDeinit();
  qvlog::StartCapture();
  // Set only after the deinit, so a 5 in EXIF word 12 could come only from a frame that ran when
  // it should have been refused.
  host.v.af_status = 5;
  lib.ExecuteMain();
  EXPECT_EQ(CountLogged("FrontAfLib_ExecuteMain (line"), 1);
  EXPECT_TRUE(Logged("Booting Init or Algorithm Init is not done!!"));
  EXPECT_NE(Word(host, 12), 5);
  ASSERT_EQ(lib.BootingInit(), 1);
  lib.AlgorithmInit();
  host.v.af_status = 6;
  lib.ExecuteMain();
  EXPECT_EQ(Word(host, 12), 6);
}

// The parameter is the chip type handed to the fake host. The suite runs with 0 and 1; type 2,
// which boot rejects, has plain tests of its own.
class FrontPlatform : public ::testing::TestWithParam<uint32_t> {};

TEST(FrontAfApi, UnknownChipTypeFailsBootButInitRuns) {
  // Read before this test's own BootingInit call, so that the answer covers earlier tests only.
  const bool booted_before = fakehost::FrontBootedInThisLoad();
  FrontAfLibrary lib;
  FrontAfHost host(2);
  host.SetCalibration(240, 700);
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  qvlog::StartCapture();
  EXPECT_EQ(lib.BootingInit(), 0);
  EXPECT_TRUE(Logged("CHIP TYPE ERROR!"));
  EXPECT_TRUE(host.CallsTo(40).empty());
  EXPECT_EQ(host.allocations, 0);
  lib.AlgorithmInit();
  // A boot that was tried and failed is not treated like one never called: the init goes ahead
  // instead of logging the refusal.
  EXPECT_FALSE(Logged("Booting Init is not done"));
  EXPECT_EQ(Word(host, 0), 0x4146);  // the init wrote the EXIF block
  // with the zero calibration of a load's failed first boot (a later failed
  // boot keeps the last good one's)
  if (!booted_before) EXPECT_EQ(Word(host, 6), 0);
}

// The two dates are neighbours, so they pin the switch: 20181024 gives the QCHWPD text and the day
// before gives QCSWPD.
TEST(FrontAfApi, PafCalibrationDateChoosesThePdPathText) {
  struct Case {
    int32_t date;
    const char* text;
  } cases[] = {{20181024, "QCHWPD enabled: paf_cal_data_info = 20181024"},
               {20181023, "QCSWPD enabled: paf_cal_data_info = 20181023"}};
  for (const Case& c : cases) {
    FrontAfLibrary lib;
    FrontAfHost host(1);
    host.SetCalibration(240, 300, c.date);
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    qvlog::StartCapture();
    EXPECT_EQ(lib.BootingInit(), 1);
    EXPECT_TRUE(Logged(c.text)) << c.date;
  }
}

TEST(FrontAfApi, MissingCalibrationFailsBoot) {
  FrontAfLibrary lib;
  FrontAfHost host(1);
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  qvlog::StartCapture();
  EXPECT_EQ(lib.BootingInit(), 0);  // calibration record without its PAF blob
  EXPECT_TRUE(Logged("PAF Cal pointer is NULL!!"));
  // Cleared without linking again. The next boot still notices, so the library reads the host's
  // own table at boot and changes to it after the link count.
  host.ref()[0] = nullptr;
  EXPECT_EQ(lib.BootingInit(), 0);
  EXPECT_TRUE(Logged("AF Cal pointer is NULL!!"));
}

TEST(FrontAfApi, WrnExifBlockCarriesThePlatformCodes) {
  FrontAfLibrary lib;
  FrontAfHost host(0);
  host.SetCalibration(240, 700);
  host.v.zoom_crop_width = 0;  // crop 4000, zoomed 0: ratio 100
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  ASSERT_EQ(lib.BootingInit(), 1);
  lib.AlgorithmInit();
  for (int off : {0, 2, 28, 30, 894, 896}) EXPECT_EQ(Word(host, off), 0x4146) << off;
  EXPECT_EQ(Word(host, 6), 240);  // far 120 in library units
  EXPECT_EQ(Word(host, 8), 700);  // near 350
  EXPECT_EQ(Word(host, 10), 0xF827);
  EXPECT_EQ(Word(host, 840), 0xF008);
  EXPECT_EQ(Word(host, 842), 1000);
  EXPECT_EQ(Word(host, 844), 0);
  // Slots 12 then 11 follow each debug-block refresh: the camera start's and
  // the engine's at the start of its first search.
  ASSERT_GE(host.calls.size(), 4u);
  // Two refreshes with one call to each slot give 2 and 2. Only the totals are checked here, not
  // the order of the calls.
  EXPECT_EQ(host.CallsTo(12).size(), 2u);
  EXPECT_EQ(host.CallsTo(11).size(), 2u);
}

// Word 6 carries the far code and word 8 the near code. A far of 0 comes out as 120 and a near of
// 600 as 320, but a near of 0 stays 0.
TEST(FrontAfApi, QcCalibrationChecks) {
  struct Case {
    uint32_t far_code, near_code;
    int offset;
    uint16_t word;
  } cases[] = {{0, 300, 6, 120}, {100, 600, 8, 320}, {100, 0, 8, 0}};
  for (const Case& c : cases) {
    FrontAfLibrary lib;
    FrontAfHost host(1);
    host.SetCalibration(c.far_code, c.near_code);
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
    ASSERT_EQ(lib.BootingInit(), 1);
    lib.AlgorithmInit();
    EXPECT_EQ(Word(host, c.offset), c.word) << c.far_code << " " << c.near_code;
  }
}

TEST_P(FrontPlatform, FilterDelaySkipsThreeFramesOncePerLoad) {
  // The delay runs once per load, so the Wrn and QC instances can both run in full only in
  // separate loads; in a shared one the later instance skips.
  if (fakehost::FrontInitRanInThisLoad()) GTEST_SKIP() << "the filter start-up came with an earlier init of this load";
  FrontAfLibrary lib;
  FrontAfHost host(GetParam());
  host.SetCalibration(240, 600);
  host.v.af_mode = 5;  // a mode without the engine: the AF status stays the host's
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  ASSERT_EQ(lib.BootingInit(), 1);
  lib.AlgorithmInit();
  qvlog::StartCapture();
  host.v.af_status = 7;  // EXIF word 12 shows whether a frame reached the EXIF update
  for (int frame = 1; frame <= 3; ++frame) {
    lib.ExecuteMain();
    EXPECT_EQ(Word(host, 12), 0) << frame;
  }
  EXPECT_EQ(CountLogged("FilterSettingDelayCnt return 3 times"), 1);
  // The shorter text also matches the line counted above, so a total of 1 means the delay logged
  // nothing else during the three frames.
  EXPECT_EQ(CountLogged("FilterSettingDelayCnt"), 1);
  lib.ExecuteMain();
  EXPECT_EQ(Word(host, 12), 7);
  lib.AlgorithmInit();  // a second camera start does not arm the delay again
  host.v.af_status = 9;
  // One frame is enough to tell: had the second init armed the delay again, this frame would
  // return early and word 12 would still hold 7.
  lib.ExecuteMain();
  EXPECT_EQ(Word(host, 12), 9);
  EXPECT_EQ(CountLogged("FilterSettingDelayCnt"), 1);
}

TEST_P(FrontPlatform, MovesByPlatform) {
  FrontAfLibrary lib;
  FrontAfHost host(GetParam());
  host.SetCalibration(GetParam() == 0 ? 240 : 120, 600);
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  ASSERT_EQ(lib.BootingInit(), 1);
  // Drops the calls made during boot, so the sizes checked below count just the two moves.
  host.calls.clear();
  lib.ManualMove(200);
  EXPECT_EQ(host.v.lens_position, 200);
  lib.MoveDefaultPosition();
  if (GetParam() == 0) {
    const auto moves = host.CallsTo(0);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].args, std::vector<int64_t>{200});  // manual codes are passed undoubled
    // The default position is the calibrated far end. On Wrn, 240 is 120 in library units and
    // reaches the slot as 240 again, whereas QC passes its far code 120 as it is.
    EXPECT_EQ(moves[1].args, std::vector<int64_t>{240});
    EXPECT_EQ(host.v.lens_position, 240);
  } else {
    const auto moves = host.CallsTo(1);
    ASSERT_EQ(moves.size(), 2u);
    // The fake host records arguments as 64-bit integers, so the context pointer is cast to
    // compare with the first argument of slot 1.
    const int64_t ctx = reinterpret_cast<int64_t>(host.v.context70);
    EXPECT_EQ(moves[0].args, (std::vector<int64_t>{ctx, 200}));
    EXPECT_EQ(moves[1].args, (std::vector<int64_t>{ctx, 120}));
    EXPECT_EQ(host.v.lens_position, 120);
  }
}

// The lambda's result becomes the test name suffix, as in MovesByPlatform/Wrn. Suffixes must be
// unique, so a third chip type needs its own name here.
INSTANTIATE_TEST_SUITE_P(Platforms, FrontPlatform, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param == 0 ? "Wrn" : "QC"; });

// No boot is needed: linked tables are enough for ManualMove. The chip type decides which move
// slot is called, and type 2 has none, yet the position is still stored.
TEST(FrontAfApi, ManualMoveOnAnUnknownChipOnlyWritesThePosition) {
  FrontAfLibrary lib;
  FrontAfHost host(2);
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref()), 1);
  lib.ManualMove(200);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.v.lens_position, 200);
}

}  // namespace
