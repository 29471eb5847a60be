// Steps of the multi-window processing on the rear grid record: the low-light
// extension, the Kalman pass-through, the stability levels and the focus map.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>
#include <algorithm>

#include "pdaf_core/pdaf_grid_geometry.h"
#include "pdaf_core/pdaf_multi_window.h"
#include "pdaf_types.h"

namespace {

struct Grid {
  Grid(uint32_t cols, uint32_t rows) : m(std::make_unique<_sAfDataMultiWin>()), ext(std::make_unique<_sAfDataMultiWin>()) {
    m->OriROI_NoX = cols;
    m->OriROI_NoY = rows;
    m->TuneRoi = &tune;
  }
  std::unique_ptr<_sAfDataMultiWin> m, ext;
  _sPafTuneRoi tune{};
};

TEST(MultiExtension, GainIndexBands) {
  const double gains[][2] = {{1, 0}, {10, 0}, {15, 256}, {20, 512}, {29.99, 1023}, {30, 1024}, {64, 1024}};
  for (const auto& g : gains) EXPECT_EQ(pdafcore::ExtensionGainIndex(g[0]), g[1]) << g[0];
}

// A 3 x 3 grid of equal curves with one window of another minimum index: the
// centre band 2 sums its eight neighbours and itself (n = 9, / 3), its band 0
// leaves the odd window out (n = 8), and a corner
// three and itself (n = 4, / 2); the odd window keeps its own curve (n = 1).
// Gain index 1024 takes the extended curve, 512 the mean of both.
TEST(MultiExtension, NeighboursOfTheSameMinimum) {
  for (const uint32_t k : {1024u, 512u}) {
    Grid g(3, 3);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 3; ++b) {
          auto& band = g.m->Win[r * 13 + c].Band[b];
          for (uint32_t& v : band.Corr) v = 100;
          band.MinIndex = 4;
        }
    auto& odd = g.m->Win[2 * 13 + 2].Band[0];
    odd.MinIndex = 2;
    for (uint32_t& v : odd.Corr) v = 70;
    pdafcore::ExtensionAreaMulti<13>(*g.m, k, *g.ext);
    const auto blend = [k](uint32_t own, uint32_t ext) { return (own * (1024 - k) + ext * k) >> 10; };
    EXPECT_EQ(g.m->Win[1 * 13 + 1].Band[0].Corr[0], blend(100, 283));  // 800 / sqrt(8), odd left out
    EXPECT_EQ(g.m->Win[1 * 13 + 1].Band[2].Corr[5], blend(100, 300));  // 900 / 3
    EXPECT_EQ(g.m->Win[0].Band[0].Corr[8], blend(100, 200));           // 400 / 2
    EXPECT_EQ(g.m->Win[2 * 13 + 2].Band[0].Corr[3], 70u);
  }
}

// The extension against a plain evaluation of its rule (every matching
// neighbour summed with saturation, divided by sqrt(n), rounded half up) on
// random grids: full and partial grids, curves up to the 32-bit limit so that
// sums saturate, up to the last value summed in 32-bit quads and past it,
// and minimum-index patterns that mix neighbourhoods (random among three,
// including the refused -1 and 9), split them into column stripes or a
// checkerboard, or leave them whole. Gain indices run from 1 to 1024 and
// past it (a front host passes its own).
TEST(MultiExtension, MatchesThePlainNeighbourSum) {
  std::mt19937 rng(17);
  const uint32_t sizes[][2] = {{13, 9}, {9, 5}, {1, 1}, {13, 1}, {2, 7}};
  const std::function<int32_t(int, std::mt19937&)> patterns[] = {
      [](int, std::mt19937& g) { return static_cast<int32_t>(g() % 3); },
      [](int, std::mt19937& g) { return static_cast<int32_t>(g() % 3) * 5 - 1; },
      [](int i, std::mt19937&) { return i % 13 % 3 == 0 ? 5 : 4; },
      [](int i, std::mt19937&) { return (i % 13 + i / 13) % 2 == 0 ? 3 : 4; },
      [](int, std::mt19937&) { return 4; }};
  for (const auto& size : sizes)
    for (const auto& pattern : patterns)
        for (const uint32_t limit : {1000u, (1u << 27) - 1, 1u << 28, 0xffffffffu})
        for (const uint32_t k : {1024u, 1023u, 700u, 1u, 1500u}) {
          const int nx = static_cast<int>(size[0]), ny = static_cast<int>(size[1]);
          Grid g(size[0], size[1]);
          for (int i = 0; i < kMultiCells; ++i)
            for (auto& band : g.m->Win[i].Band) {
              band.MinIndex = pattern(i, rng);
              for (uint32_t& v : band.Corr) v = static_cast<uint32_t>(rng() % (uint64_t{limit} + 1));
            }
          auto want = std::make_unique<_sAfDataMultiWin>(*g.m);
          for (int r = 0; r < ny; ++r)
            for (int c = 0; c < nx; ++c)
              for (int b = 0; b < 3; ++b) {
                const auto& own = g.m->Win[r * 13 + c].Band[b];
                for (int s = 0; s < pdafcore::kCorrPoints; ++s) {
                  uint32_t sum = 0;
                  int n = 0;
                  for (int rr = r - 1; rr <= r + 1; ++rr)
                    for (int cc = c - 1; cc <= c + 1; ++cc) {
                      if (rr < 0 || rr >= ny || cc < 0 || cc >= nx) continue;
                      const auto& nb = g.m->Win[rr * 13 + cc].Band[b];
                      if (nb.MinIndex != own.MinIndex) continue;
                      ++n;
                      sum = nb.Corr[s] > 0xffffffffu - sum ? 0xffffffffu : sum + nb.Corr[s];
                    }
                  const auto ext = static_cast<uint32_t>(sum / std::sqrt(static_cast<double>(n)) + 0.5);
                  want->Win[r * 13 + c].Band[b].Corr[s] = static_cast<uint32_t>(
                      (uint64_t{own.Corr[s]} * (1024 - k) + uint64_t{ext} * k) >> 10);
                }
              }
          pdafcore::ExtensionAreaMulti<13>(*g.m, k, *g.ext);
          for (int i = 0; i < kMultiCells; ++i)
            for (int b = 0; b < 3; ++b)
              for (int s = 0; s < pdafcore::kCorrPoints; ++s)
                ASSERT_EQ(g.m->Win[i].Band[b].Corr[s], want->Win[i].Band[b].Corr[s])
                    << nx << "x" << ny << " limit " << limit << " k " << k << " cell " << i << " band " << b;
        }
}

// Whole grids whose curves all stay below 2^27 (the quad sums and the cell
// step in lanes) with a neighbourhood sum next to a half of its quotient:
// 359066029 / sqrt(3), 396286074 / sqrt(3) and 780076081 / sqrt(6) lie so
// close to a half that the reciprocal form alone rounds them up. The middle
// column of a 3 x 1 (n = 3) and a 3 x 2 grid (n = 6) sums them; the others
// take their own, ordinary sums.
TEST(MultiExtension, GridSumNextToAHalf) {
  struct Case {
    uint32_t rows;
    uint32_t sum;
    uint32_t want;  // trunc(sum / sqrt(n) + 0.5)
  };
  const Case cases[] = {{1, 359066029, 207306868}, {1, 396286074, 228795871}, {2, 780076081, 318464726}};
  for (const Case& t : cases) {
    Grid g(3, t.rows);
    const uint32_t cells = 3 * t.rows;
    for (uint32_t r = 0; r < t.rows; ++r)
      for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 3; ++b) {
          auto& band = g.m->Win[r * 13 + c].Band[b];
          band.MinIndex = 4;
          // Shares of the sum, the first cell taking the rest.
          const uint32_t share = t.sum / cells;
          for (uint32_t& v : band.Corr) v = r == 0 && c == 0 ? t.sum - share * (cells - 1) : share;
        }
    ASSERT_LT(g.m->Win[0].Band[0].Corr[0], 1u << 27);
    pdafcore::ExtensionAreaMulti<13>(*g.m, 1024, *g.ext);
    for (uint32_t r = 0; r < t.rows; ++r)
      for (int b = 0; b < 3; ++b)
        for (int s = 0; s < pdafcore::kCorrPoints; ++s)
          ASSERT_EQ(g.m->Win[r * 13 + 1].Band[b].Corr[s], t.want) << "sum " << t.sum << " row " << r;
    EXPECT_EQ(static_cast<uint32_t>(t.sum / std::sqrt(3.0 * t.rows) + 0.5), t.want);
  }
}

// The extension's quotient against the plain double expression
// trunc(sum / sqrt(n) + 0.5): every n, the ends of the range, random sums,
// and sums whose quotient lies next to a rounding boundary (where the
// reciprocal form must hand over to the division).
TEST(MultiExtension, QuotientMatchesTheDivision) {
  std::mt19937_64 rng(17);
  // 44031786 / sqrt(3) and 169379280 / sqrt(6) lie so close to a half that
  // the reciprocal form alone rounds them the other way.
  std::vector<uint64_t> sums = {0, 1, 2, 3, 4, 5, 0xfffffffeu, 0xffffffffu, 44031786, 132095358, 169379280, 733976880};
  for (int i = 0; i < 20000; ++i) sums.push_back(rng() & 0xffffffffu);
  for (int n = 1; n <= 9; ++n)
    for (int i = 0; i < 2000; ++i) {
      const double half = static_cast<double>(rng() % 0xb0000000u) + 0.5;
      const auto v = static_cast<int64_t>(std::llround(half * std::sqrt(static_cast<double>(n))));
      for (int64_t d = -2; d <= 2; ++d)
        if (v + d >= 0 && v + d <= 0xffffffffll) sums.push_back(static_cast<uint64_t>(v + d));
    }
  for (int n = 1; n <= 9; ++n)
    for (size_t i = 0; i < sums.size(); i += pdafcore::kCorrPoints) {
      uint64_t in[pdafcore::kCorrPoints] = {};
      for (int s = 0; s < pdafcore::kCorrPoints && i + s < sums.size(); ++s) in[s] = sums[i + s];
      uint32_t out[pdafcore::kCorrPoints];
      pdafcore::ExtensionQuotients(in, n, out);
      for (int s = 0; s < pdafcore::kCorrPoints; ++s) {
        const auto want =
            static_cast<uint32_t>(static_cast<double>(in[s]) / std::sqrt(static_cast<double>(n)) + 0.5);
        ASSERT_EQ(out[s], want) << "sum " << in[s] << " n " << n;
      }
    }
}

// The cell step in double lanes against the scalar quotient and blend, on
// the inputs it takes (sums below 2^31, curves below 2^27, k up to 1024):
// random sums, sums next to rounding boundaries and the range ends, for
// every n. Where it declines (a quotient near a boundary, or no lanes on
// this target) it must leave the cell's own curve as it was.
TEST(MultiExtension, LanesMatchTheScalarStep) {
  std::mt19937_64 rng(23);
  int declined = 0, taken = 0;
  for (int n = 1; n <= 9; ++n)
    for (int t = 0; t < 4000; ++t) {
      uint32_t sum[12] = {}, own[9], extended[9] = {};
      for (int s = 0; s < 9; ++s) {
        const int kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
          sum[s] = static_cast<uint32_t>(rng() % 0x80000000u);
        } else if (kind == 1) {
          // Next to a half of the quotient.
          const double half = static_cast<double>(rng() % 0x30000000u) + 0.5;
          const auto v = std::llround(half * std::sqrt(static_cast<double>(n))) + static_cast<int64_t>(rng() % 5) - 2;
          sum[s] = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 0x7fffffff));
        } else if (kind == 2) {
          sum[s] = static_cast<uint32_t>(rng() % 1000);
        } else {
          sum[s] = t % 2 ? 0x7fffffffu - static_cast<uint32_t>(rng() % 4) : static_cast<uint32_t>(rng() % 4);
        }
        own[s] = t % 3 == 0 ? (1u << 27) - 1 - static_cast<uint32_t>(rng() % 3) : static_cast<uint32_t>(rng() % (1u << 27));
      }
      // Quotients within 2^-16 of a half (see QuotientMatchesTheDivision).
      if (t == 0 && n == 3) sum[4] = 44031786;
      if (t == 0 && n == 6) sum[8] = 169379280;
      const uint32_t ks[] = {0, 1, 512, 700, 1023, 1024};
      const uint32_t k = ks[t % 6];
      uint32_t want_ext[9], want_own[9];
      pdafcore::ExtensionQuotients(sum, n, want_ext);
      for (int s = 0; s < 9; ++s)
        want_own[s] = static_cast<uint32_t>((uint64_t{own[s]} * (1024 - k) + uint64_t{want_ext[s]} * k) >> 10);
      const uint32_t before[9] = {own[0], own[1], own[2], own[3], own[4], own[5], own[6], own[7], own[8]};
      if (!pdafcore::ExtensionFinishLanes(sum, n, pdafcore::ExtensionRootOf(n).inverse, k, own, extended)) {
        ++declined;
        ASSERT_EQ(std::memcmp(own, before, sizeof own), 0) << "n " << n;
        continue;
      }
      ++taken;
      for (int s = 0; s < 9; ++s) {
        ASSERT_EQ(extended[s], want_ext[s]) << "sum " << sum[s] << " n " << n;
        ASSERT_EQ(own[s], want_own[s]) << "sum " << sum[s] << " n " << n << " k " << k;
      }
    }
  if (pdafcore::kExtensionLanes) {
    EXPECT_GT(taken, 20000);
    EXPECT_GT(declined, 0);  // the boundary sums reach the hand-over
  } else {
    EXPECT_EQ(taken, 0);
  }
}

// The grid's disparity step, which takes the gain factor and the roots once
// per frame, against the one-band step on every band: random curves (up to
// the 32-bit limit, so values are capped), minimum indices from -1 to 9,
// gains on both sides of 6, and areas of 0, 1 and a real window.
TEST(MultiDisparity, MatchesTheOneBandStep) {
  std::mt19937 rng(29);
  for (const uint32_t area : {1600u, 1u, 0u})
    for (const double gain : {1.0, 6.0, 7.5, 29.99})
      for (const uint32_t multi_frame : {0u, 1u}) {
        Grid g(13, 9);
        g.m->RoiArea = area;
        g.m->Gain = gain;
        g.tune.word[pdafcore::kMultiFrameEnable] = multi_frame;
        for (int i = 0; i < kMultiCells; ++i)
          for (auto& band : g.m->Win[i].Band) {
            band.MinIndex = static_cast<int32_t>(rng() % 11) - 1;
            const uint32_t limit = rng() % 2 ? 5000u : 0xffffffffu;
            for (uint32_t& v : band.Corr) v = static_cast<uint32_t>(rng() % (uint64_t{limit} + 1));
            if (rng() % 2) std::sort(band.Corr, band.Corr + 5, std::greater<>());  // an end minimum that can pass
          }
        auto want = std::make_unique<_sAfDataMultiWin>(*g.m);
        for (int i = 0; i < kMultiCells; ++i) {
          auto& u = want->Win[i];
          for (int b = 0; b < 4; ++b)
            if (b < 3 || multi_frame == 1) pdafcore::CalculateDispUnitRoi(0, u.Band[b], area, gain);
          u.Band[1].DispPeak *= 2;
          u.Band[1].Disp *= 2;
          u.Band[1].Coef[0] = u.Band[0].Coef[0];
          u.Band[1].Coef[1] = u.Band[0].Coef[1];
        }
        pdafcore::GetDispMulti<13>(*g.m);
        for (int i = 0; i < kMultiCells; ++i)
          ASSERT_EQ(std::memcmp(&g.m->Win[i], &want->Win[i], sizeof want->Win[i]), 0)
              << "area " << area << " gain " << gain << " cell " << i;
      }
}

// With the reset on every frame the Kalman step passes goal, mode and
// reliability through, and keeps the previous planes.
TEST(MultiKalman, ResetPassesThrough) {
  Grid g(2, 1);
  g.tune.word[pdafcore::kKalmanEnable] = 1;
  g.tune.word[pdafcore::kKalmanSpan] = 3;
  auto state = std::make_unique<pdafcore::MultiKalmanState<kMultiCells>>();
  for (int frame = 0; frame < 3; ++frame) {
    g.m->Goal[0] = 200 + frame;
    g.m->Reli[0] = 300;
    g.m->Win[0].PafMode = 2;
    g.m->Goal[1] = 100;
    g.m->Reli[1] = -8;
    g.m->Win[1].PafMode = 8;
    pdafcore::ApplyKalmanMulti<13>(*g.m, 1, *state);
    EXPECT_EQ(g.m->Goal[0], 200 + frame);
    EXPECT_EQ(g.m->GoalPrev[0], 200 + frame);
    EXPECT_EQ(g.m->Reli[1], -8);
    EXPECT_EQ(g.m->Win[1].PafMode, 8);
  }
  EXPECT_EQ(state->pos, 1);
}

// The grid's Kalman step against a plain evaluation: every cell's ring, the
// one-cell Kalman step and the look-back over the whole span for the first
// goal nearest the estimate. Goals from a narrow range make equal distances
// and exact hits common; frames with and without the reset, spans 0 to 9.
TEST(MultiKalman, MatchesThePlainLookBack) {
  std::mt19937 rng(31);
  for (const uint32_t span : {0u, 1u, 3u, 7u, 8u, 9u})
    for (const int spread : {3, 400}) {
      Grid g(13, 9);
      g.tune.word[pdafcore::kKalmanEnable] = 1;
      g.tune.word[pdafcore::kKalmanSpan] = span;
      g.tune.word[pdafcore::kKalmanNoise] = 300;
      g.tune.word[pdafcore::kKalmanInitError] = 1000;
      g.tune.word[pdafcore::kKalmanDeadZone] = 100;
      g.tune.word[pdafcore::kKalmanDivisor] = 200;
      g.tune.word[pdafcore::kKalmanMinGain] = 20;
      auto state = std::make_unique<pdafcore::MultiKalmanState<kMultiCells>>();
      auto plain = std::make_unique<pdafcore::MultiKalmanState<kMultiCells>>();
      for (int frame = 0; frame < 40; ++frame) {
        const int reset = frame % 9 == 0 || rng() % 4 == 0 ? 1 : 0;
        for (int i = 0; i < kMultiCells; ++i) {
          g.m->Goal[i] = 300 + static_cast<int32_t>(rng() % spread);
          g.m->Reli[i] = static_cast<int32_t>(rng() % 1000);
          g.m->Win[i].PafMode = static_cast<int32_t>(rng() % 12);
        }
        auto want = std::make_unique<_sAfDataMultiWin>(*g.m);
        const bool restart = reset != 0 || plain->started == 0;
        if (restart) plain->pos = 0, plain->started = 1;
        const int p = plain->pos;
        for (int i = 0; i < kMultiCells; ++i) {
          if (restart && span >= 1 && span <= pdafcore::kKalmanRing)
            for (uint32_t e = pdafcore::kKalmanRing - span; e < pdafcore::kKalmanRing; ++e)
              plain->goal[i][e] = want->Goal[i];
          plain->goal[i][p] = want->Goal[i];
          plain->mode[i][p] = want->Win[i].PafMode;
          plain->reli[i][p] = want->Reli[i];
          pdafcore::CalculateKalman(p, plain->goal[i], g.tune.word, restart ? 1 : 0, &plain->x[i], &plain->P[i]);
          double best = 9999.0;
          int pick = p;
          for (uint32_t e = 0; e <= std::min<uint32_t>(span, pdafcore::kKalmanRing - 1); ++e) {
            const int j = pdafcore::RingIndex(p, e);
            if (std::fabs(plain->goal[i][j] - plain->x[i]) < best) best = std::fabs(plain->goal[i][j] - plain->x[i]), pick = j;
          }
          want->Goal[i] = pdafcore::RoundHalfAway(plain->x[i]);
          want->Win[i].PafMode = plain->mode[i][pick];
          want->Reli[i] = plain->reli[i][pick];
        }
        plain->pos = (plain->pos + 1) % pdafcore::kKalmanRing;
        pdafcore::ApplyKalmanMulti<13>(*g.m, reset, *state);
        for (int i = 0; i < kMultiCells; ++i) {
          ASSERT_EQ(g.m->Goal[i], want->Goal[i]) << "span " << span << " frame " << frame << " cell " << i;
          ASSERT_EQ(g.m->Win[i].PafMode, want->Win[i].PafMode) << "span " << span << " frame " << frame << " cell " << i;
          ASSERT_EQ(g.m->Reli[i], want->Reli[i]) << "span " << span << " frame " << frame << " cell " << i;
        }
      }
    }
}

// Stability: 0 after a lens move, 1 while five frames vary by less than 8,
// 2 once one of the three values spreads.
TEST(MultiStability, FiveFrameDeviation) {
  Grid g(1, 1);
  pdafcore::MultiStabilityState s{0, 0};
  pdafcore::ProcessAfMWMF<13>(100, *g.m, s);
  EXPECT_EQ(g.m->MfLevel[0], 0);
  for (int f = 0; f < 5; ++f) {
    g.m->Goal[0] = 200 + (f % 2) * 10;  // 200, 210, 200, 210, 200: deviation 4
    pdafcore::ProcessAfMWMF<13>(100, *g.m, s);
  }
  EXPECT_EQ(g.m->MfLevel[0], 1);
  g.m->Goal[0] = 250;  // 210, 200, 210, 200, 250: deviation 18
  pdafcore::ProcessAfMWMF<13>(100, *g.m, s);
  EXPECT_EQ(g.m->MfLevel[0], 2);
  pdafcore::ProcessAfMWMF<13>(101, *g.m, s);
  EXPECT_EQ(g.m->MfLevel[0], 0);
}

// The stability test against the deviation it stands for (the truncated
// root of the truncated variance below 8), on random rings around the
// boundary and far from it.
TEST(MultiStability, SteadyMatchesTheDeviation) {
  std::mt19937 rng(5);
  int16_t ring[5][1];
  for (int t = 0; t < 200000; ++t) {
    const int spread = t % 3 == 0 ? 65535 : t % 3 == 1 ? 40 : 12;
    const int base = static_cast<int>(rng() % 65536) - 32768;
    for (auto& v : ring)
      v[0] = static_cast<int16_t>(std::clamp(base + static_cast<int>(rng() % (spread + 1)) - spread / 2, -32768, 32767));
    int32_t sum = 0;
    for (auto& v : ring) sum += v[0];
    int64_t var = 0;
    for (auto& v : ring) var += static_cast<int64_t>(v[0] - sum / 5) * (v[0] - sum / 5);
    const bool want = static_cast<int32_t>(std::sqrt(static_cast<double>(var / 5))) < 8;
    ASSERT_EQ(pdafcore::RingSteady(ring, 0), want) << ring[0][0] << " " << ring[1][0] << " " << ring[2][0] << " "
                                                   << ring[3][0] << " " << ring[4][0];
  }
}

// Focus map on a 13 x 9 grid, area columns 3-9 and rows 2-6: a connected
// in-focus region stays; an isolated in-focus window is cleared; a focused
// window that is out of focus gets the neighbour of nearest goal.
TEST(FocusMap, ConnectedRegionOrNearestNeighbour) {
  int32_t reli[117] = {}, goal[117] = {};
  for (const int i : {58, 59, 60, 71, 30}) reli[i] = 100, goal[i] = 200;
  const pdafcore::FocusRule rule{30, 2, 2, false};
  const auto close = [](int32_t g) { return g == 200; };
  uint8_t map[117];
  ASSERT_EQ(pdafcore::BuildFocusMap(map, 13, 9, 58, {3, 2, 9, 6}, rule, [&](int i) { return reli[i]; },
                                    [&](int i) { return goal[i]; }, close),
            1);
  for (int i = 0; i < 117; ++i) EXPECT_EQ(map[i], i == 58 || i == 59 || i == 60 || i == 71 ? 1 : 0) << i;
  // Window 45 (row 3, column 6) is out of focus: its neighbours above (32),
  // left (44), below (58) and right (46) differ in goal by 150, 120, 0 and 5.
  goal[32] = 50, goal[44] = 80, goal[45] = 200, goal[46] = 195;
  reli[45] = 0;
  ASSERT_EQ(pdafcore::BuildFocusMap(map, 13, 9, 45, {3, 2, 9, 6}, rule, [&](int i) { return reli[i]; },
                                    [&](int i) { return goal[i]; }, close),
            1);
  for (int i = 0; i < 117; ++i) EXPECT_EQ(map[i], i == 45 || i == 58 ? 1 : 0) << i;
  // An empty area or a focused index outside the grid builds nothing.
  EXPECT_EQ(pdafcore::BuildFocusMap(map, 13, 9, 58, {5, 2, 5, 6}, rule, [&](int i) { return reli[i]; },
                                    [&](int i) { return goal[i]; }, close),
            0);
  EXPECT_EQ(pdafcore::BuildFocusMap(map, 13, 9, 118, {3, 2, 9, 6}, rule, [&](int i) { return reli[i]; },
                                    [&](int i) { return goal[i]; }, close),
            0);
}

}  // namespace
