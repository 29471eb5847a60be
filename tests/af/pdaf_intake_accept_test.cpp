// Phase intake through the loaded library on the fake host: the companion-chip
// registers at boot and AF start, the main-window result behind entry 63,
// the final phase result of slot 39 and the gates that void it.
//
// Fixture: far 100 and near 400 in the library's units, every calibration
// cell converting disparity d to a band-0 defocus of trunc(100 d), and main-ROI
// statistics of disparity d (tests/host/pd_stats.h). With the lens at L the
// goal is clamp(L - trunc(100 d), 30, 511), PafMode 11 while the defocus is
// inside the band-2 limit (70 codes) and 9 outside it. The AF start's PAF
// main window is 60 x 60 units with 40 x 40 cells: unit sizes 10 x 10 at the
// corners, 10 x 40 at the edges and 40 x 40 in the centre, 3600 for the
// whole window, so its reliability is 15 trunc((s 7200 / 2) / sqrt(3600 / 2))
// / 2 = 630 for the scale s = 1 (code 0), 1267 (reported 999) for code 255
// (values doubled) and 315 for code 1 (values halved); the derivation of the
// formula is next to the unit tests in tests/af/pdaf_main_window_test.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "af/af_test_util.h"
#include "host/af_host.h"
#include "host/pd_stats.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::Call;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

std::vector<uint16_t> Words(const Call& c) { return aftest::U16Words(c.data); }

// Goal and reliability of the debug entries of one stage in the host's EXIF
// AF block (packed word: reliability at bit 32, stage at bit 44, goal at 48).
struct PhaseEntry {
  int goal, reliability;
};
std::vector<PhaseEntry> PhaseEntries(const AfHost& h, int stage) {
  _AfExifInfo x;
  std::memcpy(&x, h.v.exif, sizeof x);
  std::vector<PhaseEntry> out;
  for (int k = 0; k < x.debug_count && k < 40; ++k) {
    const uint64_t p = x.debug[k].packed;
    if (static_cast<int>((p >> 44) & 0xf) == stage)
      out.push_back({static_cast<int>(p >> 48), static_cast<int>((p >> 32) & 0xfff)});
  }
  return out;
}

class PdafIntake : public ::testing::TestWithParam<uint32_t> {
 protected:
  PdafIntake() : host(0, GetParam()) {}
  bool Wrn() const { return GetParam() == 0; }
  uint32_t Scale() const { return Wrn() ? 2 : 1; }

  // Boot with the synthetic blob and PD statistics valid.
  void Boot(AfHost& h) {
    h.SetCalibration(100 * Scale(), 400 * Scale(), 400 * Scale());
    fakehost::WritePdConversionTables(h.paf_blob);
    if (h.cam() == 0) h.v.wide_pd_validity = 1;
    else h.v.tele_pd.tele_paf_enable = 1;
    ASSERT_EQ(lib.AfTableLink(h.func(), h.ref(), h.cam()), 1);
    ASSERT_EQ(lib.BootingInit(h.cam()), 1);
  }
  // AF start in continuous AF at gain 1 and Bv 0.
  void Start(AfHost& h) {
    h.v.apex[2] = 1024;
    h.v.apex[3] = 0;
    lib.AlgorithmInit(h.cam());
  }
  // Frames of disparity d with the lens at L (library units); the last
  // frame's results count (the QC wide camera reads the previous position).
  void Frames(AfHost& h, double d, int lens, uint8_t scale = 0, int n = 3) {
    const std::vector<uint8_t> s = fakehost::MainPdStats(d, scale);
    std::memcpy(h.v.pd_stats, s.data(), s.size());
    for (int i = 0; i < n; ++i) {
      h.v.lens_position = static_cast<uint16_t>(lens * Scale());
      lib.ExecuteMain(h.cam());
    }
  }
  std::vector<uint16_t> Entry63() const { return {host.v.phase_a, host.v.phase_a + 5}; }
  std::vector<uint16_t> LastFinalResult(const AfHost& h) const {
    const auto calls = h.CallsTo(39);
    return calls.empty() ? std::vector<uint16_t>{} : Words(calls.back());
  }

  AfLibrary lib;
  AfHost host;
};

INSTANTIATE_TEST_SUITE_P(Platforms, PdafIntake, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

// Boot: the PAF knee and setting blocks (Wrn slots 25 then 18; QC slot 20 with
// the platform context), then the filter block (Wrn slots 19, 20, 21). The
// calibration's sensor type is 3, the aperture word 0 and Sv 0 before the
// first frame (gain 1/16: 410 / 16 = 25).
TEST_P(PdafIntake, BootProgramsTheCompanionRegisters) {
  // The boot's setting block takes its gain word (19) from the Sv the last
  // AF run read, which lives for the load: one run at gain 1 first.
  Boot(host);
  Start(host);
  lib.AlgorithmDeinit(0);
  host.ClearCalls();
  Boot(host);
  std::vector<int> slots;
  for (const Call& c : host.calls) slots.push_back(c.slot);
  const std::vector<uint16_t> setting = {1, 0, 1, 1, 1, 1, 0, 100, 0, 0, 0, 1, 1, 1, 1,
                                         0, 0, 1, 1, 410, 400, 500, 700, 0, 0, 0, 64, 1, 26265};
  if (Wrn()) {
    ASSERT_THAT(slots, ElementsAre(25, 18, 19, 20, 21));
    EXPECT_THAT(Words(host.calls[0]),
                ElementsAre(1, 3095, 1222, 856, 602, 425, 300, 212, 150, 52, 74, 106, 150, 212, 300, 328));
    EXPECT_THAT(Words(host.calls[1]), ElementsAreArray(setting));
    const std::vector<uint16_t> f = Words(host.calls[2]);
    ASSERT_EQ(f.size(), 71u);
    auto i16 = [&](int offset) { return static_cast<int16_t>(f[offset / 2]); };
    EXPECT_EQ(i16(0), 70);
    EXPECT_EQ(i16(2), -442);
    EXPECT_EQ(i16(30), -442);
    EXPECT_EQ(i16(58), -308);
    EXPECT_EQ(i16(86), -455);
    EXPECT_EQ(i16(22), 511);
    EXPECT_EQ(i16(106), 4);
    EXPECT_EQ(f[54], 0x0101);  // bytes 108 and 109
    EXPECT_EQ(f[55], 1);
    EXPECT_EQ(i16(124) + i16(126) + i16(128), 2);
    EXPECT_EQ(host.calls[3].data, host.calls[2].data);
    EXPECT_EQ(host.calls[4].data, host.calls[2].data);
  } else {
    ASSERT_THAT(slots, ElementsAre(20));
    EXPECT_EQ(host.calls[0].args[0], reinterpret_cast<int64_t>(host.v.stats73));
    EXPECT_THAT(Words(host.calls[0]), ElementsAreArray(setting));
  }
}

// AF start: the registers again, then the window sets of the wide normal
// window at 4032 x 3024 (divide 8): PAF main (40, 40, 222, 158, 281, 217),
// which the alignment keeps (281 - 222 - 40 = 19, (19 + 1) / 2 = 10 is even),
// CAF main (160, 160, 888, 636, 1128, 876); PAF sub grid from (32, 8) of
// 34 x 40, CAF sub grid from (128, 32) of 136 x 160, 13 x 9 windows.
TEST_P(PdafIntake, AfStartSendsTheFilterAndWindowSets) {
  Boot(host);
  host.ClearCalls();
  Start(host);
  std::vector<int> slots;
  for (const Call& c : host.calls)
    if (c.slot >= 11 && c.slot <= 26) slots.push_back(c.slot);
  auto sub = [](const Call& c) {
    _MultiSubWindowsP5K8 s;
    std::memcpy(&s, c.data.data(), sizeof s);
    return std::array<int, 6>{s.on, s.start_x, s.start_y, s.size_x, s.size_y, s.count_x * 100 + s.count_y};
  };
  if (Wrn()) {
    ASSERT_THAT(slots, ElementsAre(25, 18, 19, 20, 21, 11, 14, 13, 16));
    EXPECT_THAT(Words(host.CallsTo(11)[0]), ElementsAre(40, 40, 222, 158, 281, 217));
    EXPECT_THAT(Words(host.CallsTo(14)[0]), ElementsAre(160, 160, 888, 636, 1128, 876));
    EXPECT_THAT(sub(host.CallsTo(13)[0]), ElementsAre(1, 32, 8, 34, 40, 1309));
    EXPECT_THAT(sub(host.CallsTo(16)[0]), ElementsAre(1, 128, 32, 136, 160, 1309));
  } else {
    ASSERT_THAT(slots, ElementsAre(20, 12, 13));
    for (const Call& c : host.calls)
      if (c.slot >= 12 && c.slot <= 20) EXPECT_EQ(c.args[0], reinterpret_cast<int64_t>(host.v.stats73));
    EXPECT_THAT(Words(host.CallsTo(12)[0]), ElementsAre(40, 40, 222, 158, 281, 217));
    EXPECT_THAT(sub(host.CallsTo(13)[0]), ElementsAre(1, 32, 8, 34, 40, 1309));
  }
}

// Every frame: the setting block and the WDR block (HDR mode 1, exposure
// ratio 1 EV: r = 2, short gain 0, long gain 1.25 x 256 = 320).
TEST_P(PdafIntake, FramesProgramSettingAndWdr) {
  Boot(host);
  Start(host);
  host.v.pdaf_ev = 1;
  host.v.pdaf_ratio = 256;
  host.v.apex[2] = 512;  // gain 1/4: 410 / 4 = 102
  host.ClearCalls();
  Frames(host, 0.0, 300, 0, 1);
  const int setting_slot = Wrn() ? 18 : 20, wdr_slot = Wrn() ? 26 : 14;
  ASSERT_EQ(host.CallsTo(setting_slot).size(), 1u);
  EXPECT_EQ(Words(host.CallsTo(setting_slot)[0])[19], 102);
  ASSERT_EQ(host.CallsTo(wdr_slot).size(), 1u);
  EXPECT_THAT(Words(host.CallsTo(wdr_slot)[0]), ElementsAre(1, 0, 320, 8, 8));
  host.v.pdaf_ev = 0;
  Frames(host, 0.0, 300, 0, 1);
  EXPECT_THAT(Words(host.CallsTo(wdr_slot).back()), ElementsAre(0, 1, 1, 0, 0));
}

// Entry 63 = {PafMode, goal (doubled on Wrn), min(reliability, 999), not
// written, highest lens code}; on Wrn slot 39 gets {goal, reliability,
// PafMode, window 118}.
TEST_P(PdafIntake, FramesReportTheMainWindowResult) {
  Boot(host);
  Start(host);
  struct Case {
    double d;
    int lens;
    uint8_t scale;
    uint16_t goal, mode, reli;
  };
  const Case cases[] = {
      {0.25, 300, 0, 275, 11, 630},  {-0.45, 300, 0, 345, 11, 630}, {0.0, 300, 0, 300, 11, 630},
      {-1.0, 300, 0, 400, 9, 630},   // defocus past the band-2 limit
      {0.45, 40, 0, 30, 11, 630},    // goal clamped at 30
      {-0.45, 500, 0, 511, 11, 630},  // and at 511
      {0.25, 300, 255, 275, 11, 999}, {0.25, 300, 1, 275, 11, 315},
      {0.25, 300, 128, 275, 11, 630},  // code 128 leaves the values
      // Code 3 divides them by 8: 15 trunc((7200 / 8 / 2) / sqrt(1800)) / 2 =
      // 15 x 10 / 2 = 75, not above the band-0 threshold of PafMode 11 (200):
      // PafMode 2.
      {0.25, 300, 3, 275, 2, 75},
  };
  host.v.phase_a[3] = 0xabcd;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d " << c.d << " L " << c.lens << " code " << int(c.scale));
    host.ClearCalls();
    Frames(host, c.d, c.lens, c.scale);
    EXPECT_THAT(Entry63(), ElementsAre(c.mode, c.goal * Scale(), c.reli, 0xabcd, Wrn() ? 1023 : 511));
    if (Wrn()) EXPECT_THAT(LastFinalResult(host), ElementsAre(c.goal, c.reli, c.mode, 118));
    else EXPECT_TRUE(host.CallsTo(39).empty());
  }
}

// The gates, frame by frame on the wide camera (Wrn: slot 39 shows the goal
// info). Preview low light: Bv -1900 keeps the goal, -1901 voids it and the
// threshold becomes -1800 until Bv reaches it. PafMode 11 at Bv 1000 or more
// is voided (Wrn).
TEST_P(PdafIntake, GatesVoidTheGoal) {
  if (!Wrn()) GTEST_SKIP() << "the final phase result goes to the host on Wrn only";
  Boot(host);
  Start(host);
  struct Case {
    int16_t bv;
    uint16_t goal, reli, mode;
  };
  const Case cases[] = {
      {-1900, 275, 630, 11}, {-1901, 0, 0, 0}, {-1850, 0, 0, 0}, {-1800, 275, 630, 11},
      {999, 275, 630, 11},   {1000, 0, 0, 0},  {500, 275, 630, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    host.v.apex[3] = c.bv;
    Frames(host, 0.25, 300, 0, 1);
    EXPECT_THAT(LastFinalResult(host), ElementsAre(c.goal, c.reli, c.mode, 118));
    EXPECT_EQ(Entry63()[1], 275 * Scale());  // the host's single result is not gated
  }
}

// The gates as the host's EXIF AF block shows them on both platforms: each
// frame of a phase search adds a debug entry with the goal and reliability
// the engine follows (stage 9), and a voided goal fails the frame, which adds
// none. Each row is a single AF of six frames at one Bv. The PafMode-11 void
// at Bv 1000 or more is a Wrn gate; QC keeps the goal.
TEST_P(PdafIntake, GatesShowInThePhaseSearch) {
  Boot(host);
  host.v.af_mode = 0;  // single AF: phase while the statistics validity is 1
  struct Case {
    int16_t bv;
    bool wrn_goal, qc_goal;
  };
  const Case cases[] = {
      {-1900, true, true}, {-1901, false, false}, {-1850, false, false}, {-1800, true, true},
      {999, true, true},   {1000, false, true},   {500, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    Start(host);
    host.v.apex[3] = c.bv;
    Frames(host, 0.25, 300, 0, 6);
    const std::vector<PhaseEntry> e = PhaseEntries(host, AF_STAGE_PHASE_FIND_GOAL);
    if (Wrn() ? c.wrn_goal : c.qc_goal) {
      ASSERT_FALSE(e.empty());
      EXPECT_EQ(e.back().goal, 275);
      EXPECT_EQ(e.back().reliability, 630);
    } else {
      EXPECT_TRUE(e.empty());
    }
  }
}

// Frames without statistics: each logs the count before it; the tenth in a
// row switches the camera to contrast AF and restarts the count; a frame with
// statistics in between restarts it too. Single AF by phase: with the method
// switched, the phase failure count never ends the run (with statistics it
// does on the 17th search frame, tests/af/engine_core_test.cpp).
TEST_P(PdafIntake, NullStatisticsFramesFallBackToContrast) {
  Boot(host);
  host.v.af_mode = 0;
  Start(host);
  qvlog::StartCapture();
  host.ref()[46] = nullptr;
  const std::string line = "[cam_id_0][VRL_AF_META] GetSingleResultFromPdafLib (line 1254) : PDAF stat. pointer is "
                           "NULL!! null_frame_cnt ";
  for (int i = 0; i < 5; ++i) lib.ExecuteMain(0);
  host.ref()[46] = host.v.pd_stats;
  lib.ExecuteMain(0);
  host.ref()[46] = nullptr;
  for (int i = 0; i < 14; ++i) lib.ExecuteMain(0);
  std::vector<int> counts;
  for (const auto& l : qvlog::Lines())
    if (l.text.rfind(line, 0) == 0) counts.push_back(std::stoi(l.text.substr(line.size())));
  EXPECT_THAT(counts, ElementsAre(0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3));
  EXPECT_EQ(Entry63()[0], 0);  // the single result is cleared
  EXPECT_EQ(aftest::CountLines("Exceed COUNT"), 0);
}

// A blob that LoadCal refuses (column count 0): the module is not
// initialised, so every frame's goal is void (Wrn: in the final phase
// result; both platforms: in the phase search).
TEST_P(PdafIntake, RefusedBlobVoidsEveryFrame) {
  host.SetCalibration(100 * Scale(), 400 * Scale(), 400 * Scale());
  fakehost::WritePdConversionTables(host.paf_blob);
  host.paf_blob[12] = 9 << 16;  // 9 rows, 0 columns
  host.v.wide_pd_validity = 1;
  ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
  ASSERT_EQ(lib.BootingInit(0), 1);
  host.v.af_mode = 0;
  Start(host);
  for (double d : {0.25, -0.45, 0.0}) {
    Frames(host, d, 300, 0, 2);
    if (Wrn()) EXPECT_THAT(LastFinalResult(host), ElementsAre(0, 0, 0, 118));
  }
  // The phase search of the single AF sees no goal: no frame passes.
  EXPECT_TRUE(PhaseEntries(host, AF_STAGE_PHASE_FIND_GOAL).empty());
}

// A host without the entry-63 record, the slot-39 callback or a companion
// register slot: those writes and calls are skipped and the rest of the frame
// runs.
TEST_P(PdafIntake, MissingResultEntryAndSlotAreSkipped) {
  Boot(host);
  Start(host);
  host.ref()[63] = nullptr;
  host.func()[39] = nullptr;
  host.ClearCalls();
  Frames(host, 0.25, 300);
  EXPECT_THAT(Entry63(), ElementsAre(0, 0, 0, 0, 0));
  EXPECT_TRUE(host.CallsTo(39).empty());
  EXPECT_EQ(host.CallsTo(Wrn() ? 26 : 14).size(), 3u);  // the frames ran on
  // Without the setting slot the WDR block still goes out every frame.
  host.func()[Wrn() ? 18 : 20] = nullptr;
  host.ClearCalls();
  Frames(host, 0.25, 300);
  EXPECT_TRUE(host.CallsTo(Wrn() ? 18 : 20).empty());
  EXPECT_EQ(host.CallsTo(Wrn() ? 26 : 14).size(), 3u);
}

// Boot, deinit, AF start without a new boot, frames: nothing runs on the freed
// module and the results are zero; a new boot brings them back.
TEST_P(PdafIntake, FramesAfterDeinitAnswerZeroUntilTheNextBoot) {
  Boot(host);
  Start(host);
  Frames(host, 0.25, 300);
  EXPECT_EQ(Entry63()[1], 275 * Scale());
  lib.AlgorithmDeinit(0);
  qvlog::StartCapture();
  Start(host);
  Frames(host, 0.25, 300);
  EXPECT_THAT(Entry63(), ElementsAre(0, 0, 0, 0, Wrn() ? 1023 : 511));
  EXPECT_GT(aftest::CountLines("[_pdaf_] PDAF module of camera 0 is not initialised"), 0);
  if (Wrn()) EXPECT_THAT(LastFinalResult(host), ElementsAre(0, 0, 0, 118));
  Boot(host);
  Start(host);
  Frames(host, 0.25, 300);
  EXPECT_THAT(Entry63(), ElementsAre(11, 275 * Scale(), 630, 0, Wrn() ? 1023 : 511));
  if (Wrn()) EXPECT_THAT(LastFinalResult(host), ElementsAre(275, 630, 11, 118));
}

// Tele on QC: the tele camera always searches in hybrid (validity 2). Its
// grid holds no result yet, so a tele reliability of at most 19 takes the
// wide camera's live goal mapped to the tele lens (reliability 630 >= 31);
// the hybrid stages 6 and 7 follow it. When the low-light gate voids the wide
// goal, the tele search has no goal either.
TEST(PdafIntakeTele, QcTeleHybridFollowsTheLiveWideGoal) {
  AfLibrary lib;
  AfHost wide(0, 1), tele(1, 1);
  for (AfHost* h : {&wide, &tele}) {
    h->SetCalibration(100, 400, 400);  // far 100: no big pan gap
    fakehost::WritePdConversionTables(h->paf_blob);
    if (h->cam() == 0) h->v.wide_pd_validity = 1;
    else h->v.tele_pd.tele_paf_enable = 1;
    ASSERT_EQ(lib.AfTableLink(h->func(), h->ref(), h->cam()), 1);
    ASSERT_EQ(lib.BootingInit(h->cam()), 1);
    h->v.apex[2] = 1024;
    h->v.af_mode = 0;
    const std::vector<uint8_t> s = fakehost::MainPdStats(0.25, 0);
    std::memcpy(h->v.pd_stats, s.data(), s.size());
  }
  lib.AlgorithmInit(0);
  for (int16_t bv : {0, -1901}) {
    SCOPED_TRACE(bv);
    wide.v.apex[3] = tele.v.apex[3] = bv;
    lib.AlgorithmInit(1);
    for (int i = 0; i < 6; ++i) {
      wide.v.lens_position = tele.v.lens_position = 300;
      lib.ExecuteMain(0);
      lib.ExecuteMain(1);
    }
    std::vector<PhaseEntry> e = PhaseEntries(tele, AF_STAGE_HYBRID_FIND_TENTATIVE_GOAL);
    for (const PhaseEntry& p : PhaseEntries(tele, AF_STAGE_HYBRID_SCAN)) e.push_back(p);
    if (bv == 0) {
      ASSERT_FALSE(e.empty());
      for (const PhaseEntry& p : e) {
        EXPECT_NE(p.goal, 0);
        EXPECT_EQ(p.reliability, 630);
      }
    } else {
      EXPECT_TRUE(e.empty());
    }
  }
}

// Tele on Wrn: its module initialises at boot, AF start hands over its window
// sets, and its goal info follows the grid window of the frame (the grid
// centre here; the Wrn tele grid holds no results), which slot 39 reports
// with window 0. Deinit and a new AF start leave the frames harmless.
TEST(PdafIntakeTele, WrnTeleFollowsItsGridWindow) {
  AfLibrary lib;
  AfHost tele(1, 0);
  qvlog::StartCapture();
  tele.SetCalibration(200, 800, 800);
  fakehost::WritePdConversionTables(tele.paf_blob);
  tele.v.tele_pd.tele_paf_enable = 1;
  ASSERT_EQ(lib.AfTableLink(tele.func(), tele.ref(), 1), 1);
  ASSERT_EQ(lib.BootingInit(1), 1);
  EXPECT_EQ(aftest::CountLines("g_flag_phase_lib = 1"), 1);
  tele.ClearCalls();
  lib.AlgorithmInit(1);
  std::vector<int> slots;
  for (const Call& c : tele.calls)
    if (c.slot >= 11 && c.slot <= 26) slots.push_back(c.slot);
  EXPECT_THAT(slots, ElementsAre(11, 14, 13, 16));
  const std::vector<uint8_t> s = fakehost::MainPdStats(0.25, 0);
  std::memcpy(tele.v.pd_stats, s.data(), s.size());
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3; ++i) {
      tele.v.lens_position = 600;
      lib.ExecuteMain(1);
    }
    const auto calls = tele.CallsTo(39);
    ASSERT_FALSE(calls.empty());
    EXPECT_THAT(Words(calls.back()), ElementsAre(0, 0, 0, 0));
    lib.AlgorithmDeinit(1);
    lib.AlgorithmInit(1);
  }
}

}  // namespace
