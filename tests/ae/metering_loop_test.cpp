// Closed loop on the fake host's scene: the metering's delta EV drives the
// exposure (EV += delta once the sensor shows the last change).
#include <cstdlib>
#include <new>

#include "metering_fixture.h"

// Heap allocations of the process, counted to show the frames allocate none.
static long g_allocations = 0;
void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

using fakehost::AeScene;

namespace {

constexpr int kDelay = 2;
constexpr int kTolerance = 8;  // 1/32 EV

struct Loop {
  int32_t ev;
  int lastApplied = -kDelay;
  int converged = -1;  // first frame from which |delta| stays within the tolerance
};

// Runs n frames; returns the loop state.
void RunFrames(AeScene& s, Loop& l, int frames, int first = 0) {
  for (int f = first; f < first + frames; ++f) {
    MeteringTest::Frame(s, l.ev);
    const int16_t d = MeteringTest::M().GetDeltaEv(static_cast<int16_t>(l.ev));
    if (std::abs(d) <= kTolerance) {
      if (l.converged < 0) l.converged = f;
    } else {
      l.converged = -1;
    }
    if (f - l.lastApplied >= kDelay) {
      l.ev += d;
      s.Apply(l.ev);
      l.lastApplied = f;
    }
  }
}

}  // namespace

class MeteringLoop : public MeteringTest {};

TEST_F(MeteringLoop, EveryModeConvergesFromThreeEvUnderAndOverThenFollowsASceneStep) {
  struct Scene {
    const char* name;
    AeScene::Kind kind;
    int32_t sceneEv;
  } scenes[] = {{"uniform", AeScene::kUniform, 2560},
                {"centre-bright", AeScene::kCentreBright, 2560},
                {"backlit", AeScene::kBacklit, 2560},
                {"dark", AeScene::kDark, 1024}};
  const int32_t modes[] = {0, 1, 2, 4, 5};
  Entry().regionCount = 1;
  Entry().regionRangeX = 639;
  Entry().regionRangeY = 479;
  Entry().regions[0] = {220, 160, 419, 319, 1, {}};
  for (const Scene& sc : scenes) {
    for (int32_t mode : modes) {
      for (int32_t start : {-768, 768}) {
        SCOPED_TRACE(testing::Message() << sc.name << " mode " << mode << " start " << start);
        Metering().meteringMode = mode;
        A().m_temporal = {};  // each case starts from settled filters
        AeScene s(sc.kind, sc.sceneEv, 2271, kDelay);
        Loop l{sc.sceneEv + start};
        s.Hold(l.ev);
        // The backlit scene's bright surround puts its 98 % pixel level in
        // bins 22..27 (a = 1736 - L[bin] in 204..640), the plateau where the
        // centre metering's histogram stretching brightens by 76. Its (12, 12)
        // filter lags by a factor 1 - 12 / 256 a frame, so it comes within
        // the tolerance of 76 after ln(76 / 8) / 0.048 = 47 frames, and the
        // loop follows it until then.
        const bool stretched = sc.kind == AeScene::kBacklit && mode == 0;
        const int bound = stretched ? 16 + 47 : 16;
        const int run = bound + 24;
        RunFrames(s, l, run);
        ASSERT_GE(l.converged, 0);
        EXPECT_LE(l.converged, bound);
        const int32_t settled = l.ev;
        if (sc.kind == AeScene::kUniform) {
          // Mid-grey lands on the target.
          EXPECT_NEAR(settled, sc.sceneEv + 2271 - M().m_targetLuminance, 2 * kTolerance);
        }
        RunFrames(s, l, 20, run);
        EXPECT_GE(l.converged, 0);
        EXPECT_NEAR(l.ev, settled, kTolerance);  // holds steady
        // A scene 2 EV brighter is followed.
        s.Step(512);
        l.converged = -1;
        if (sc.kind == AeScene::kBacklit && mode == 0) {
          // Stepped into daylight (Bv 3072), the backlit scene's bright
          // neutral surround (224 of the 256 patches) is a cloudy sky over a
          // dark ground to the centre metering. The surround sits on the
          // rising edge of the term's log Y band, where each unit of log Y
          // raises the term by about one unit (153 / 205 x 358 / 256): the
          // term lifts the exposure, which lifts the term, so the loop has
          // next to no restoring force and creeps until the surround reaches
          // the band's plateau (153 x 358 / 256 = 213 at most). With
          // the bright-white term (at most 51 above Bv 3149) the EV settles
          // up to 264 below the step, after some 200 frames of slow drift;
          // the delta falls within the tolerance long before (the filter of
          // the cloudy term, gains (25, 25), follows its rise within 40).
          RunFrames(s, l, 250, run + 20);
          ASSERT_GE(l.converged, 0);
          EXPECT_LE(l.converged, run + 20 + 40);
          const int32_t drifted = l.ev;
          RunFrames(s, l, 50, run + 270);
          EXPECT_GE(l.converged, 0);
          EXPECT_NEAR(l.ev, drifted, kTolerance);  // settled
          EXPECT_LT(l.ev, settled + 512 - 3 * kTolerance);
          EXPECT_GE(l.ev, settled + 512 - 213 - 51);
        } else {
          RunFrames(s, l, 40, run + 20);
          ASSERT_GE(l.converged, 0);
          EXPECT_LE(l.converged, run + 20 + 16);
          EXPECT_NEAR(l.ev, settled + 512, 3 * kTolerance);
        }
      }
    }
  }
}

TEST_F(MeteringLoop, FramesAllocateNothing) {
  AeScene s(AeScene::kBacklit, 2560, 2271, kDelay);
  Loop l{2560 + 768};
  s.Hold(l.ev);
  V().sensorNumber = 1;  // tele at high zoom: the bright-object blend runs too
  Exposure().zoom = 3000;
  for (int32_t mode : {0, 1, 2, 4, 5}) {
    Metering().meteringMode = mode;
    const long before = g_allocations;
    RunFrames(s, l, 10);
    EXPECT_EQ(g_allocations, before) << mode;
  }
}

