// PDAF module lifecycle and main-window processing on the fake host's
// calibration, linked from the library's objects.
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "host/af_host.h"
#include "af/linked_cameras.h"
#include "host/pd_stats.h"
#include "pdaf_core/pdaf_main_window.h"
#include "pdaf_module.h"

using fakehost::AfHost;

namespace {

TEST(PdafLensInfo, ThinLensRange) {
  LoadPhaseLibTuningParam();
  const _sPafTuneModule* t = get_address_g_pdaf_tune_common();
  struct Case {
    uint32_t far_code, near_code;
    _sLensInfo lens;
  };
  const Case cases[] = {
      {100, 400, {68, 100, 400, 176}},
      {100, 100, {1, 2, 0, 4}},  // equal codes: Near 0, the rest kept
      {400, 100, {1, 2, 0, 4}},  // near below far: no range either
      // Codes at the top of the 32-bit range wrap (no signed overflow):
      // Inf = far - 228301373, Mid = far + 540486205.
      {0x7ffffffe, 0xffffffff, {1919182273, 2147483646, -1, -1606997445}},
  };
  for (const Case& c : cases) {
    _sLensInfo lens{1, 2, 3, 4};
    UpdateLensInfo(0, c.far_code, c.near_code, &lens, t);
    EXPECT_EQ(lens.Inf, c.lens.Inf);
    EXPECT_EQ(lens.Far, c.lens.Far);
    EXPECT_EQ(lens.Near, c.lens.Near);
    EXPECT_EQ(lens.Mid, c.lens.Mid);
  }
  uint32_t ox, oy;
  GetPafRoiModeOffset(2, t, &ox, &oy);
  EXPECT_EQ(ox, 64u);  // (504 - 376) / 2
  EXPECT_EQ(oy, 0u);
  GetPafRoiModeOffset(4, t, &ox, &oy);
  EXPECT_EQ(ox + oy, 0u);
}

TEST(PdafMainWindow, BandUnpackAndCombination) {
  struct Case {
    uint8_t code;
    uint32_t value;
  };
  const Case cases[] = {{255, 200}, {128, 100}, {3, 12}, {0, 100}};
  for (const Case& c : cases) {
    uint8_t rec[20] = {};
    for (int j = 0; j < 9; ++j) rec[2 * j] = 100;
    rec[18] = c.code;
    rec[19] = 6;
    _sPafUnitBand b{};
    pdafcore::GetCorrDataMainRoi(rec, b);
    EXPECT_EQ(b.Corr[8], c.value) << int(c.code);
    EXPECT_EQ(b.MinIndex, 6);
  }
  _sPafUnitBand a{}, sum{};
  for (uint32_t& v : a.Corr) v = 0x70000000u;
  a.Corr[2] = 5;
  pdafcore::SumExtendedRoi(sum, a, a, a);
  EXPECT_EQ(sum.Corr[0], 0xffffffffu);
  EXPECT_EQ(sum.Corr[2], 15u);
  EXPECT_EQ(sum.MinIndex, 2);
}

// The two-frame band over several frames, keeping only what it reads of the
// previous frame, against keeping the previous frame's whole window: random
// band-0 curves and minimum indices, and band-3 indices that are sometimes -1
// (an inconsistent two-frame minimum).
TEST(PdafMainWindow, TwoFrameBandKeepsWhatItReads) {
  std::mt19937 rng(5);
  static _sPafTuneRoi tune{};
  tune.word[pdafcore::kMultiFrameEnable] = 1;
  auto w = std::make_unique<_sAfDataMainWin>(), want = std::make_unique<_sAfDataMainWin>(),
       whole_prev = std::make_unique<_sAfDataMainWin>();
  pdafcore::PrevMainWin prev{};
  w->TuneRoi = &tune;
  for (int frame = 0; frame < 6; ++frame) {
    for (auto& u : w->UnitRoi) {
      for (uint32_t& v : u.Band[0].Corr) v = rng() % (frame < 3 ? 1000u : 0x80000000u);
      u.Band[0].MinIndex = static_cast<int32_t>(rng() % 9);
      u.Band[3].MinIndex = rng() % 2 == 0 ? -1 : 4;
      u.Band[0].Coef[0] = static_cast<double>(rng() % 100);
      u.Band[0].Coef[1] = static_cast<double>(rng() % 100);
    }
    *want = *w;
    for (int k = 0; k < pdafcore::kRois; ++k)
      pdafcore::GenerateMultiFrameData(whole_prev->UnitRoi[k], want->UnitRoi[k]);
    for (int k = pdafcore::kRois; k < pdafcore::kUnits; ++k) {
      want->UnitRoi[k].Band[3].Coef[0] = want->UnitRoi[k].Band[0].Coef[0];
      want->UnitRoi[k].Band[3].Coef[1] = want->UnitRoi[k].Band[0].Coef[1];
    }
    *whole_prev = *want;
    pdafcore::GenerateMultiFrameMain(*w, prev);
    for (int k = 0; k < pdafcore::kUnits; ++k) {
      const auto &got = w->UnitRoi[k].Band[3], &ref = want->UnitRoi[k].Band[3];
      SCOPED_TRACE(testing::Message() << "frame " << frame << " unit " << k);
      EXPECT_EQ(std::memcmp(got.Corr, ref.Corr, sizeof got.Corr), 0);
      EXPECT_EQ(got.MinIndex, ref.MinIndex);
      EXPECT_EQ(got.Coef[0], ref.Coef[0]);
      EXPECT_EQ(got.Coef[1], ref.Coef[1]);
    }
  }
}

TEST(PdafMainWindow, Periodicity) {
  LoadPhaseLibTuningParam();
  const uint32_t* tune = get_address_g_pdaf_tune_main()->word;
  struct Case {
    uint32_t c[9];
    bool periodic;
    int count;
  };
  const Case cases[] = {
      {{100, 20, 100, 25, 100, 30, 100, 100, 100}, true, 3},
      {{100, 20, 100, 90, 100, 95, 100, 100, 100}, false, 3},  // second minimum too shallow
      {{100, 80, 100, 85, 100, 100, 100, 100, 100}, false, 2}, // deepest not below a quarter
      {{900, 800, 700, 600, 500, 600, 700, 800, 900}, false, 1},
  };
  for (const Case& c : cases) {
    int minima[9], count = 0;
    EXPECT_EQ(pdafcore::CheckUnitBandPeriodicity(tune, c.c, minima, &count), c.periodic);
    EXPECT_EQ(count, c.count);
  }
}

TEST(PdafMainWindow, Geometry) {
  _sAfDataMainWin w{};
  w.StartX = 192, w.StartY = 129, w.EndX = 311, w.EndY = 248, w.CellWidth = 40, w.CellHeight = 40;
  std::vector<std::pair<uint32_t, uint32_t>> looked_up;
  pdafcore::UpdateCoordMain(0, 0, w, [&](_sPafUnitRoi&, uint32_t x, uint32_t y) { looked_up.emplace_back(x, y); });
  for (int k = 0; k < 9; ++k) EXPECT_EQ(w.UnitSize[k], 1600u);
  EXPECT_EQ(w.UnitX[0], 212u);
  EXPECT_EQ(w.UnitX[1], 251u);
  EXPECT_EQ(w.UnitX[2], 291u);
  EXPECT_EQ(w.UnitY[0], 149u);
  EXPECT_EQ(w.UnitY[3], 188u);
  EXPECT_EQ(w.UnitY[6], 228u);
  EXPECT_EQ(looked_up[9], std::make_pair(212u, 188u));
  EXPECT_EQ(looked_up[16], std::make_pair(251u, 188u));
  EXPECT_EQ(w.UnitRoi[16].Band[0].Blend, 1.0);
}

TEST(PdafMainWindow, OutputChoice) {
  _sAfDataMainWin w{};
  w.Reli[4] = -7;
  w.Reli[16] = 9;
  w.RoiType = 2;
  pdafcore::SelectMainOutput(w);
  EXPECT_EQ(w.OutUnit, 4);
  EXPECT_EQ(w.OutReli, 4);
  w.RoiType = 1;
  pdafcore::SelectMainOutput(w);
  EXPECT_EQ(w.OutUnit, 16);
  EXPECT_EQ(w.OutReli, 4);
}

TEST(PdafMainWindow, KalmanSpans) {
  struct Case {
    uint32_t span;
    int32_t reli;
  };
  // A span above the ring fills nothing on restart and sums the ring
  // cyclically (300 + 300 over entries 7, 6, ..., 7, 6); a span below 1 gives
  // no reliability.
  const Case cases[] = {{1, 300}, {10, 60}, {0, 0}};
  for (const Case& c : cases) {
    _sPafTuneRoi tune{};
    tune.word[pdafcore::kKalmanEnable] = 1;
    tune.word[pdafcore::kKalmanSpan] = c.span;
    tune.word[pdafcore::kKalmanInitError] = 800;
    _sAfDataMainWin w{};
    w.TuneRoi = &tune;
    for (int i = 0; i < 17; ++i) w.Goal[i] = 200, w.Reli[i] = 300;
    pdafcore::MainKalmanState st{7, 1, {}, {}, {}, {}};
    pdafcore::ApplyKalmanMain(st, w, 0);
    EXPECT_EQ(w.Goal[16], 200) << c.span;
    EXPECT_EQ(w.GoalPrev[16], 200);
    EXPECT_EQ(st.pos, 1);
    EXPECT_EQ(st.goal[16][7], 200);  // this frame's entry, at the stored position
    if (c.span == 10) EXPECT_EQ(st.goal[16][0], 0);
    EXPECT_EQ(w.Reli[16], c.reli) << c.span;
  }
}

// ---- frames on the fake host ---------------------------------------------------

class PdafFrames : public aftest::LinkedCameras {
 protected:
  // Far code 100 and near code 400 in the library's units: Inf 68, Mid 176
  // (wide).
  void Boot(int cam) {
    AfHost& h = cam == 0 ? *wide : *tele;
    const uint32_t k = GetParam() == 0 ? 2 : 1;
    h.SetCalibration(100 * k, 400 * k, 400 * k);
    fakehost::WritePdConversionTables(h.paf_blob);
    ASSERT_EQ(AfLib_BootingInit(cam), 1);
    ASSERT_EQ(g_flag_phase_lib[cam], 1u);
    const _MultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
    UpdateFactorMainRoi(cam, 0, 0, 0, 0, &win);
  }
  _AfPdafSingleResultFromPdaf Frame(int cam, double d, int32_t lens, uint8_t scale = 0, _RoiType roi = ROI_TYPE_NORMAL) {
    const std::vector<uint8_t> stats = fakehost::MainPdStats(d, scale);
    const _sPafAeInfo ae{256 * 6, 1024, 0, 0, 30, 33333, 0, 0};  // gain 1
    _AfPdafSingleResultFromPdaf r{};
    if (cam == 0) GetPafGoalRoiMainModuleMain(stats.data(), lens, &ae, &r, 1, roi, 0, 0);
    else GetPafGoalRoiMainModuleSub(stats.data(), lens, &ae, &r, 1, nullptr, 0);
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Platforms, PdafFrames, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

// Goal: band 2 is unreliable, band 0 reliable inside the lens range, so the
// unit takes band 0's defocus: goal = clamp(L - trunc(100 d), 30, 511), mode
// 11 while |defocus| stays below the band-2 limit, else 9.
// Reliability of the whole window (unit 16, area 9 x 1600): wide (module 0)
// 15 trunc((s 7200 / 2) / sqrt(7200)), tele (module 1, gain factor = gain 1)
// 15 trunc((s 7200 / 2) / sqrt(14400)), with s the scale of the values; the
// output halves it. The centre unit (face ROI, area 1600) gives
// 15 trunc((s 800 / 2) / sqrt(800)) on the wide camera.
TEST_P(PdafFrames, GoalsFollowTheDisparity) {
  Boot(0);
  Boot(1);
  struct Case {
    int cam;
    double d;
    int32_t lens;
    uint8_t scale;
    _RoiType roi;
    int32_t goal, mode, reli;
  };
  const Case cases[] = {
      {0, 0.25, 300, 0, ROI_TYPE_NORMAL, 275, 11, 315},
      {0, -0.45, 300, 0, ROI_TYPE_NORMAL, 345, 11, 315},
      {0, 0.0, 300, 0, ROI_TYPE_NORMAL, 300, 11, 315},
      {0, -1.0, 300, 0, ROI_TYPE_NORMAL, 400, 9, 315},  // after mode 11 the limit is 70 x 1.1
      {0, 0.45, 40, 0, ROI_TYPE_NORMAL, 30, 11, 315},
      {0, -0.45, 500, 0, ROI_TYPE_NORMAL, 511, 11, 315},
      {0, 0.25, 300, 255, ROI_TYPE_NORMAL, 275, 11, 630},  // values doubled
      {0, 0.25, 300, 1, ROI_TYPE_NORMAL, 275, 11, 157},    // values halved
      {0, 0.25, 300, 0, ROI_TYPE_FACE, 275, 11, 105},
      {1, 0.25, 300, 0, ROI_TYPE_NORMAL, 275, 11, 225},
      {1, -1.0, 300, 0, ROI_TYPE_FACE, 400, 11, 225},  // tele: always the whole window
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cam << " d " << c.d << " L " << c.lens << " code " << int(c.scale));
    Frame(c.cam, c.d, c.lens, c.scale, c.roi);  // the tele reliability averages two frames
    const _AfPdafSingleResultFromPdaf r = Frame(c.cam, c.d, c.lens, c.scale, c.roi);
    EXPECT_EQ(r.Goal, c.goal);
    EXPECT_EQ(r.PafMode, c.mode);
    EXPECT_EQ(r.Reli, c.reli);
    EXPECT_EQ(r.Unit, c.cam == 0 && c.roi == ROI_TYPE_FACE ? 4 : 16);
    EXPECT_EQ(r.Dfc[4][0], static_cast<int32_t>(100 * c.d));
  }
}

// Grid geometry: window centres from start, size and gap; each window takes
// the calibration cell under it (blending byte = cell index here), the tele
// grid every window the centre cell; the caller's result is cleared.
TEST_P(PdafFrames, MultiWindowGridTakesItsCells) {
  for (AfHost* h : {wide.get(), tele.get()}) {
    uint8_t* bytes = reinterpret_cast<uint8_t*>(h->paf_blob);
    for (int cell = 0; cell < 117; ++cell) bytes[AfHost::kPafHighBlendOffset + cell] = static_cast<uint8_t>(cell);
  }
  struct Case {
    int cam;
    _MultiSubWindowsP5K8 grid;
    int window;
    uint32_t x, y;
    double blend;
  };
  const Case cases[] = {
      {0, {1, 0, 32, 8, 34, 40, 0, 0, 13, 9}, 0, 49, 28, 0.0},
      {0, {1, 0, 32, 8, 34, 40, 0, 0, 13, 9}, 13 * 4 + 5, 49 + 5 * 34, 28 + 4 * 40, 0.57},
      {0, {1, 0, 32, 8, 34, 40, 0, 0, 200, 200}, 116, 49 + 12 * 34, 28 + 8 * 40, 1.16},  // counts limited
      {1, {1, 0, 0, 1, 28, 18, 2, 0, 9, 5}, 13 * 2 + 3, 14 + 3 * 30, 10 + 2 * 18, 0.58},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cam << " window " << c.window);
    AfHost& h = c.cam == 0 ? *wide : *tele;
    const uint32_t k = GetParam() == 0 ? 2 : 1;
    h.SetCalibration(100 * k, 400 * k, 400 * k);
    ASSERT_EQ(AfLib_BootingInit(c.cam), 1);
    _AfPdafMultiResultFromPdaf result;
    std::memset(&result, 0x5a, sizeof result);
    UpdateFactorMultiRoi(c.cam, 0, 0, &c.grid, &result);
    const _sAfDataMultiWin& m = *PdafCameraBlocks(c.cam)->multi;
    EXPECT_EQ(m.RoiArea, uint32_t{c.grid.size_x} * c.grid.size_y);
    EXPECT_EQ(m.WinX[c.window], c.x);
    EXPECT_EQ(m.WinY[c.window], c.y);
    EXPECT_DOUBLE_EQ(m.Win[c.window].Band[2].Blend, c.blend);
    EXPECT_EQ(m.Win[c.window].Band[0].Blend, 1.0);
    EXPECT_EQ(result.PlaneObject, 0);
    EXPECT_EQ(result.Goal[0], 0);
  }
}

TEST_P(PdafFrames, FramesAfterTheEndAnswerZero) {
  Boot(0);
  EXPECT_EQ(Frame(0, 0.25, 300).Goal, 275);
  ProcessPafEnd(0);
  EXPECT_EQ(g_flag_phase_lib[0], 0u);
  EXPECT_EQ(PdafCameraBlocks(0), nullptr);
  AfLib_AlgorithmInit(0);
  const _AfPdafSingleResultFromPdaf r = Frame(0, 0.25, 300);
  EXPECT_EQ(r.Goal, 0);
  EXPECT_EQ(r.Reli, 0);
  EXPECT_EQ(r.UnitGoal[16], 0);
  Boot(0);
  EXPECT_EQ(Frame(0, 0.25, 300).Goal, 275);
}

TEST_P(PdafFrames, UncalibratedRangeMarksEveryUnit) {
  AfHost& h = *wide;
  const uint32_t k = GetParam() == 0 ? 2 : 1;
  h.SetCalibration(300 * k, 400 * k, 200 * k);  // near below far
  fakehost::WritePdConversionTables(h.paf_blob);
  ASSERT_EQ(AfLib_BootingInit(0), 1);
  const _MultiMainWindowsP5K8 win{40, 40, 192, 129, 311, 248};
  UpdateFactorMainRoi(0, 0, 0, 0, 0, &win);
  const _AfPdafSingleResultFromPdaf r = Frame(0, 0.25, 300);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(r.UnitPafMode[i], 10) << i;
  // The marked reliability -10 is reported halved, as a magnitude.
  EXPECT_EQ(r.Reli, 5);
  EXPECT_EQ(r.Goal, 275);
}

}  // namespace
