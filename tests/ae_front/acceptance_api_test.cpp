// The front AE library end to end through its exported entries, every
// metering term live: the real-time-HDR short and long deltas of a frame,
// and the closed loop on the fake host over the scenes, metering modes,
// photo and video, with real-time HDR off and on. The metering dispatch
// must be built for these: while it is not, they skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_loop_host.h"
#include "front_session.h"
#include "rt_hdr_host.h"

namespace {

using fakehost::AeScene;
using namespace frontae;

#define FN(name) FRONT_FN(lib, name)

constexpr uint32_t kVersionTag = 0xBDAC0706u;

// True when a frame runs the metering: the dispatch tags the debug block.
bool MeteringRuns(const Library& lib, SAeDebugInfo* debug) {
  debug->versionTag = 0;
  FN(QvAeState_Main)();
  return debug->versionTag == kVersionTag;
}
#define ASSERT_METERING_RUNS() \
  ASSERT_TRUE(MeteringRuns(this->lib, this->debug)) << "the frame did not run the metering"

class FrontRtHdrFrame : public FrontSession<> {
 protected:
  void SetUp() override {
    FrontSession::SetUp();
    grid.assign(64 * 48, 1024);
    entry->lumaGrid = grid.data();
    for (std::vector<uint32_t>* h : {&shortHist, &longHist}) h->assign(128, 0);
    shortHist[64] = 3072;
    longHist[100] = 3072;
    SetHistograms();
    property->metering.rtHdrMode = 1;
  }
  void SetHistograms() {
    entry->rtHdrShortLumaHist = shortHist.data();
    entry->rtHdrShortRedHist = shortHist.data();
    entry->rtHdrShortGreenHist = shortHist.data();
    entry->rtHdrShortBlueHist = shortHist.data();
    entry->rtHdrLongLumaHist = longHist.data();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) FN(QvAeState_Main)();
  }

  std::vector<uint16_t> grid;
  std::vector<uint32_t> shortHist, longHist;
};

// A grid of 1 is all dark: debug 622 = 100.
TEST_F(FrontRtHdrFrame, DarkGridGivesTheFullDarkShare) {
  ASSERT_METERING_RUNS();
  grid.assign(64 * 48, 1);
  Frames(3);
  EXPECT_EQ(debug->rtHdrDarkShare, 100);
}

// With the five histograms the short delta marks debug 188 = 124; with any
// one missing it stays 0 and so does the short delta (debug 180).
TEST_F(FrontRtHdrFrame, ShortDeltaNeedsAllFiveHistograms) {
  ASSERT_METERING_RUNS();
  Frames(3);
  EXPECT_EQ(debug->rtHdrShortHistMark, 124);
  using Clear = void (*)(SAeEntry&);
  const Clear clears[] = {
      [](SAeEntry& e) { e.rtHdrShortLumaHist = nullptr; }, [](SAeEntry& e) { e.rtHdrLongLumaHist = nullptr; },
      [](SAeEntry& e) { e.rtHdrShortRedHist = nullptr; },  [](SAeEntry& e) { e.rtHdrShortGreenHist = nullptr; },
      [](SAeEntry& e) { e.rtHdrShortBlueHist = nullptr; }};
  for (size_t k = 0; k < std::size(clears); ++k) {
    SCOPED_TRACE(k);
    FN(QvAeResource_Destory)();
    ASSERT_EQ(FN(QvAeResource_Init)(work.Address(), kBlockSize), 0);
    ASSERT_EQ(FN(QvAeState_Init)(), 0);
    entry = FN(QvAeResource_GetAeEntry)();
    debug = FN(QvAe_Get_DebugInfo)();
    property = FN(QvAeResource_GetAeProperty)();
    property->metering.rtHdrMode = 1;
    entry->lumaGrid = grid.data();
    SetHistograms();
    clears[k](*entry);
    Frames(3);
    EXPECT_EQ(debug->rtHdrShortHistMark, 0);
    EXPECT_EQ(debug->rtHdrShortDeltaEv, 0);
  }
}

// Faces and touch points at and past every edge, frames of zero and one
// pixel: the stop-state and real-time-HDR members read only grid cells (the
// sanitizer build checks the reads; the work buffer is guarded).
TEST_F(FrontRtHdrFrame, SubjectsPastEveryEdgeReadOnlyTheGrid) {
  ASSERT_METERING_RUNS();
  property->metering.switches[6] = 1;  // touch AE
  property->metering.faceDetectionMode = 1;
  const SSubjectInfo boxes[] = {
      {0, 0, 1920, 1440, 1920, 1440, 1},       {1900, 1400, 4000, 4000, 1920, 1440, 1},
      {0, 0, 65535, 65535, 1, 1, 1},           {65535, 65535, 65535, 65535, 1, 1, 1},
      {1920, 1440, 1920, 1440, 1920, 1440, 1}, {0, 0, 10, 10, 0, 0, 1},
      {0, 0, 10, 10, 0, 1440, 1},              {5, 5, 1, 1, 1920, 1440, 1},
  };
  for (const SSubjectInfo& b : boxes) {
    entry->face1 = entry->face2 = entry->touch = b;
    Frames(2);
    FN(QvAE_stop)();
    FN(QvAeState_Main)();
    FN(QvAE_start)();
  }
  SUCCEED();
}

// The closed loop with every term live.
constexpr int32_t kSceneEv = 2304;
// The dark scene renders 6 EV under its scene EV: placed so it needs 2 EV
// more exposure than the others, inside the EV program.
int32_t SceneEv(AeScene::Kind k) { return k == AeScene::kDark ? kSceneEv + 1536 - 512 : kSceneEv; }
constexpr int kRing = 3;
constexpr int kSensorDelay = kRing;
constexpr int kSteadyFrames = 20;
// Bounds of the live-view loop without real-time HDR: the filter taps of the
// convergence speed (4 in photo, the 18-tap tail in video) plus the EV ring
// before the statistics show the new EV, plus one more ring of frames that
// clip at the 12-bit top.
constexpr int kPhotoBound = 4 + kRing + kRing;
constexpr int kVideoBound = 18 + kRing + kRing;
// The dark scene from 3 EV over starts 2387 above its proper EV. Its first
// ring is black (level below 1, log 0), so each frame's target is limited to
// the delayed EV minus 1152; that ring's filter moves the EV by at most
// 1152 x 6/7 = 988, which leaves the second ring's delayed EVs still more
// than 1152 above the proper EV, limited again. The target reaches the proper
// EV only with the third ring: one ring more than an unclipped start. Video
// has no such limit.
constexpr int kDarkPhotoBound = kPhotoBound + kRing;
// With real-time HDR the main EV is the short step's target: the short step
// filters in set B with the same taps, its input is set B's delayed EV, and
// set A follows set B's result, one more ring behind: the live bound + kRing.
constexpr int kPhotoTolerance = 3;
// The photo hold keeps any EV whose frame meters within the +-25 window.
// The loop's first convergence after a reset comes from the start-up path,
// which holds nothing and resets no ring, so the next frame holds the delayed
// EV of three frames before. In the centre-weighted modes the proper EV moves
// while those frames are in flight: the high-EV white term (25 at these Bvs
// on a grey frame near its target) comes in only once the level is within
// about -66..143 of the target. So that first held EV lies anywhere in the
// window, and the EV after the step (a normal-path convergence, which resets
// the ring to the filter's result) within 3 of its proper EV: 25 + 3.
constexpr int kHoldWindow = 25;
constexpr int kCentrePhotoTolerance = kHoldWindow + kPhotoTolerance;
constexpr int kVideoTolerance = 2 * (76 / 5) + kPhotoTolerance;
// The short step holds its EV anywhere inside its window (30 in photo, 76 in
// video) around the short proper EV, which sits 21 above the proper EV.
constexpr int kRtHdrPhotoTolerance = 30 + 21;
constexpr int kRtHdrVideoTolerance = 76 + 21;

struct LoopCase {
  AeScene::Kind kind;
  EMeteringMode mode;
  bool video;
  bool rtHdr;
};

class FrontLoopLive : public FrontSession<::testing::TestWithParam<LoopCase>> {
 protected:
  void SetUp() override {
    FrontSession::SetUp();
    const LoopCase& c = GetParam();
    FN(QvAE_MeteringMode_set)(c.mode, c.video ? 1 : 0);
    property->metering.switches[10] = 0;  // fixed target level
    property->metering.faceDetectionMode = 1;
    property->metering.rtHdrMode = c.rtHdr ? 1 : 0;
  }
  const SExposureFactors& Frame(AeScene& scene) {
    if (GetParam().rtHdr) rtHdr.Render(scene, entry);
    const SExposureFactors& f = loop.Frame(scene);
    if (GetParam().rtHdr) {
      rtHdr.Apply(f.rtHdrShort.ev, f.rtHdrLong.ev);
      longAboveShort = longAboveShort || debug->liveLongTargetEv > debug->liveShortTargetEv;
    }
    return f;
  }
  // Frames until the loop has converged, at most limit; -1 when it never
  // does. Without real-time HDR the live view reports it; with it the short
  // step's converged word follows the short exposure's histogram, not the
  // main EV, so the main EV counts: converged at the first frame from which
  // it stays put for a ring of frames.
  int Converge(AeScene& scene, int limit) {
    if (!GetParam().rtHdr) {
      for (int i = 0; i < limit; ++i) {
        if (Frame(scene).converged == 1) return i;
      }
      return -1;
    }
    int32_t last = Frame(scene).ev;
    int since = 0, still = 0;
    for (int i = 1; i < limit; ++i) {
      const int32_t ev = Frame(scene).ev;
      if (ev != last) {
        since = i;
        still = 0;
        last = ev;
      } else if (++still == kRing) {
        return since;
      }
    }
    return -1;
  }
  // The EV the loop holds over `frames` frames after it settles, or -1 when
  // it moves. In photo without real-time HDR the converged flag must hold
  // too; in video the face-unlock IR hold clears it between converged
  // frames, so only the EV counts there.
  int32_t Steady(AeScene& scene, int frames) {
    const LoopCase& c = GetParam();
    const bool flag = !c.video && !c.rtHdr;
    for (int i = 0; i < (c.video ? 18 + kRing : kRing); ++i) Frame(scene);
    const int32_t ev = Frame(scene).ev;
    for (int i = 1; i < frames; ++i) {
      const SExposureFactors& f = Frame(scene);
      if (f.ev != ev || (flag && f.converged != 1)) return -1;
    }
    return ev;
  }

  AeLoop loop{lib};
  RtHdrFrames rtHdr{kSensorDelay};
  bool longAboveShort = false;
};

TEST_P(FrontLoopLive, ConvergesHoldsAndFollowsASceneStep) {
  ASSERT_METERING_RUNS();
  const LoopCase& c = GetParam();
  const int liveBound = c.video ? kVideoBound : (c.kind == AeScene::kDark ? kDarkPhotoBound : kPhotoBound);
  const int bound = c.rtHdr ? liveBound + kRing : liveBound;
  // Open: no bound is derived yet for video over the scenes that clip at the
  // top (their frames stay clipped as long as the slow video filter keeps the
  // EV in the clipping range, more than the one ring counted above), for
  // real-time-HDR video, and for the centre-bright scene under real-time HDR.
  // These runs must still converge, hold and follow the step.
  const bool clipsInVideo = c.video && (c.kind == AeScene::kCentreBright || c.kind == AeScene::kBacklit);
  const bool boundDerived = !clipsInVideo && !(c.rtHdr && (c.video || c.kind == AeScene::kCentreBright));
  // From 3 EV under the scene a step 2 EV up; from 3 EV over, 2 EV down.
  for (int32_t sign : {-1, 1}) {
    const int32_t from = SceneEv(c.kind) + sign * 768;
    SCOPED_TRACE(from);
    AeScene scene(c.kind, SceneEv(c.kind), 2271, kSensorDelay);
    scene.Hold(from);
    rtHdr.Hold(from);
    FN(QvAeFrameBuffer_Reset)(static_cast<int16_t>(from), static_cast<int16_t>(from), 0, 1);
    const int n = Converge(scene, 200);
    EXPECT_GE(n, 0);
    if (boundDerived) {
      EXPECT_LE(n, bound);
    }
    const int32_t held = Steady(scene, kSteadyFrames);
    EXPECT_NE(held, -1);
    const int32_t step = -sign * 512;
    scene.Step(step);
    const int m = Converge(scene, 200);
    EXPECT_GE(m, 0);
    if (boundDerived) {
      EXPECT_LE(m, bound);
    }
    const int32_t after = Steady(scene, kSteadyFrames);
    EXPECT_NE(after, -1);
    const bool centre = c.mode == kMeteringCentre || c.mode == kMeteringCentre2;
    const int tolerance = c.rtHdr ? (c.video ? kRtHdrVideoTolerance : kRtHdrPhotoTolerance)
                                  : (c.video ? kVideoTolerance : centre ? kCentrePhotoTolerance : kPhotoTolerance);
    EXPECT_NEAR(after - held, step, tolerance);
  }
  EXPECT_FALSE(longAboveShort) << "the long target EV rose above the short one";
}

std::vector<LoopCase> LoopCases() {
  std::vector<LoopCase> cases;
  for (AeScene::Kind k : {AeScene::kUniform, AeScene::kCentreBright, AeScene::kBacklit, AeScene::kDark}) {
    for (EMeteringMode m : {kMeteringCentre, kMeteringSpot, kMeteringAverage, kMeteringCentre2, kMeteringVideo}) {
      for (bool video : {false, true}) {
        for (bool rtHdr : {false, true}) cases.push_back(LoopCase{k, m, video, rtHdr});
      }
    }
  }
  return cases;
}

std::string KindName(AeScene::Kind k) {
  switch (k) {
    case AeScene::kUniform: return "Uniform";
    case AeScene::kCentreBright: return "CentreBright";
    case AeScene::kBacklit: return "Backlit";
    case AeScene::kDark: return "Dark";
    default: return "Other";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, FrontLoopLive, ::testing::ValuesIn(LoopCases()), [](const auto& info) {
  const LoopCase& c = info.param;
  return KindName(c.kind) + "Mode" + std::to_string(c.mode) + (c.video ? "Video" : "Photo") +
         (c.rtHdr ? "RtHdr" : "");
});

}  // namespace
