// Multi-window phase processing through the loaded library on the fake host:
// grid statistics handed over by AfLib_ExecuteMainMipi, the grid result
// behind entry 64 after the frame's AfLib_ExecuteMain.
#include <gtest/gtest.h>

#include <cstring>

#include "host/af_host.h"
#include "host/pd_stats.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::GridPd;

namespace {

struct Window {
  uint16_t paf_mode, goal, reliability, focused;
};

class PdafMulti : public ::testing::TestWithParam<uint32_t> {
 protected:
  PdafMulti() : host(0, GetParam()) {}
  bool Wrn() const { return GetParam() == 0; }
  uint32_t Scale() const { return Wrn() ? 2 : 1; }
  // Curve amplitude of a reliable window: the hardware records count a
  // window's area twice over, so they need a deeper curve for the same
  // reliability.
  uint32_t Amplitude() const { return Wrn() ? 400 : 4000; }
  void Boot() {
    host.SetCalibration(100 * Scale(), 400 * Scale(), 400 * Scale());
    fakehost::WritePdConversionTables(host.paf_blob);
    fakehost::WriteQcSadTables(host.paf_blob);
    host.v.wide_pd_validity = 1;
    ASSERT_EQ(lib.AfTableLink(host.func(), host.ref(), 0), 1);
    ASSERT_EQ(lib.BootingInit(0), 1);
    host.v.apex[2] = 1024;
    host.v.apex[3] = 0;
    lib.AlgorithmInit(0);
  }
  void Grid(const GridPd& w) {
    for (int i = 0; i < 117; ++i) Put(i, w);
  }
  void Put(int i, const GridPd& w) {
    if (Wrn()) fakehost::WriteMipiWindow(host.v.mipi_stats, i, w);
    else fakehost::WriteQcWindow(host.v.hwpd_wide, host.v.qc_sat, i, w);
  }
  void Frames(int lens, int n = 3) {
    for (int i = 0; i < n; ++i) {
      host.v.lens_position = static_cast<uint16_t>(lens * Scale());
      lib.ExecuteMainMipi(0);
      lib.ExecuteMain(0);
    }
  }
  uint16_t Word(int offset) const {
    uint16_t v;
    std::memcpy(&v, host.v.phase_b + offset, 2);
    return v;
  }
  Window At(int r, int c) const {
    const int o = 4 + 104 * r + 8 * c;
    return {Word(o), Word(o + 2), Word(o + 4), Word(o + 6)};
  }
  uint32_t PlaneObject() const {
    uint32_t v;
    std::memcpy(&v, host.v.phase_b + 940, 4);
    return v;
  }
  AfLibrary lib;
  AfHost host;
};

INSTANTIATE_TEST_SUITE_P(Platforms, PdafMulti, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "QC"; });

// Uniform windows of disparity 0.5 (a = 400) with the lens at 200: every
// window has the goal 200 - trunc(100 x 0.5) = 150 (300 on Wrn, a 10-bit
// code), on Wrn the band-0 mode 11, on QC the usable status (mode 2) and the
// SAD-table defocus trunc(100 (0.5 + 0.5^3 / 64)) = 50. On Wrn at disparity 2
// (defocus 200, past the band-2 limit) the mode is 9, reported as 2, and the
// goal clamps at 30; a curve shifted left by 6 (scale code 250) has a
// reliability far above 999.
TEST_P(PdafMulti, UniformWindows) {
  Boot();
  Grid({0.5, 400, 0});
  Frames(200);
  EXPECT_EQ(Word(0), 13);
  EXPECT_EQ(Word(2), 9);
  const Window centre = At(4, 6);
  EXPECT_EQ(centre.goal, Wrn() ? 300 : 150);
  EXPECT_GT(centre.reliability, 0);
  EXPECT_LT(centre.reliability, 999);
  EXPECT_EQ(centre.paf_mode, Wrn() ? 11 : 2);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 13; ++c) {
      const Window w = At(r, c);
      EXPECT_EQ(w.paf_mode, centre.paf_mode) << r << "," << c;
      EXPECT_EQ(w.goal, centre.goal) << r << "," << c;
      EXPECT_EQ(w.reliability, centre.reliability) << r << "," << c;
      EXPECT_EQ(w.focused, 0) << r << "," << c;  // the main window is followed
    }
  EXPECT_EQ(PlaneObject(), 0u);  // all at one goal: no second-largest above the second-smallest
  if (!Wrn()) return;
  Grid({2, 1500, 0, 250});
  Frames(200);
  EXPECT_EQ(At(4, 6).paf_mode, 2);
  EXPECT_EQ(At(4, 6).goal, 60);
  EXPECT_EQ(At(4, 6).reliability, 999);
  EXPECT_EQ(At(0, 0).reliability, 999);
}

// On Wrn a saturated window marks itself and its four neighbours saturated
// (PafMode 8, reliability 8 for the neighbours); diagonal windows keep their
// mode. The Qualcomm chain has no spreading: only the saturated window has
// mode 8, with its reliability 15.
TEST_P(PdafMulti, SaturationOfOneWindow) {
  Boot();
  Grid({2, 1500, 0, 250});
  Put(58, {2, 1500, 65535, 250});
  Frames(200);
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 13; ++c) {
      const bool neighbour = (r == 4 && (c == 5 || c == 7)) || (c == 6 && (r == 3 || r == 5));
      const bool saturated = (r == 4 && c == 6) || (Wrn() && neighbour);
      const Window w = At(r, c);
      EXPECT_EQ(w.paf_mode, saturated ? 8 : 2) << r << "," << c;
      if (Wrn() && neighbour) EXPECT_EQ(w.reliability, 8) << r << "," << c;
    }
  if (!Wrn()) EXPECT_EQ(At(4, 6).reliability, 15);
}

// Plane object: more than five reliable windows (reliability >= 50) among
// rows 2-6, columns 3-9, whose second-largest and second-smallest goals lie
// within the lens range. Goals 175 (d 0.25) and 188 (d 0.125); the other
// windows are flat (unreliable).
TEST_P(PdafMulti, PlaneObjectNeedsSixReliableCentralWindows) {
  Boot();
  const double d[6] = {0.25, 0.25, 0.25, 0.125, 0.125, 0.125};
  const uint32_t a = Amplitude();
  for (const int n : {5, 6}) {
    Grid({0, 0, 0});
    for (int k = 0; k < n; ++k) Put(42 + k, {d[k], a, 0});
    Frames(200);
    EXPECT_EQ(PlaneObject(), n == 6 ? 1u : 0u) << n;
    EXPECT_EQ(At(3, 3).goal, 175 * Scale());
    EXPECT_EQ(At(3, 6).goal, 188 * Scale());
    EXPECT_GE(At(3, 3).reliability, 50);
  }
  // A window outside the central area does not count.
  Grid({0, 0, 0});
  for (int k = 0; k < 5; ++k) Put(42 + k, {d[k], a, 0});
  Put(41, {0.125, a, 0});
  Frames(200);
  EXPECT_EQ(PlaneObject(), 0u);
}

// The gain (from Sv, entry 3) sets the low-light extension on Wrn: up to
// gain 10 every window of a uniform grid keeps its own curve; from gain 30
// the curves are the neighbourhood sums over the square root of their count,
// 9 / 3 inside the grid and 4 / 2 in a corner, so the reliabilities part as
// 3 : 2; in between the blend lies between. QC has no extension.
TEST_P(PdafMulti, GainBandsOfTheExtension) {
  Boot();
  Grid({0.5, 400, 0});
  const struct {
    int16_t sv;  // gain 2^(sv / 256 - 4)
    double lo, hi;
  } cases[] = {{1874, 1.0, 1.0}, {2048, 1.05, 1.45}, {2281, 1.47, 1.53}};
  for (const auto& c : cases) {
    host.v.apex[2] = c.sv;
    Frames(200);
    const double ratio = static_cast<double>(At(4, 6).reliability) / At(0, 0).reliability;
    if (Wrn()) {
      EXPECT_GE(ratio, c.lo) << c.sv;
      EXPECT_LE(ratio, c.hi) << c.sv;
    } else {
      EXPECT_EQ(ratio, 1.0) << c.sv;
    }
    EXPECT_EQ(At(4, 6).goal, 150 * Scale()) << c.sv;
  }
}

// Wrn processes no tele grid: AfLib_ExecuteMainMipi(1) changes nothing.
TEST_P(PdafMulti, TeleMipiOnWrnChangesNothing) {
  if (!Wrn()) GTEST_SKIP();
  Boot();
  Grid({0.5, 400, 0});
  Frames(200);
  uint8_t before[944];
  std::memcpy(before, host.v.phase_b, sizeof before);
  lib.ExecuteMainMipi(1);
  lib.ExecuteMain(0);
  EXPECT_EQ(std::memcmp(before, host.v.phase_b, sizeof before), 0);
}

// A missing statistics pointer clears the grid result and logs the pointer
// the platform reads.
TEST_P(PdafMulti, MissingStatisticsClearTheGrid) {
  Boot();
  Grid({0.5, 400, 0});
  Frames(200);
  ASSERT_GT(At(4, 6).reliability, 0);
  host.ref()[Wrn() ? 49 : 50] = nullptr;
  Frames(200, 1);
  EXPECT_EQ(At(4, 6).reliability, 0);
  EXPECT_EQ(At(4, 6).goal, 0);
}

}  // namespace
