// Contrast AF end to end over the fake host's focus scene: single and
// continuous AF on both platforms and both cameras, the scan's lens commands,
// its error ends, and the intake of the platforms' statistics blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>
#include <limits>
#include <memory>
#include <tuple>
#include <vector>

#include "af_internal.h"
#include "aflib/aflib.h"
#include "forget_tables.h"
#include "host/af_host.h"
#include "host/af_scene.h"

using fakehost::AfHost;
using fakehost::AfScene;
using fakehost::FvCurve;
using fakehost::FvCurveSpec;

namespace {

template <class T>
T Copy(T v) {  // packed fields are read by value
  return v;
}

// One camera of the host with its scene, driven frame by frame.
class SceneRun {
 public:
  // `cal`: far, middle and near codes (9-bit) of the calibration, or null.
  SceneRun(uint32_t chip, int cam, FvCurveSpec curve, uint32_t af_mode, const uint32_t* cal = nullptr)
      : host_(cam, chip), scene_(host_, curve), cam_(cam) {
    host_.v.af_mode = af_mode;
    if (cal) {
      const uint32_t k = chip == 0 ? 2 : 1;
      host_.SetCalibration(cal[0] * k, cal[1] * k, cal[2] * k, 20160101);
    }
    EXPECT_EQ(AfLib_AfTableLink(host_.func(), host_.ref(), cam), 1);
    EXPECT_EQ(AfLib_BootingInit(cam), 1);
    SetLens(static_cast<int>(get_g_cal_data(cam).far_code));
  }
  ~SceneRun() { aftest::ForgetTables(cam_, host_); }
  void SetLens(int code) { host_.v.lens_position = static_cast<uint16_t>(host_.chip() == 0 ? code * 2 : code); }
  void Start() {
    host_.ClearCalls();
    AfLib_AlgorithmInit(cam_);
    Note();
  }
  void Frame() {
    scene_.Update();
    AfLib_ExecuteMain(cam_);
    ++frames_;
    Note();
  }
  // Runs frames until the stage is `stage` (or the frame budget is spent).
  bool RunUntil(_AfStage stage, int budget = 200) {
    for (int i = 0; i < budget; ++i) {
      Frame();
      if (Engine().af_stage == stage) return true;
    }
    return false;
  }
  // Lens codes the library commanded, in order (9-bit).
  std::vector<int> LensCommands() const { return host_.LensCommands(); }
  // Statuses are recorded from now on.
  void RestartStatusTrace() {
    statuses_.clear();
    flags_.clear();
    Note();
  }
  _AfLibVariable& Engine() const { return EngineRecord(cam_); }
  int Lens() const { return scene_.LensCode(); }
  int Cdaf(int slot) const { return g_cdaf_locus_table[cam_][slot]; }
  // The slot of the far code, where every scan of these scenes starts.
  int StartSlot() const { return GetEflIndex(cam_, Lens(), 1); }

  AfHost& host() { return host_; }
  const std::vector<uint16_t>& statuses() const { return statuses_; }
  // Values of the host's scene-change flag, as they changed.
  const std::vector<int16_t>& scene_change_flags() const { return flags_; }
  int frames() const { return frames_; }
  int max_frame_counter() const { return max_counter_; }

 private:
  void Note() {
    if (statuses_.empty() || statuses_.back() != host_.v.af_status) statuses_.push_back(host_.v.af_status);
    if (flags_.empty() || flags_.back() != host_.v.scene_change) flags_.push_back(host_.v.scene_change);
    if (Engine().total_frame_cnt > max_counter_) max_counter_ = Engine().total_frame_cnt;
  }
  AfHost host_;
  AfScene scene_;
  int cam_;
  std::vector<uint16_t> statuses_;
  std::vector<int16_t> flags_;
  int frames_ = 0;
  int max_counter_ = 0;
};

using Setup = std::tuple<uint32_t, int>;  // chip, camera
std::string SetupName(const ::testing::TestParamInfo<Setup>& i) {
  return std::string(std::get<0>(i.param) == 0 ? "Wrn" : "Qc") + (std::get<1>(i.param) == 0 ? "Wide" : "Tele");
}

class ContrastAf : public ::testing::TestWithParam<Setup> {
 protected:
  uint32_t chip() const { return std::get<0>(GetParam()); }
  int cam() const { return std::get<1>(GetParam()); }
  std::unique_ptr<SceneRun> Make(FvCurveSpec curve, uint32_t af_mode = 0) {
    return std::make_unique<SceneRun>(chip(), cam(), curve, af_mode);
  }
};


// Single AF over a V-shaped curve: the scan steps through the locus codes
// above the start, each once, finds the peak and moves there.
TEST_P(ContrastAf, SingleAfEndsAtThePeakAfterSteppingTheLocus) {
  // Peak between two locus codes, six slots above the far code.
  std::unique_ptr<SceneRun> probe = Make({});
  const int s0 = probe->StartSlot();
  const int peak = probe->Cdaf(s0 + 6) + 3;
  probe.reset();

  auto run = Make({FvCurve::kV, peak, 1000000, 60});
  run->Start();
  ASSERT_TRUE(run->RunUntil(AF_STAGE_IDLE));
  EXPECT_NEAR(run->Lens(), peak, 1);
  EXPECT_THAT(run->statuses(), ::testing::ElementsAre(32, 48));

  const std::vector<int> cmds = run->LensCommands();
  ASSERT_GE(cmds.size(), 8u);
  int slot = s0;
  for (size_t i = 0; i + 1 < cmds.size(); ++i) {
    do ++slot;
    while (run->Cdaf(slot) == run->Cdaf(slot - 1));
    EXPECT_EQ(cmds[i], run->Cdaf(slot)) << "command " << i;
  }
  EXPECT_NEAR(cmds.back(), peak, 1);
  EXPECT_LE(run->max_frame_counter(), 79);
}

// Continuous AF: the scene-stable wait after the start (status 1) raises the
// host's scene-change flag and starts the search (status 2), which completes
// (status 3), clears the flag and hands over to the scene-change wait.
TEST_P(ContrastAf, ContinuousAfCompletesAndClearsTheSceneChangeFlag) {
  std::unique_ptr<SceneRun> probe = Make({});
  const int peak = probe->Cdaf(probe->StartSlot() + 5) + 2;
  probe.reset();

  auto run = Make({FvCurve::kV, peak, 1000000, 60}, 1);
  // The completion count lives for the load (the tele scene test reads its
  // first completions): start from the load's zero, as this case alone does.
  run->Engine().complete_count = 0;
  run->Start();
  _AfLibVariable& e = run->Engine();
  ASSERT_EQ(e.af_stage, AF_STAGE_SCENE_STABLE_WAIT);
  run->RestartStatusTrace();
  ASSERT_TRUE(run->RunUntil(AF_STAGE_SCENE_CHANGE_WAIT));
  EXPECT_THAT(run->statuses(), ::testing::ElementsAre(0, 1, 2, 3));
  EXPECT_THAT(run->scene_change_flags(), ::testing::ElementsAre(0, 1, 0));
  EXPECT_NEAR(run->Lens(), peak, 1);
  EXPECT_EQ(e.complete_count, chip() == 0 && cam() == 1 ? 2 : 1);  // the Wrn tele camera takes one more pass
}

// A flat curve finds no peak: after both range ends the scan error-ends at
// the default error position (CDAF slot 20), reporting 64.
TEST_P(ContrastAf, FlatCurveErrorEndsAtTheDefaultPosition) {
  auto run = Make({FvCurve::kFlat, 0, 5000, 1});
  run->Start();
  ASSERT_TRUE(run->RunUntil(AF_STAGE_IDLE));
  EXPECT_EQ(run->Lens(), run->Cdaf(20));
  EXPECT_THAT(run->statuses(), ::testing::ElementsAre(32, 64));
  EXPECT_LE(run->max_frame_counter(), 79);
}

// FV still rising at the macro end: the scan keeps the lens there (511).
TEST_P(ContrastAf, RisingCurveErrorEndsAtTheMacroEnd) {
  auto run = Make({FvCurve::kRising, 0, 1000000, 1});
  run->Start();
  qvlog::StartCapture();
  ASSERT_TRUE(run->RunUntil(AF_STAGE_IDLE));
  EXPECT_EQ(run->Lens(), 511);
  EXPECT_THAT(run->statuses(), ::testing::ElementsAre(32, 64));
  bool logged = false;
  for (const auto& l : qvlog::Lines())
    logged = logged || l.text.find("Preview CoarseScan Error End Condition!! (err_pos = 2)") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Curves that are hard to scan still end, in completion or error, inside the
// scan's 80 frames.
TEST_P(ContrastAf, DifficultCurvesEndWithinTheFrameLimit) {
  const std::vector<FvCurveSpec> curves = {
      {FvCurve::kNoisy, 260, 1000000, 40, 30}, {FvCurve::kNoisy, 300, 1000000, 80, 60},
      {FvCurve::kSaturated, 0, 0, 1, 0},       {FvCurve::kZero, 0, 0, 1, 0},
      {FvCurve::kUnimodal, 280, 800000, 30},   {FvCurve::kGaussian, 280, 800000, 25},
  };
  for (const FvCurveSpec& c : curves) {
    SCOPED_TRACE(static_cast<int>(c.shape));
    auto run = Make(c);
    run->Start();
    ASSERT_TRUE(run->RunUntil(AF_STAGE_IDLE, 160));
    EXPECT_LE(run->max_frame_counter(), 79);
    ASSERT_EQ(run->statuses().size(), 2u);
    EXPECT_EQ(run->statuses()[0], 32);
    EXPECT_TRUE(run->statuses()[1] == 48 || run->statuses()[1] == 64);
    if (c.shape == FvCurve::kUnimodal || c.shape == FvCurve::kGaussian) {
      EXPECT_EQ(run->statuses()[1], 48);
      EXPECT_NEAR(run->Lens(), c.peak_code, 12);
    }
  }
}

// A lens code above the top locus slot counts as that slot: a wide search
// started there steps down the locus from it (it is not taken for the far
// end, where the scan would have no next position and error-end at once).
// The tele camera first goes to its 50 cm position (CDAF slot 28).
TEST_P(ContrastAf, LensAboveTheTopSlotScansDownTheLocus) {
  const uint32_t cal[3] = {100, 120, 125};  // the top slot's code stays below 511
  auto probe = std::make_unique<SceneRun>(chip(), cam(), FvCurveSpec{}, 0, cal);
  const int first = cam() == 0 ? 45 : 28;
  const int peak_slot = cam() == 0 ? 40 : 24;
  ASSERT_LT(probe->Cdaf(46), 480);
  const int peak = probe->Cdaf(peak_slot) + 1;
  const int width = 6 * (probe->Cdaf(peak_slot + 1) - probe->Cdaf(peak_slot)) + 6;
  probe.reset();

  auto run = std::make_unique<SceneRun>(chip(), cam(), FvCurveSpec{FvCurve::kV, peak, 1000000, width}, 0, cal);
  run->SetLens(480);
  run->Start();
  ASSERT_TRUE(run->RunUntil(AF_STAGE_IDLE));
  EXPECT_THAT(run->statuses(), ::testing::ElementsAre(32, 48));
  EXPECT_NEAR(run->Lens(), peak, 1);
  const std::vector<int> cmds = run->LensCommands();
  ASSERT_GE(cmds.size(), 3u);
  EXPECT_EQ(cmds[0], run->Cdaf(first));
  EXPECT_EQ(cmds[1], run->Cdaf(first - 1));
}

INSTANTIATE_TEST_SUITE_P(Platforms, ContrastAf,
                         ::testing::Combine(::testing::Values(0u, 1u), ::testing::Values(0, 1)), SetupName);

}  // namespace
