// Closed AE loop on the fake host through the exported entries: every
// metering mode converges from 3 EV under and over within the frames the
// live view's filters allow, holds steady, and follows a scene step.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ae/ae_loop_host.h"

namespace {

using fakehost::AeScene;

#define AE_FN(name) lib.Get<decltype(name)>(#name)

// Normal AE: the new EV (EV in force + metered delta) is the scene's EV from
// the first frame on; the 16-tap filter outputs it once its 16 taps hold it,
// and the statistics show it kDelay frames later, when the metered error and
// the error left after filtering are both 0: converged.
constexpr int kFirBound = 16 + aehost::kDelay;
// Fast AE (diagram 4, start-up): speed 240 passes the newest value, so the EV
// steps onto the scene's EV as soon as the statistics show the first frame's
// exposure; the start-up counter ends fast AE after 20 frames, and the next
// normal frame decides convergence.
constexpr int kFastEvBound = aehost::kDelay + 1;
constexpr int kFastConvergedBound = 21;
constexpr int kTolerance = 3;  // 1/256 EV: rounding of the rendered frame
// Window (lo, hi) around the target EV in which a uniform mid-grey scene
// settles when the loop comes from the EV `from` to the scene's EV `to` (on
// the fake host the scene's Bv is its EV). The live view holds the EV of its
// first converged frame while the metered error stays inside the band, so a
// slow correction term that still holds part of its value then stays in the
// EV. Only the centre metering (modes 0 and 3) runs these terms:
// - The over-exposed frames on the way down lie in the cloudy band (neutral
//   patches at log Y 2380..2944) when Bv >= 2561: the cloudy term brightens
//   by 213 (153 on its plateau x 358 for all 256 patches) for a few frames,
//   and at the converged frame its (25, 25) filter still holds about 19, of
//   which the macro-patch bright part (central macro log Y over 2687) takes
//   back about 7: 13 below, with the rendering's 3.
// - Below Bv 2561 only the bright part reacts (frames over-exposed by more
//   than 2687 - 2271 = 416 at EV 1664 or more): up to 5 above.
// - Above Bv 3149 a neutral frame at the target is a bright white: its term
//   brightens by up to f(3584) = 38 + 13 x 180 / 256 = 47.
// - Histogram stretching (on with the EV-compensation-table flag) brightens
//   a frame whose 98 % pixel level is low: a := 1736 - L[bin of the level].
//   Every pixel of the fake frame sits at its cell's level, so a grey frame
//   near the target has its level at the grey (bins 14..17, a 761..690,
//   b -5..-46), and the over-exposed frames on the way down from 3 EV over
//   (bins 20..110, a 640..204) sit on the term's plateau, b = -76. On a
//   neutral frame every other factor is 256 (the colour-chart and highlight
//   parts only take back), so the (12, 12) filter holds between 0 and -76
//   at the converged frame, and the hold keeps it: up to 76 below.
struct Window {
  int lo, hi;
};
Window Expected(int32_t mode, int32_t from, int32_t to) {
  Window w{-kTolerance, kTolerance};
  if (mode != 0 && mode != 3) return w;
  if (to - from > 2687 - 2271 && to >= 1664) {
    if (to >= 2561) {
      w.lo -= 13;
    } else {
      w.hi += 5;
    }
  }
  if (to >= 3149) w.lo -= 47;
  w.lo -= 76;
  return w;
}
void ExpectIn(int32_t ev, int32_t target, Window w) {
  EXPECT_GE(ev - target, w.lo);
  EXPECT_LE(ev - target, w.hi);
}
constexpr int16_t kInitialEv = 2304;  // the built-in initial proper EV

class AeLoopApi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lib.Loaded()) << dlerror();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
  }
  void TearDown() override { AE_FN(QvAeResource_Destory)(); }

  // A fresh library (the metering's filters start from 0 in each case) and
  // states with the metering mode and the manual region the manual metering
  // reads.
  void Start(int32_t mode) {
    AE_FN(QvAeResource_Destory)();
    ASSERT_EQ(AE_FN(QvAeResource_Init)(work.Address(), aehost::kWorkSize), 0);
    ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
    AE_FN(QvAE_MeteringMode_set)(mode, 0);
    SAeEntry* e = AE_FN(QvAeResource_GetAeEntry)();
    e->regionCount = 1;
    e->regionRangeX = 639;
    e->regionRangeY = 479;
    e->regions[0] = {220, 160, 419, 319, 1, {}};
  }
  // Runs frames until the live view reports converged and stays so for the
  // rest of n frames; returns the first frame of that run (-1: none).
  int Converge(aehost::AeLoop& loop, AeScene& s, int n, int32_t* ev) {
    int first = -1;
    for (int f = 0; f < n; ++f) {
      const SExposureFactors& x = loop.Frame(s);
      *ev = x.ev;
      if (x.converged == 1) {
        if (first < 0) first = f;
      } else {
        first = -1;
      }
    }
    return first;
  }
  // The EV at which mid-grey (2271) lands on the metering's target.
  int32_t OnTarget(int32_t sceneEv) { return sceneEv + 2271 - AE_FN(QvAe_Get_DebugInfo)()->targetLogY; }

  aehost::Library lib;
  aehost::GuardedBuffer work{aehost::kWorkSize};
};

}  // namespace

TEST_F(AeLoopApi, EveryModeConvergesFromThreeEvUnderAndOverHoldsAndFollowsAStep) {
  for (AeScene::Kind kind : {AeScene::kUniform, AeScene::kCentreBright}) {
    for (int32_t mode = 0; mode <= 5; ++mode) {
      for (int32_t start : {-768, 768}) {
        SCOPED_TRACE(testing::Message() << "scene " << kind << " mode " << mode << " start " << start);
        Start(mode);
        AeScene s(kind, kInitialEv + start, 2271, aehost::kDelay);
        s.Hold(kInitialEv);
        aehost::AeLoop loop(lib);
        int32_t ev = 0;
        const int first = Converge(loop, s, kFirBound + 10, &ev);
        ASSERT_GE(first, 0);
        EXPECT_LE(first, kFirBound);
        const int32_t settled = ev;
        if (kind == AeScene::kUniform) {
          ExpectIn(settled, OnTarget(kInitialEv + start), Expected(mode, kInitialEv, kInitialEv + start));
        }
        // Holds steady.
        for (int f = 0; f < 20; ++f) {
          const SExposureFactors& x = loop.Frame(s);
          EXPECT_EQ(x.ev, settled);
          EXPECT_EQ(x.converged, 1);
        }
        // A scene 2 EV brighter is followed.
        s.Step(512);
        const int again = Converge(loop, s, kFirBound + 10, &ev);
        ASSERT_GE(again, 0);
        EXPECT_LE(again, kFirBound);
        // A uniform scene moves the EV by the step; on the centre-bright one
        // the averages weigh the bright subject by the scene's Bv, which the
        // step moves as well, so the EV follows within a quarter EV.
        if (kind == AeScene::kUniform) {
          ExpectIn(ev, settled + 512, Expected(mode, kInitialEv + start, kInitialEv + start + 512));
        } else {
          // The centre metering's stretching term holds 0..-76 at either
          // end (see Expected), so the step can settle up to 76 lower.
          const bool centre = mode == 0 || mode == 3;
          EXPECT_GE(ev - (settled + 512), centre ? -64 - 76 : -64);
          EXPECT_LE(ev - (settled + 512), 64);
        }
      }
    }
  }
}

TEST_F(AeLoopApi, FastAeStepsOntoTheSceneThenConvergesWhenStartUpEnds) {
  for (int32_t start : {-768, 768}) {
    SCOPED_TRACE(start);
    Start(0);
    AE_FN(QvAE_ExpDiagram_set)(static_cast<EExpDiagram>(4), 0, 0);
    AeScene s(AeScene::kUniform, kInitialEv + start, 2271, aehost::kDelay);
    s.Hold(kInitialEv);
    aehost::AeLoop loop(lib);
    int onScene = -1, converged = -1;
    for (int f = 0; f < kFastConvergedBound + 10; ++f) {
      const SExposureFactors& x = loop.Frame(s);
      if (std::abs(x.ev - (kInitialEv + start)) <= kTolerance) {
        if (onScene < 0) onScene = f;
      } else {
        onScene = -1;
      }
      if (x.converged == 1 && converged < 0) converged = f;
    }
    ASSERT_GE(onScene, 0);
    EXPECT_LE(onScene, kFastEvBound);
    ASSERT_GE(converged, 0);
    EXPECT_LE(converged, kFastConvergedBound);
  }
}

TEST_F(AeLoopApi, EachSensorMetersItsOwnEntryAfterASwitch) {
  // The metering is rebound to the selected sensor's entry and state.
  ASSERT_EQ(AE_FN(QvAeState_Init)(), 0);
  const int32_t scenes[] = {kInitialEv - 512, kInitialEv + 768, kInitialEv + 256};
  for (uint32_t id = 0; id <= 2; ++id) {
    SCOPED_TRACE(id);
    AE_FN(QvAeCamera_Select)(id);
    AeScene s(AeScene::kUniform, scenes[id], 2271, aehost::kDelay);
    s.Hold(kInitialEv);
    aehost::AeLoop loop(lib);
    int32_t ev = 0;
    const int first = Converge(loop, s, kFirBound + 10, &ev);
    ASSERT_GE(first, 0);
    EXPECT_LE(first, kFirBound);
    ExpectIn(ev, OnTarget(scenes[id]), Expected(0, kInitialEv, scenes[id]));  // centre metering by default
  }
}

