// The per-frame path allocates nothing: every heap allocation of the process
// is counted while the host drives frames through the loaded library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/alloc_counter.h"
#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/pd_stats.h"

namespace {

// Lens callbacks that record nothing (the fake host's recorder allocates).
int g_last_code;
void QuietWrnLens(int code) { g_last_code = code; }
void QuietQcLens(void*, int code) { g_last_code = code; }
void QuietHook() {}
int QuietWrnApRoi(const uint16_t*, uint16_t) { return 1; }
int QuietWrnApFilter(const void*) { return 1; }
int QuietQcSetter(void*, void*) { return 1; }
void QuietWrnBlock(const void*) {}
void QuietQcBlock(void*, const void*) {}

// The recording host copies what it is given; these callbacks keep the
// host's own allocations out of the count.
void InstallQuietCallbacks(fakehost::AfHost& h, uint32_t chip) {
  h.func()[0] = reinterpret_cast<void*>(&QuietWrnLens);
  h.func()[1] = reinterpret_cast<void*>(&QuietQcLens);
  if (chip == 0) {  // Wrn: AP window and filter setters, debug-reset hooks
    h.func()[6] = reinterpret_cast<void*>(&QuietWrnApRoi);
    h.func()[7] = reinterpret_cast<void*>(&QuietWrnApFilter);
    h.func()[8] = reinterpret_cast<void*>(&QuietHook);
    h.func()[9] = reinterpret_cast<void*>(&QuietHook);
  } else {  // QC: AP window and filter setters
    h.func()[8] = reinterpret_cast<void*>(&QuietQcSetter);
    h.func()[9] = reinterpret_cast<void*>(&QuietQcSetter);
  }
  // Companion-chip blocks and the final phase result.
  for (int slot : {11, 12, 13, 14, 16, 18, 19, 20, 21, 25, 26, 39})
    h.func()[slot] = chip == 0 ? reinterpret_cast<void*>(&QuietWrnBlock) : reinterpret_cast<void*>(&QuietQcBlock);
}

// Quiet callbacks, table link, boot and AF run start of one camera.
void Start(fakehost::AfLibrary& lib, fakehost::AfHost& h, uint32_t chip) {
  InstallQuietCallbacks(h, chip);
  ASSERT_EQ(lib.AfTableLink(h.func(), h.ref(), h.cam()), 1);
  ASSERT_EQ(lib.BootingInit(h.cam()), 1);
  lib.AlgorithmInit(h.cam());
}

// Frames on both cameras, the scene updated before each.
void RunFrames(fakehost::AfLibrary& lib, fakehost::AfScene* const (&scenes)[2], int frames, bool mipi) {
  for (int frame = 0; frame < frames; ++frame) {
    for (int cam = 0; cam < 2; ++cam) {
      scenes[cam]->Update();
      lib.ExecuteMain(cam);
      if (mipi) lib.ExecuteMainMipi(cam);
    }
  }
}

class AfAllocations : public ::testing::TestWithParam<uint32_t> {};
INSTANTIATE_TEST_SUITE_P(Platforms, AfAllocations, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

TEST_P(AfAllocations, FramesAllocateNothing) {
  fakehost::AfLibrary lib;
  fakehost::AfHost wide(0, GetParam()), tele(1, GetParam());
  wide.v.af_mode = 3;
  tele.v.af_mode = 1;
  // Continuous AF on both cameras: a search, then the scene monitoring.
  fakehost::AfScene wide_scene(wide, {fakehost::FvCurve::kV, 300, 1000000, 60});
  fakehost::AfScene tele_scene(tele, {fakehost::FvCurve::kGaussian, 280, 1000000, 30});
  fakehost::AfScene* scenes[2] = {&wide_scene, &tele_scene};
  for (fakehost::AfHost* h : {&wide, &tele}) {
    h->v.lens_position = static_cast<uint16_t>(h->cal.far_code);
    Start(lib, *h, GetParam());
  }
  // The counter sees allocations made from another module.
  allocs::Start();
  void* volatile probe = std::malloc(16);
  const unsigned long seen = allocs::Stop();
  std::free(probe);
  ASSERT_EQ(seen, 1u);

  allocs::Start();
  for (int frame = 0; frame < 200; ++frame) {
    for (int cam = 0; cam < 2; ++cam) {
      scenes[cam]->Update();
      lib.ExecuteMain(cam);
      lib.ExecuteMainMipi(cam);
      lib.ExecuteMainCorr(cam);
    }
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.af_status, 3);  // both searches completed; the frames after them monitor the scene
  EXPECT_EQ(tele.v.af_status, 3);
}

// Single contrast AF on both cameras over a focus scene: contrast start,
// coarse scan, completion and the idle frames after it.
TEST_P(AfAllocations, ScanFramesAllocateNothing) {
  fakehost::AfLibrary lib;
  fakehost::AfHost wide(0, GetParam()), tele(1, GetParam());
  fakehost::AfScene wide_scene(wide, {fakehost::FvCurve::kV, 300, 1000000, 60});
  fakehost::AfScene tele_scene(tele, {fakehost::FvCurve::kGaussian, 280, 1000000, 30});
  fakehost::AfScene* scenes[2] = {&wide_scene, &tele_scene};
  for (fakehost::AfHost* h : {&wide, &tele}) {
    h->v.af_mode = 0;
    h->v.lens_position = static_cast<uint16_t>(h->cal.far_code);
    Start(lib, *h, GetParam());
  }
  allocs::Start();
  RunFrames(lib, scenes, 120, true);
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.af_status, 48);  // the scans ran to completion
  EXPECT_EQ(tele.v.af_status, 48);
}

// Phase frames on both cameras: the companion registers, the main-window
// processing of the host's statistics, the gates and the results to the host.
TEST_P(AfAllocations, PdFramesAllocateNothing) {
  fakehost::AfLibrary lib;
  fakehost::AfHost wide(0, GetParam()), tele(1, GetParam());
  const std::vector<uint8_t> stats = fakehost::MainPdStats(0.25, 0);
  for (fakehost::AfHost* h : {&wide, &tele}) {
    h->v.af_mode = 1;
    const uint32_t k = GetParam() == 0 ? 2 : 1;
    h->SetCalibration(100 * k, 400 * k, 400 * k);
    fakehost::WritePdConversionTables(h->paf_blob);
    if (h->cam() == 0) h->v.wide_pd_validity = 1;
    else h->v.tele_pd.tele_paf_enable = 1;
    std::memcpy(h->v.pd_stats, stats.data(), stats.size());
    // Every grid window holds a curve, so the multi-window chains run fully.
    for (int i = 0; i < 117; ++i) {
      const fakehost::GridPd w{0.5, 400, 0};
      fakehost::WriteMipiWindow(h->v.mipi_stats, i, w);
      fakehost::WriteQcWindow(h->cam() == 0 ? h->v.hwpd_wide : h->v.hwpd_tele, h->v.qc_sat, i, w);
    }
    h->v.apex[2] = 1024;
    InstallQuietCallbacks(*h, GetParam());
    ASSERT_EQ(lib.AfTableLink(h->func(), h->ref(), h->cam()), 1);
    ASSERT_EQ(lib.BootingInit(h->cam()), 1);
    lib.AlgorithmInit(h->cam());
  }
  allocs::Start();
  // Sv 2280 turns the grid's low-light extension on.
  for (const int sv : {1024, 2280})
    for (int frame = 0; frame < 100; ++frame) {
      for (fakehost::AfHost* h : {&wide, &tele}) {
        h->v.apex[2] = sv;
        h->v.lens_position = static_cast<uint16_t>(300 * (GetParam() == 0 ? 2 : 1));
        lib.ExecuteMain(h->cam());
        lib.ExecuteMainMipi(h->cam());
      }
    }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.phase_a[1], 275 * (GetParam() == 0 ? 2 : 1));  // the frames ran the main window
  uint16_t grid_reliability;
  std::memcpy(&grid_reliability, wide.v.phase_b + 4 + 104 * 4 + 8 * 6 + 4, 2);
  EXPECT_GT(grid_reliability, 0);  // and the grid
}

// Factory AF on both cameras (no valid far code): the parked start, the
// coarse scan, completion, and the scene monitoring of a continuous mode.
TEST_P(AfAllocations, FactoryFramesAllocateNothing) {
  fakehost::AfLibrary lib;
  fakehost::AfHost wide(0, GetParam()), tele(1, GetParam());
  fakehost::AfScene wide_scene(wide, {fakehost::FvCurve::kV, 260, 1000000, 60});
  fakehost::AfScene tele_scene(tele, {fakehost::FvCurve::kV, 230, 1000000, 60});
  fakehost::AfScene* scenes[2] = {&wide_scene, &tele_scene};
  for (fakehost::AfHost* h : {&wide, &tele}) {
    h->v.af_mode = 3;
    h->cal.far_code = 0;
    Start(lib, *h, GetParam());
  }
  allocs::Start();
  RunFrames(lib, scenes, 120, false);
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.af_status, 48);
  EXPECT_EQ(tele.v.af_status, 48);
}

// Phase searches of the wide camera over the phase scene: a single AF (stages
// 9, 10, completion), then a movie CAF whose subject moves and whose camera
// shakes (the movie search and the strong-PD move of the gyro wait).
TEST_P(AfAllocations, PhaseSearchFramesAllocateNothing) {
  fakehost::AfLibrary lib;
  fakehost::AfHost wide(0, GetParam());
  fakehost::AfScene scene(wide, {fakehost::FvCurve::kV, 300, 1000000, 60});
  scene.EnablePhase({});
  wide.v.af_mode = 0;
  wide.v.lens_position = static_cast<uint16_t>(wide.cal.far_code);
  Start(lib, wide, GetParam());
  allocs::Start();
  for (int frame = 0; frame < 20; ++frame) {
    scene.Update();
    lib.ExecuteMain(0);
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.af_status, 48);

  wide.v.af_mode = 3;
  wide.v.movie_caf = 1;
  wide.v.lens_position = static_cast<uint16_t>(wide.cal.far_code);
  lib.AlgorithmInit(0);
  scene.SetDrift(2);
  allocs::Start();
  for (int frame = 0; frame < 80; ++frame) {
    if (frame == 40) wide.v.gyro[0] = 1.0f;
    if (frame == 60) scene.SetPhase({-80, 0});
    scene.Update();
    lib.ExecuteMain(0);
  }
  EXPECT_EQ(allocs::Stop(), 0u);
  EXPECT_EQ(wide.v.af_status, 1);  // waiting for the gyro
}

}  // namespace
