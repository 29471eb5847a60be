// The front AE library end to end through its exported entries, every
// metering term live: the real-time-HDR short and long deltas of a frame,
// and the closed loop on the fake host over the scenes, metering modes,
// photo and video, with real-time HDR off and on. The metering dispatch
// must be built for these: while it is not, they skip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
constexpr int32_t kGrey = 2271;  // mid-grey's log2 level at the scene EV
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
constexpr int kPhotoTaps = 4;
constexpr int kVideoTaps = 18;
constexpr int kPhotoBound = kPhotoTaps + kRing + kRing;
constexpr int kVideoBound = kVideoTaps + kRing + kRing;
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
//
// Two phases last longer than the one clip ring counted above, and the bound
// counts their frames from the filter's taps instead:
// - A start under a scene that clips at the top (centre-bright, backlit),
//   where the 18-tap video filter or a real-time-HDR run keeps the EV in the
//   clip for more than a ring. While a metered cell passes 4095 the metered
//   proper EV M(E) = E + d(E) cannot fall as E rises (a clipped cell's log
//   falls by less than E rises) and the delta d cannot grow. So M is at least
//   the first frame's M, and E + d is at least E + (P - Ec): at the clip edge
//   Ec, the EV at which the brightest metered cell reaches the top, nothing
//   clips and the delta is exact, P - Ec, P the proper EV (taken as the held
//   EV less the hold's window). A filter fed the larger of the two through
//   the EV ring leaves the clip no sooner than the loop.
// - A real-time-HDR video start over the proper EV. The short proper EV is
//   min(max(Es + a, P + 21), P + 256 + w(Es)), Es the delayed short EV, w the
//   darkness offset (-153..0). The short delta a is the gain (76/256 to
//   128/256) times u, the short frame's 98 % log level (the bin scale starts 5 EV
//   under the top: log less 1280) less the short target level (at least
//   1610), plus a correction of -51..0; a black frame gives u = -1610. So
//   while Es + a > P + 21 the target sits up to 235 above its final value,
//   P + 21: a filter fed the upper bound of it, with the brightest cell for
//   the 98 % level, leaves that phase no sooner than the loop.
// From the end of either phase the taps and one ring bring the EV home, as in
// the bounds above: the bound replaces their one clip ring by the phase.
constexpr int32_t kTopLog = 3072;  // log2 of the 12-bit top, 1/256 EV
constexpr int32_t kHistogramFloor = 1280;  // log2 of one 32-level bin
constexpr int32_t kShortTargetMin = 1610;
constexpr int32_t kShortOffset = 21;
constexpr int32_t kShortCap = 256;
constexpr int kPhotoTap[kPhotoTaps] = {1, 1, 2, 3};  // oldest first
constexpr int kVideoTap[kVideoTaps] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 3, 4, 4, 4, 5, 5, 5};
// Frames from `start` until done(delayed EV), the filter of `taps` fed
// target(delayed EV) through the EV ring; -1 when it never ends.
template <size_t N, class Target, class Done>
int PhaseFrames(const int (&taps)[N], int32_t start, Target target, Done done) {
  int32_t x[N], ring[kRing];
  int64_t sum = 0;
  for (int t : taps) sum += t;
  for (int32_t& v : x) v = start;
  for (int32_t& v : ring) v = start;
  for (int frame = 0; frame < 200; ++frame) {
    const int32_t e = ring[0];
    if (done(e)) return frame;
    int64_t acc = 0;
    for (size_t i = 0; i < N; ++i) acc += int64_t{taps[i]} * (x[i] = i + 1 < N ? x[i + 1] : target(e));
    for (int i = 0; i + 1 < kRing; ++i) ring[i] = ring[i + 1];
    ring[kRing - 1] = static_cast<int32_t>(acc / sum);
  }
  return -1;
}
// The first frame by which the filter of `taps`, started full of one EV d
// away from the metered proper EV, must have converged: the frame's error
// |M - n| within `fine` and the delayed EV within `coarse` of M, when every
// frame's M lies within `spread` of the first one's (the filter's result
// also truncates by up to 1). The weight still on the start after t + 1
// pushes is the sum of the oldest taps the pushes have not reached.
template <size_t N>
int SettleFrames(const int (&taps)[N], int32_t d, int32_t spread, int32_t fine, int32_t coarse) {
  int64_t sum = 0;
  for (int t : taps) sum += t;
  const auto rest = [&](int t) {
    int64_t r = 0;
    for (int i = 0; i + t + 1 < static_cast<int>(N); ++i) r += taps[i];
    return t < 0 ? sum : r;
  };
  for (int t = 0; t < static_cast<int>(N) + kRing; ++t) {
    const int64_t slack = (2 * spread + 1) * sum;
    if (slack + d * rest(t) <= fine * sum && slack + d * rest(t - kRing) <= coarse * sum) return t;
  }
  return -1;
}
// The brightest cell of a scene, 1/256 EV from mid-grey.
int32_t BrightestOffset(AeScene::Kind k) {
  switch (k) {
    case AeScene::kCentreBright:
    case AeScene::kBacklit: return 512;
    case AeScene::kDark: return -1536;
    default: return 0;
  }
}
// The gain of the short delta by the level error u (1/256): u times the gain
// never falls as u rises, so the error's upper bound bounds the delta.
int32_t ShortGain(int32_t u) {
  constexpr int32_t kX[] = {-307, -153, -64, -25, 25, 64, 153}, kY[] = {76, 102, 128, 102, 102, 128, 102};
  if (u <= kX[0]) return kY[0];
  for (int i = 0; i + 1 < 7; ++i) {
    if (u <= kX[i + 1]) return kY[i] + (u - kX[i]) * (kY[i + 1] - kY[i]) / (kX[i + 1] - kX[i]);
  }
  return kY[6];
}
// The darkness offset w of the short step.
int32_t ShortDarkness(int32_t es) {
  constexpr int32_t kX[] = {739, 1164, 1379, 1930, 2442}, kY[] = {153, 128, 128, 102, 0};
  if (es < kX[0]) return -kY[0];
  for (int i = 0; i + 1 < 5; ++i) {
    if (es <= kX[i + 1]) return -(kY[i] + (es - kX[i]) * (kY[i + 1] - kY[i]) / (kX[i + 1] - kX[i]));
  }
  return 0;
}
// The metered proper EV of an exact metering moves by the cells' and the
// log table's rounding only: from 3 EV over, a cell 3 EV under mid-grey
// renders 58 levels, whose truncation moves its log by up to
// 256 x log2(59 / 58) = 6, and the table rounds by half a unit.
constexpr int32_t kExactSpread = 7;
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
      // The sensor shows the short exposure, as the main one, the frame
      // delay after the EV was returned: the short histogram is the grid's.
      if (rtHdrShortIsMain) {
        EXPECT_EQ(rtHdr.shortHist, GridHistogram(scene)) << "the short histogram and the grid of two frames";
      }
      rtHdrShortIsMain = rtHdrShortIsMain && f.rtHdrShort.ev == f.ev;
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
      properSpread = 0;
      for (int i = 0; i < limit; ++i) {
        const SExposureFactors& f = Frame(scene);
        if (i == 0) firstProper = f.ev + debug->liveEvError;
        // Before it converges the frame's filtered EV n is debug 462, and
        // its error M - n debug 560.
        const int32_t proper = debug->liveShortTargetEv + debug->liveEvError;
        if (i == 0) firstMetered = proper;
        properSpread = std::max(properSpread, std::abs(proper - firstMetered));
        if (f.converged == 1) return i;
      }
      return -1;
    }
    int32_t last = Frame(scene).ev;
    firstProper = debug->rtHdrShortProperBase;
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

  int Bound(int32_t start, int32_t first, int32_t held, int32_t s) const;
  bool SettlesExactly(int32_t start, int32_t held) const;

  // The 128-bin histogram of the grid the frame rendered, 1000 pixels a cell.
  static std::vector<uint32_t> GridHistogram(const AeScene& scene) {
    std::vector<uint32_t> h(128, 0);
    for (uint16_t v : scene.grid) h[v >> 5] += 1000;
    return h;
  }

  AeLoop loop{lib};
  RtHdrFrames rtHdr{kSensorDelay};
  bool rtHdrShortIsMain = true;  // every short EV so far was the main EV
  bool longAboveShort = false;
  int32_t firstProper = 0;  // the proper EV of the last Converge's first frame
  // Without real-time HDR: the metered proper EV of that first frame, and how
  // far the later frames' proper EVs strayed from it until the loop converged.
  int32_t firstMetered = 0, properSpread = 0;
};

// A video run without real-time HDR whose metering follows the EV exactly:
// a mode without a level-dependent term (spot, average, video) on a scene
// whose metered cells never clip at the top on the way from start to held
// and sit well above the black level (not the dark scene).
bool FrontLoopLive::SettlesExactly(int32_t start, int32_t held) const {
  const LoopCase& c = GetParam();
  const bool exactMode = c.mode == kMeteringSpot || c.mode == kMeteringAverage || c.mode == kMeteringVideo;
  if (!c.video || c.rtHdr || !exactMode || c.kind == AeScene::kDark) return false;
  const int32_t top = c.mode == kMeteringSpot && c.kind == AeScene::kBacklit ? -256 : BrightestOffset(c.kind);
  return std::min(start, held) >= SceneEv(c.kind) + kGrey + top - kTopLog;
}

// The frame bound of a run from `start` with the scene at scene EV s; first
// is the first frame's proper EV and held the EV the run holds.
int FrontLoopLive::Bound(int32_t start, int32_t first, int32_t held, int32_t s) const {
  const LoopCase& c = GetParam();
  const bool dark = c.kind == AeScene::kDark;
  int phase = kRing;  // the one clip ring of the bounds above
  if (!c.video && !c.rtHdr) {
    // The photo bounds above.
  } else if (start < held) {
    // Spot metering reads only the centre, which in the backlit scene is the
    // subject 1 EV under mid-grey; the real-time-HDR metering reads every cell.
    const bool spot = c.mode == kMeteringSpot && !c.rtHdr;
    const int32_t top = spot && c.kind == AeScene::kBacklit ? -256 : BrightestOffset(c.kind);
    const int32_t ec = s + kGrey + top - kTopLog;
    const int32_t window = c.rtHdr ? (c.video ? 76 : 30) : 76 / 5;
    const auto target = [&](int32_t e) { return std::max(first, e + held - window - ec); };
    const auto done = [ec](int32_t e) { return e >= ec; };
    phase = c.video ? PhaseFrames(kVideoTap, start, target, done) : PhaseFrames(kPhotoTap, start, target, done);
  } else if (c.rtHdr && c.video) {
    const int32_t p = held - kShortOffset;
    const int32_t q = s + kGrey + BrightestOffset(c.kind) - kHistogramFloor - kShortTargetMin;
    const auto measured = [q](int32_t e) {
      const int32_t u = std::max(q - e, -kShortTargetMin);
      return e + u * ShortGain(u) / 256;
    };
    const auto target = [&](int32_t e) {
      return std::max(p + kShortOffset, std::min(measured(e), p + kShortCap + ShortDarkness(e)));
    };
    const auto done = [&](int32_t e) { return measured(e) <= p + kShortOffset; };
    phase = PhaseFrames(kVideoTap, start, target, done);
  }
  EXPECT_GE(phase, 0) << "the phase model does not end";
  const int live = (c.video ? kVideoBound : dark ? kDarkPhotoBound : kPhotoBound) + std::max(0, phase - kRing);
  return c.rtHdr ? live + kRing : live;
}

TEST_P(FrontLoopLive, ConvergesHoldsAndFollowsASceneStep) {
  ASSERT_METERING_RUNS();
  const LoopCase& c = GetParam();
  // From 3 EV under the scene a step 2 EV up; from 3 EV over, 2 EV down.
  // Both starts of the dark scene lie over its proper EV, 2 EV under the
  // others' scene EV: it also starts 3 EV under that.
  std::vector<int32_t> starts = {SceneEv(c.kind) - 768, SceneEv(c.kind) + 768};
  if (c.kind == AeScene::kDark) starts.push_back(kSceneEv - 512 - 768);
  for (int32_t from : starts) {
    const int32_t sign = from < SceneEv(c.kind) ? -1 : 1;
    SCOPED_TRACE(from);
    AeScene scene(c.kind, SceneEv(c.kind), kGrey, kSensorDelay);
    scene.Hold(from);
    rtHdr.Hold(from);
    FN(QvAeFrameBuffer_Reset)(static_cast<int16_t>(from), static_cast<int16_t>(from), 0, 1);
    const int n = Converge(scene, 200);
    const int32_t firstN = firstProper;
    EXPECT_GE(n, 0);
    const int32_t held = Steady(scene, kSteadyFrames);
    EXPECT_NE(held, -1);
    EXPECT_LE(n, Bound(from, firstN, held, SceneEv(c.kind)));
    if (SettlesExactly(from, held)) {
      // Where the metering is exact the video loop converges when its
      // filter has settled to within the fine window: the bound counts
      // those frames, not the whole tail and a clip ring.
      EXPECT_LE(properSpread, kExactSpread) << "the metering moved";
      const int32_t d = std::abs(firstMetered - from);
      const int settle = SettleFrames(kVideoTap, d, properSpread, 76 / 5, 76);
      EXPECT_GE(settle, 0);
      EXPECT_LE(n, settle);
    }
    const int32_t step = -sign * 512;
    scene.Step(step);
    const int m = Converge(scene, 200);
    const int32_t firstM = firstProper;
    EXPECT_GE(m, 0);
    const int32_t after = Steady(scene, kSteadyFrames);
    EXPECT_NE(after, -1);
    EXPECT_LE(m, Bound(held, firstM, after, SceneEv(c.kind) + step));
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
