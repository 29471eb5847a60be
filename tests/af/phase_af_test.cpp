// Phase AF end to end through the loaded library on the fake host's phase
// scene: the PD statistics point at the subject (tests/host/af_scene.h), so the
// phase search (method 3) drives the lens to it in a few frames; the hybrid
// search (method 2) pre-moves to the phase goal and finishes with a short
// contrast scan; a movie search follows a moving subject and freezes a goal
// that swings up and down; the strong-PD moves act while the gyro shakes; a
// continuous AF holding focus runs again when the phase data move and stay.
//
// The stage of a frame is the stage of the newest debug entry of the host's
// EXIF AF block (the engine writes it before it runs the stage's handler).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/af_host.h"
#include "host/af_scene.h"
#include "host/session_cuts.h"

using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::AfScene;
using fakehost::FvCurve;
using fakehost::FvCurveSpec;
using fakehost::PdSpec;
using ::testing::ElementsAre;

namespace {

struct FrameNote {
  int stage;     // stage whose handler ran (-1: no debug entry yet)
  int lens;      // 9-bit lens code after the frame
  int commands;  // lens commands of the frame
  uint16_t status;
  int goal;  // goal of the newest debug entry
};

// One camera of the host over a scene, driven through the loaded library.
class CameraRun {
 public:
  CameraRun(AfLibrary& lib, int cam, uint32_t chip, FvCurveSpec curve) : lib_(lib), host_(cam, chip), scene_(host_, curve) {}

  AfHost& host() { return host_; }
  AfScene& scene() { return scene_; }
  int cam() const { return host_.cam(); }

  // Phase data on (wide camera: PD validity 1), link and boot.
  void BootWithPhase(PdSpec pd = {}) {
    scene_.EnablePhase(pd);
    Boot();
  }
  void Boot() {
    ASSERT_EQ(lib_.AfTableLink(host_.func(), host_.ref(), cam()), 1);
    ASSERT_EQ(lib_.BootingInit(cam()), 1);
  }
  // The far code of the calibration (9-bit).
  int FarCode() const { return static_cast<int>(host_.cal.far_code) / (host_.chip() == 0 ? 2 : 1); }
  void SetLens(int code) { host_.v.lens_position = static_cast<uint16_t>(host_.chip() == 0 ? 2 * code : code); }
  // AF start in the host's AF mode; the notes restart.
  void Start(int lens) {
    SetLens(lens);
    notes_.clear();
    lib_.AlgorithmInit(cam());
  }
  const FrameNote& Frame() {
    host_.ClearCalls();
    scene_.Update();
    lib_.ExecuteMain(cam());
    _AfExifInfo x;
    std::memcpy(&x, host_.v.exif, sizeof x);
    FrameNote n{-1, scene_.LensCode(), static_cast<int>(host_.LensCommands().size()), host_.v.af_status, 0};
    if (x.debug_count > 0 && x.debug_count <= kExifDebugEntries) {
      const uint64_t p = x.debug[x.debug_count - 1].packed;
      n.stage = static_cast<int>((p >> 44) & 0xf);
      n.goal = static_cast<int>(p >> 48);
    }
    notes_.push_back(n);
    return notes_.back();
  }
  // Frames until the host status is `status`; false when the budget ran out.
  bool RunUntilStatus(uint16_t status, int budget = 60) {
    for (int i = 0; i < budget; ++i)
      if (Frame().status == status) return true;
    return false;
  }
  bool RunUntilStage(int stage, int budget = 60) {
    for (int i = 0; i < budget; ++i)
      if (Frame().stage == stage) return true;
    return false;
  }

  const std::vector<FrameNote>& notes() const { return notes_; }
  std::vector<int> Stages() const {
    std::vector<int> s;
    for (const FrameNote& n : notes_)
      if (s.empty() || s.back() != n.stage) s.push_back(n.stage);
    return s;
  }
  int FramesIn(int stage) const {
    return static_cast<int>(std::count_if(notes_.begin(), notes_.end(), [&](const FrameNote& n) { return n.stage == stage; }));
  }
  std::vector<uint16_t> Statuses() const {
    std::vector<uint16_t> s;
    for (const FrameNote& n : notes_)
      if (s.empty() || s.back() != n.status) s.push_back(n.status);
    return s;
  }

 private:
  AfLibrary& lib_;
  AfHost host_;
  AfScene scene_;
  std::vector<FrameNote> notes_;
};

class PhaseAf : public ::testing::TestWithParam<uint32_t> {
 protected:
  uint32_t chip() const { return GetParam(); }
  AfLibrary lib;
};

INSTANTIATE_TEST_SUITE_P(Platforms, PhaseAf, ::testing::Values(0u, 1u),
                         [](const auto& i) { return i.param == 0 ? "Wrn" : "Qc"; });

// A host may end a camera session at any frame. The next session's single
// contrast AF (no phase data) runs as after a clean start: the gain wait at
// the search start compares two frames of its own run, never a gain of the
// session before.
TEST_P(PhaseAf, SessionEndedAtAnyFrameLeavesTheNextContrastSearchAlone) {
  auto first_move = [&] {
    CameraRun r(lib, 0, chip(), {FvCurve::kV, 250, 1000000, 60});
    r.host().v.af_mode = 0;
    r.Boot();
    r.Start(r.FarCode());
    int first = -1;
    for (int f = 0; f < 40 && first < 0; ++f)
      if (r.Frame().commands > 0) first = f;
    lib.AlgorithmDeinit(0);
    return first;
  };
  hosttest::ExpectCutSessionsLeaveTheNextAlone(first_move, [&](uint32_t mode, int frames) {
    CameraRun cut(lib, 0, chip(), {FvCurve::kV, 250, 1000000, 60});
    cut.host().v.af_mode = mode;
    cut.Boot();
    cut.Start(cut.FarCode());
    for (int f = 0; f < frames; ++f) cut.Frame();
    lib.AlgorithmDeinit(0);
  });
}

// A single AF from the far code: stage 9 walks the lens three RICH slots a
// frame and hands over after two arrivals; stage 10's first frame only moves
// its call state, the second puts the lens on the goal; the run completes.
TEST_P(PhaseAf, SingleAfReachesTheGoalInAFewFrames) {
  for (const int subject : {250, 330}) {
    SCOPED_TRACE(subject);
    CameraRun r(lib, 0, chip(), {FvCurve::kV, subject, 1000000, 60});
    r.host().v.af_mode = 0;
    r.BootWithPhase();
    r.Start(r.FarCode());
    ASSERT_TRUE(r.RunUntilStatus(48, 30));
    EXPECT_THAT(r.Statuses(), ElementsAre(32, 48));
    EXPECT_NEAR(r.notes().back().lens, subject, 1);
    // Stages in order (after the AF start's own debug entries).
    std::vector<int> stages = r.Stages();
    while (!stages.empty() && stages.front() <= 0) stages.erase(stages.begin());
    EXPECT_THAT(stages, ElementsAre(9, 10, 14));
    EXPECT_EQ(r.FramesIn(10), 2);
    // The walk: monotonic towards the goal, never past it.
    int prev = r.FarCode();
    for (const FrameNote& n : r.notes()) {
      EXPECT_GE(n.lens, prev);
      EXPECT_LE(n.lens, subject + 1);
      prev = n.lens;
    }
    const auto first10 = std::find_if(r.notes().begin(), r.notes().end(), [](const FrameNote& n) { return n.stage == 10; });
    ASSERT_NE(first10, r.notes().end());
    EXPECT_EQ(first10->commands, 0) << "stage 10's first frame commands no lens move";
    // Far fewer frames than a contrast scan of the range.
    EXPECT_LE(static_cast<int>(r.notes().size()), 16);
    lib.AlgorithmDeinit(0);
  }
}

// The subject jumps 100 codes (far more than 3 RICH slots) once stage 10 has
// begun: five frames wait without a lens move, the sixth completes where the
// lens is.
TEST_P(PhaseAf, GoalThreeSlotsAwayWaitsFiveFramesThenCompletes) {
  CameraRun r(lib, 0, chip(), {FvCurve::kV, 250, 1000000, 60});
  r.host().v.af_mode = 0;
  r.BootWithPhase();
  r.Start(r.FarCode());
  ASSERT_TRUE(r.RunUntilStage(10, 20));
  const int lens = r.notes().back().lens;
  r.scene().SetCurve({FvCurve::kV, 350, 1000000, 60});
  std::vector<int> stages;
  for (int i = 0; i < 7; ++i) {
    const FrameNote& n = r.Frame();
    stages.push_back(n.stage);
    if (n.stage == 10) {
      EXPECT_EQ(n.commands, 0) << "frame " << i;
    }
  }
  // One frame takes the goal (its first wait), five more wait, the seventh
  // frame runs the completion.
  EXPECT_THAT(stages, ElementsAre(10, 10, 10, 10, 10, 10, 14));
  EXPECT_EQ(r.notes().back().lens, lens);
}

// Preview at Bv -300 goes straight to the live goal and hands over on the
// first arrival; at Bv -299 the arrival count needs a second arrival.
TEST_P(PhaseAf, DarkPreviewHandsOverOnTheFirstArrival) {
  CameraRun r(lib, 0, chip(), {FvCurve::kV, 250, 1000000, 60});
  r.host().v.af_mode = 0;
  r.BootWithPhase();
  std::vector<int> frames9;
  for (const int16_t bv : {-300, -299}) {
    SCOPED_TRACE(bv);
    r.host().v.apex[3] = bv;
    r.Start(r.FarCode());
    ASSERT_TRUE(r.RunUntilStatus(48, 30));
    EXPECT_NEAR(r.notes().back().lens, 250, 1);
    frames9.push_back(r.FramesIn(9));
  }
  EXPECT_EQ(frames9[1], frames9[0] + 1);
}

// Hybrid AF of the QC tele camera (PD validity 2) on the wide camera's live
// goal mapped to the tele lens: with reliable phase data the lens pre-moves to
// the goal and a short hybrid scan finds the peak; with phase data below every
// threshold the method falls back to the contrast search, which scans from
// the far end and takes longer.
TEST(HybridAf, ReliablePhasePreMovesUnreliableSearchesByContrast) {
  AfLibrary lib;
  CameraRun wide(lib, 0, 1, {FvCurve::kV, 300, 1000000, 60});
  CameraRun tele(lib, 1, 1, {FvCurve::kV, 300, 1000000, 60});
  wide.host().v.af_mode = tele.host().v.af_mode = 0;
  // Far 100 on both cameras: no big pan gap, so the tele camera may take the
  // wide goal.
  wide.host().SetCalibration(100, 400, 400);
  tele.host().SetCalibration(100, 400, 400);
  wide.BootWithPhase();
  tele.scene().EnablePhase({});
  tele.host().v.tele_pd.tele_paf_enable = 1;
  tele.Boot();
  wide.Start(300);
  for (int i = 0; i < 12; ++i) wide.Frame();
  ASSERT_EQ(wide.notes().back().status, 48);

  struct Result {
    std::vector<int> stages;
    int frames;
    int lens_after_stage6;  // lens code when the hybrid scan begins
    int scan_frames;        // frames of the hybrid (7) or contrast (1) scan
  };
  const auto search = [&](uint8_t scale) {
    wide.scene().SetPhase({0, scale});
    tele.Start(tele.FarCode());
    Result r{{}, 0, -1, 0};
    for (int i = 0; i < 120; ++i) {
      wide.Frame();
      const FrameNote& n = tele.Frame();
      // The tele camera's FV peak is where its goal points: the mapped wide
      // goal of the stage-6 frames.
      if (n.stage == 6 && n.goal > 0) tele.scene().SetCurve({FvCurve::kV, n.goal, 1000000, 60});
      if (n.stage == 7 && r.lens_after_stage6 < 0) r.lens_after_stage6 = tele.notes()[tele.notes().size() - 2].lens;
      if (n.stage == 7 || n.stage == 1) ++r.scan_frames;
      if (n.status == 48 || n.status == 64) break;
    }
    r.stages = tele.Stages();
    while (!r.stages.empty() && r.stages.front() <= 0) r.stages.erase(r.stages.begin());
    r.frames = static_cast<int>(tele.notes().size());
    return r;
  };
  const Result reliable = search(0);
  EXPECT_EQ(tele.notes().back().status, 48);
  EXPECT_THAT(reliable.stages, ElementsAre(6, 7, 14));
  const int peak = tele.scene().curve().peak_code;
  EXPECT_NEAR(tele.notes().back().lens, peak, 3);
  EXPECT_NEAR(reliable.lens_after_stage6, peak, 25) << "stage 6 walks the lens to the start next to the goal";
  EXPECT_LE(reliable.scan_frames, 8);

  const Result unreliable = search(5);
  EXPECT_EQ(tele.notes().back().status, 48);
  EXPECT_THAT(unreliable.stages, ElementsAre(5, 1, 14)) << "the method falls back to contrast";
  EXPECT_NEAR(tele.notes().back().lens, peak, 10);
  EXPECT_GT(unreliable.scan_frames, reliable.scan_frames);
  EXPECT_GT(unreliable.frames, reliable.frames);
}

}  // namespace

namespace {

// Continuous AF in movie mode (host mode 3 with the movie request).
class MovieAf : public PhaseAf {
 protected:
  std::unique_ptr<CameraRun> Make(int subject) {
    auto r = std::make_unique<CameraRun>(lib, 0, chip(), FvCurveSpec{FvCurve::kV, subject, 1000000, 60});
    r->host().v.af_mode = 3;
    r->host().v.movie_caf = 1;
    r->BootWithPhase();
    return r;
  }
  // A movie search from the held lens (the host holds it still, so every
  // frame passes the overshoot check) on a subject that swings between `low`
  // and `high` from the search's first frame on, starting high: the lens
  // command of each of the first `searches` stage-9 frames (-1: none).
  static constexpr int kHeld = 300, kLow = 230, kHigh = 380;
  std::vector<int> SwingingSearch(CameraRun& r, size_t searches) {
    r.Start(kHeld);
    std::vector<int> commands;
    for (int i = 0; i < 40 && commands.size() < searches; ++i) {
      if (!commands.empty())
        r.scene().SetCurve({FvCurve::kV, r.scene().curve().peak_code == kLow ? kHigh : kLow, 1000000, 60});
      r.SetLens(kHeld);
      if (r.Frame().stage != 9) continue;
      const std::vector<int> c = r.host().LensCommands();
      commands.push_back(c.size() == 1 ? c[0] : -1);
    }
    return commands;
  }
};

INSTANTIATE_TEST_SUITE_P(Platforms, MovieAf, ::testing::Values(0u, 1u),
                         [](const auto& i) { return i.param == 0 ? "Wrn" : "Qc"; });

// A subject that moves 3 codes a frame from the AF start: the movie search
// takes a fresh goal each frame and the lens ends on the subject where it is
// when the search completes, far from where it started.
TEST_P(MovieAf, SearchFollowsAMovingSubject) {
  std::unique_ptr<CameraRun> r = Make(280);
  r->scene().SetDrift(3);
  qvlog::StartCapture();
  r->Start(r->FarCode());
  int subject_at_last_move = 0;
  for (int i = 0; i < 40; ++i) {
    const FrameNote& n = r->Frame();
    if (n.commands > 0) subject_at_last_move = r->scene().PdGoal();
    if (n.status == 3) break;
  }
  ASSERT_EQ(r->notes().back().status, 3);
  EXPECT_GE(r->FramesIn(9), 3);
  EXPECT_NEAR(r->notes().back().lens, subject_at_last_move, 4);
  EXPECT_GE(r->notes().back().lens, 280 + 15);
  // Each movie frame logs the lens and the goal it moves to.
  int lines = 0;
  for (const auto& l : qvlog::Lines())
    lines += l.text.rfind("[VRL_AF_NOTI][cam_id_0] MovieCafPhaseFindGoal(). curr(", 0) == 0 && l.tag == "AF_DEBUG";
  EXPECT_EQ(lines, r->FramesIn(9));
}

// A goal that swings up and down (a lens the host holds still, so every frame
// passes the overshoot check): the lens steps alternately down and up until
// six goals of alternating changes fill the ring, then the goal freezes and
// every step heads for the frozen goal. Released, the lens arrives there and
// the search confirms it (stage 10).
TEST_P(MovieAf, SwingingGoalFreezesUntilTheLensArrives) {
  std::unique_ptr<CameraRun> r = Make(kHigh);
  const std::vector<int> commands = SwingingSearch(*r, 12);
  ASSERT_EQ(commands.size(), 12u);
  std::vector<int> sides;  // +1 / -1: the frame's command above / below the held lens
  for (const int c : commands) sides.push_back(c > kHeld ? 1 : -1);
  // Pushes 1-6 alternate; the seventh fills the ring with five alternating
  // changes and freezes its goal (the high one: the first push was high).
  for (size_t k = 1; k < 7; ++k) EXPECT_EQ(sides[k], -sides[k - 1]) << "push " << k;
  for (size_t k = 7; k < sides.size(); ++k) EXPECT_EQ(sides[k], 1) << "push " << k;
  // The lens moves again: it walks to the frozen goal, arrives and hands over.
  ASSERT_TRUE(r->RunUntilStage(10, 10));
  EXPECT_EQ(r->notes()[r->notes().size() - 2].lens, kHigh);
}

// A run that ends while its goal is frozen leaves nothing behind: the next
// AF start searches on a fresh goal (the new subject), not on the frozen one.
TEST_P(MovieAf, NextRunDoesNotInheritAFrozenGoal) {
  constexpr int kNew = 260;
  std::unique_ptr<CameraRun> r = Make(kHigh);
  ASSERT_EQ(SwingingSearch(*r, 9).size(), 9u);  // frozen since the seventh
  r->scene().SetCurve({FvCurve::kV, kNew, 1000000, 60});
  r->Start(kHeld);
  ASSERT_TRUE(r->RunUntilStage(10, 30));
  EXPECT_NEAR(r->notes().back().lens, kNew, 1);
}

// ---- strong-PD moves while the gyro shakes (stage 11, wide camera) ----------

// A continuous AF (host mode 1, or the movie request) focused on a subject at
// 250; then the camera shakes and the phase data point elsewhere. Returns the
// lens commands of the first `frames` frames of the gyro wait (status 1).
std::vector<std::vector<int>> ShakeAfterFocus(CameraRun& r, PdSpec pd, int frames) {
  r.Start(r.FarCode());
  EXPECT_TRUE(r.RunUntilStatus(3, 40));
  for (int i = 0; i < 5; ++i) r.Frame();
  r.host().v.gyro[0] = 1.0f;
  r.scene().SetPhase(pd);
  std::vector<std::vector<int>> out;
  for (int i = 0; i < frames + 10 && static_cast<int>(out.size()) < frames; ++i) {
    const FrameNote& n = r.Frame();
    if (n.status == 1) out.push_back(r.host().LensCommands());
  }
  EXPECT_EQ(static_cast<int>(out.size()), frames);
  return out;
}

// Wrn preview, far 100: a goal of 40 (reliability 999) lies below the limit
// far - 50, so the lens goes to 50, not to the goal, and then stays (10 codes
// from the goal).
TEST(StrongPdMove, WrnPreviewStopsAtFarMinusFifty) {
  AfLibrary lib;
  CameraRun r(lib, 0, 0, {FvCurve::kV, 250, 1000000, 60});
  r.host().SetCalibration(200, 800, 800);  // far 100, near 400 (9-bit)
  r.host().v.af_mode = 1;
  r.BootWithPhase();
  const auto moves = ShakeAfterFocus(r, {40 - 250, 255}, 4);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_THAT(moves[0], ElementsAre(50));
  for (size_t k = 1; k < moves.size(); ++k) EXPECT_TRUE(moves[k].empty()) << "frame " << k;
}

// Wrn movie (PD validity 1): the move needs ten goals in its history, so the
// first nine calls after load move nothing; the tenth steps towards the goal
// by the step width of the distance (100 codes: 22).
TEST(StrongPdMove, WrnMovieWaitsForTenGoals) {
  AfLibrary lib;
  CameraRun r(lib, 0, 0, {FvCurve::kV, 250, 1000000, 60});
  r.host().v.af_mode = 3;
  r.host().v.movie_caf = 1;
  r.BootWithPhase();
  const auto moves = ShakeAfterFocus(r, {100, 0}, 10);
  ASSERT_EQ(moves.size(), 10u);
  for (size_t k = 0; k < 9; ++k) EXPECT_TRUE(moves[k].empty()) << "call " << k + 1;
  EXPECT_THAT(moves[9], ElementsAre(250 + 22));
}

// QC preview: a history of two HCAF slots; the calls that fill it only record,
// then the lens moves towards the settled goal, 40 codes a frame (a far goal:
// only downwards).
TEST(StrongPdMove, QcPreviewRecordsBeforeItMoves) {
  AfLibrary lib;
  CameraRun r(lib, 0, 1, {FvCurve::kV, 250, 1000000, 60});
  r.host().v.af_mode = 1;
  r.BootWithPhase();
  const auto moves = ShakeAfterFocus(r, {-100, 0}, 4);
  ASSERT_EQ(moves.size(), 4u);
  EXPECT_TRUE(moves[0].empty()) << "the first call after load only records";
  EXPECT_TRUE(moves[1].empty()) << "the history fills with the second";
  EXPECT_THAT(moves[2], ElementsAre(250 - 40));
}

// ---- continuous AF holding focus (stage 12) -------------------------------

// A continuous AF on the Wrn wide camera (host mode 1, or 3 for the movie
// request) focuses by phase on a subject at 250, then holds it for twelve
// frames, which fill every goal history; then only the phase data move, to
// 250 + offset (the FV curve stays, so the scene tests see no change). The
// frame that decides to run AF again sets the host's scene-change flag when
// the phase-change test decides, and leaves it 0 when the stable-condition
// refocus does (seven calls on one window and locus slot, a mean reliability
// of at least 50, six HCAF slots from the lens); the next frame searches
// (stage 9).
//  - Bv 300 (main history of 3): the change waits for a full, steady
//    history, the third frame; Bv 700 needs only the mean of the three goals
//    past the threshold, the first frame. A 5-code step never restarts.
//  - Bv -999 keeps ten goals: a reliable main goal decides on the distance
//    of their mean from the lens, past the threshold on the second frame
//    (mean 270); Bv -1000 silences the phase-change test, and the refocus
//    rule decides on the seventh frame.
//  - Movie (ten goals, Bv 300): the history stays mixed for ten frames, so
//    the refocus decides on the seventh; a goal at the lens never does; a
//    weak goal (scale code 4: reliability 39) does not refocus and restarts
//    only once the ten goals are steady.
struct HoldCase {
  const char* name;
  uint32_t af_mode;
  int16_t bv;
  PdSpec pd;
  int decision;  // frame of the decision, 0 = none in 14 frames
  int flag;      // host scene-change flag after it
};
class HoldingFocus : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HoldingFocus, RunsAfAgainWhenThePhaseDataMoveAndStay) {
  const HoldCase c = GetParam();
  AfLibrary lib;
  auto start = [&](CameraRun& r) {
    r.host().v.af_mode = c.af_mode;
    r.host().v.movie_caf = c.af_mode == 3 ? 1 : 0;
    r.host().v.apex[3] = c.bv;
    r.BootWithPhase();
    r.Start(r.FarCode());
  };
  {
    // The phase-change histories live for the load, so the goals of an
    // earlier run whose phase data moved would decide the first held frames.
    // A run that holds for 12 frames first fills them with goals at the lens.
    CameraRun settle(lib, 0, 0, {FvCurve::kV, 250, 1000000, 60});
    start(settle);
    for (int i = 0, held = 0; i < 120 && held < 12; ++i) held = settle.Frame().status == 3 ? held + 1 : 0;
    lib.AlgorithmDeinit(0);
  }
  CameraRun r(lib, 0, 0, {FvCurve::kV, 250, 1000000, 60});
  start(r);
  ASSERT_TRUE(r.RunUntilStatus(3, 40));
  for (int i = 0; i < 12; ++i) ASSERT_EQ(r.Frame().status, 3) << "held frame " << i;
  ASSERT_EQ(r.host().v.scene_change, 0);
  r.scene().SetPhase(c.pd);
  int decision = 0;
  for (int i = 1; i <= 14 && decision == 0; ++i)
    if (r.Frame().status != 3) decision = i - 1;
  EXPECT_EQ(decision, c.decision);
  if (c.decision == 0) return;
  EXPECT_EQ(r.notes().back().stage, 9);
  EXPECT_EQ(r.host().v.scene_change, c.flag);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HoldingFocus,
    ::testing::Values(HoldCase{"dim_held", 1, 300, {0, 0}, 0, 0}, HoldCase{"dim_moved", 1, 300, {100, 0}, 3, 1},
                      HoldCase{"bright_moved", 1, 700, {100, 0}, 1, 1},
                      HoldCase{"bright_small_step", 1, 700, {5, 0}, 0, 0},
                      HoldCase{"dark_edge", 1, -999, {100, 0}, 2, 1}, HoldCase{"dark", 1, -1000, {100, 0}, 7, 0},
                      HoldCase{"movie_far", 3, 300, {120, 0}, 7, 0}, HoldCase{"movie_at_lens", 3, 300, {0, 0}, 0, 0},
                      HoldCase{"movie_weak", 3, 300, {120, 4}, 10, 1}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
