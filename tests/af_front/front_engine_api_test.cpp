// Front AF engine through the loaded library: a host links, boots with far
// 100 / near 300 (CDAF[13] = 143, CDAF[14] = 171), starts the camera and
// drives frames over a focus scene on both platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/front_af_host.h"
#include "host/pd_stats.h"
#include "host/session_cuts.h"
#include "qvlog/capture.h"

namespace {

using fakehost::FrontAfHost;
using fakehost::FrontAfLibrary;
using fakehost::FrontAfScene;
using fakehost::FvCurve;
using fakehost::FvCurveSpec;

constexpr int kCdaf[24] = {15, 20, 25, 29, 33, 37, 40, 43, 46, 49, 52, 86,
                           100, 143, 171, 214, 248, 300, 367, 443, 511, 511, 511, 511};

bool Logged(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return true;
  return false;
}

struct Camera {
  explicit Camera(uint32_t chip, FvCurveSpec curve) : host(chip), scene(host, curve) {
    host.SetCalibration(chip == 0 ? 200 : 100, chip == 0 ? 600 : 300);
    host.v.apex[3] = 500;  // Bv: a bright scene
    host.v.apex[2] = 1024;
    if (lib.AfTableLink(host.func(), host.ref()) != 1 || lib.BootingInit() != 1) ADD_FAILURE() << "boot";
  }
  void Start(uint32_t af_mode) {
    host.v.af_mode = af_mode;
    lib.AlgorithmInit();
  }
  // One frame: the statistics for the lens the library last wrote, then the
  // frame entry. Returns the 9-bit lens codes it commanded this frame.
  std::vector<int> Frame() {
    scene.Update();
    const size_t before = host.calls.size();
    lib.ExecuteMain();
    std::vector<int> moves = host.LensCommandsSince(before);
    statuses.push_back(host.v.af_status);
    return moves;
  }
  FrontAfLibrary lib;
  FrontAfHost host;
  FrontAfScene scene;
  std::vector<uint16_t> statuses;
};

// Load-long state that a camera start keeps on purpose: the AP filter is
// programmed on the first start of a load (the three frames after it wait for
// it; later starts go straight on), and the backlit wait counts backlit frames
// across starts. A case that counts frames from its camera start first runs a
// continuous AF without backlight past both, so it runs the same alone and
// after other cases.
void SettleLoadState(uint32_t chip) {
  Camera warm(chip, {FvCurve::kV, 171, 1000000, 200});
  warm.Start(1);
  for (int f = 0; f < 5; ++f) warm.Frame();  // filter start-up, ROI-setting delay, one plain frame
}

class FrontEngine : public ::testing::TestWithParam<uint32_t> {};

// Runs frames until the single AF reports a result (at most `limit`); returns
// every lens command in order.
std::vector<int> RunSingleAf(Camera& cam, int limit = 120) {
  std::vector<int> moves;
  for (int f = 0; f < limit; ++f) {
    for (int m : cam.Frame()) moves.push_back(m);
    if (cam.host.v.af_status == 48 || cam.host.v.af_status == 64) break;
  }
  return moves;
}

TEST_P(FrontEngine, SingleAfOnAVCurveFocusesAtThePeak) {
  Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
  cam.host.v.lens_position = 0;
  qvlog::StartCapture();
  cam.Start(0);
  EXPECT_EQ(cam.host.v.af_status, 32);
  const std::vector<int> moves = RunSingleAf(cam);
  ASSERT_EQ(cam.host.v.af_status, 48);
  ASSERT_FALSE(moves.empty());
  // The scan steps along the CDAF table, then the lens goes to the peak.
  int k = 0;
  for (; k + 1 < static_cast<int>(moves.size()); ++k) {
    bool on_table = false;
    for (int c : kCdaf) on_table |= c == moves[k];
    EXPECT_TRUE(on_table) << "scan move " << k << " = " << moves[k];
    if (k > 0) EXPECT_GT(moves[k], moves[k - 1]) << "the scan goes towards the macro end";
  }
  EXPECT_NEAR(moves.back(), 171, 1);
  EXPECT_NEAR(cam.scene.LensCode(), 171, 1);
  // Once focused the single AF idles: no further lens commands.
  cam.statuses.clear();
  for (int f = 0; f < 5; ++f) EXPECT_TRUE(cam.Frame().empty());
  EXPECT_EQ(cam.host.v.af_status, 48);
}

// A flat curve: the sweep goes to the macro end (511), turns, and comes
// back to CDAF[10], below which the sweep never steps; the scan ends there.
TEST_P(FrontEngine, SingleAfOnAFlatCurveFailsAtTheSweepFloor) {
  struct Case {
    uint8_t its_test;
    uint16_t status;
  } cases[] = {{0, 64}, {1, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.its_test);
    Camera cam(GetParam(), {FvCurve::kFlat, 171, 1000000, 200});
    cam.host.v.its_test = c.its_test;
    cam.Start(0);
    const std::vector<int> moves = RunSingleAf(cam, 200);
    EXPECT_EQ(cam.host.v.af_status, c.status);
    EXPECT_EQ(cam.scene.LensCode(), kCdaf[10]);
    EXPECT_NE(std::find(moves.begin(), moves.end(), 511), moves.end());
  }
}

TEST_P(FrontEngine, FlashFlagDelaysTheSingleAfByNineFrames) {
  SettleLoadState(GetParam());
  Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
  cam.host.v.wrn_flash = 1;
  cam.Start(0);
  qvlog::StartCapture();
  for (int f = 1; f <= 9; ++f) {
    EXPECT_TRUE(cam.Frame().empty()) << f;
    EXPECT_FALSE(Logged("FlashDelay")) << f;
  }
  cam.Frame();
  EXPECT_TRUE(Logged("FlashDelay  Flag 1   Cnt 9"));
  RunSingleAf(cam);
  EXPECT_EQ(cam.host.v.af_status, 48);
}

// A null flash entry counts as a flash: the delay is armed.
TEST(FrontEngineWrn, MissingFlashEntryArmsTheDelay) {
  SettleLoadState(0);
  Camera cam(0, {FvCurve::kV, 171, 1000000, 200});
  cam.host.ref()[87] = nullptr;
  cam.Start(0);
  qvlog::StartCapture();
  for (int f = 0; f < 10; ++f) cam.Frame();
  EXPECT_TRUE(Logged("FlashDelay  Flag 1   Cnt 9"));
}

TEST_P(FrontEngine, ContinuousAfSearchesThenMonitorsTheScene) {
  Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
  cam.Start(1);
  bool saw_scene_flag = false, searching = false;
  int f = 0;
  for (; f < 150 && cam.host.v.af_status != 3; ++f) {
    cam.Frame();
    saw_scene_flag |= cam.host.v.scene_change == 1;
    searching |= cam.host.v.af_status == 2;
  }
  ASSERT_EQ(cam.host.v.af_status, 3) << "focused";
  EXPECT_TRUE(searching);
  // Status 1 (the search is starting) comes before 2 (searching).
  const auto first = [&](uint16_t s) { return std::find(cam.statuses.begin(), cam.statuses.end(), s); };
  EXPECT_LT(first(1), first(2)) << ::testing::PrintToString(cam.statuses);
  EXPECT_TRUE(saw_scene_flag);
  EXPECT_EQ(cam.host.v.scene_change, 0);
  EXPECT_NEAR(cam.scene.LensCode(), 171, 1);
  // A still scene keeps the lens.
  for (int k = 0; k < 20; ++k) EXPECT_TRUE(cam.Frame().empty()) << k;
  EXPECT_EQ(cam.host.v.af_status, 3);
}

// The subject moves: the FV drops and a new search finds the new peak, on
// the side the scan starts towards (100) or behind it (300, after a
// reversal). A movie search in the dark steps over the narrow range (up to
// CDAF[16], 248): from a lens left at 300 it sweeps down into the range
// (it once ended at once, failed, at CDAF[10]).
TEST_P(FrontEngine, ContinuousAfRefocusesOnAMovedPeak) {
  struct Case {
    uint32_t af_mode;
    int first_peak, bv, peak;
  } cases[] = {{1, 171, 500, 100}, {1, 171, 500, 300}, {4, 300, -800, 171}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    Camera cam(GetParam(), {FvCurve::kV, c.first_peak, 1000000, 200});
    cam.Start(c.af_mode);
    for (int f = 0; f < 150 && cam.host.v.af_status != 3; ++f) cam.Frame();
    for (int k = 0; k < 20; ++k) cam.Frame();
    ASSERT_EQ(cam.host.v.af_status, 3);
    ASSERT_NEAR(cam.scene.LensCode(), c.first_peak, 1);
    cam.host.v.apex[3] = c.bv;
    cam.scene.SetCurve({FvCurve::kV, c.peak, 1000000, 200});
    bool searched_again = false;
    std::vector<int> moves;
    for (int k = 0; k < 200 && !(searched_again && cam.host.v.af_status != 2); ++k) {
      for (int m : cam.Frame()) moves.push_back(m);
      searched_again |= cam.host.v.af_status == 2;
    }
    EXPECT_TRUE(searched_again);
    EXPECT_EQ(cam.host.v.af_status, 3) << ::testing::PrintToString(moves);
    EXPECT_NEAR(cam.scene.LensCode(), c.peak, 1) << ::testing::PrintToString(moves);
  }
}

TEST_P(FrontEngine, ContinuousAfOnAFlatCurveReportsAFailure) {
  struct Case {
    uint8_t its_test;
    uint16_t status;
  } cases[] = {{0, 4}, {1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.its_test);
    Camera cam(GetParam(), {FvCurve::kFlat, 171, 1000000, 200});
    cam.host.v.its_test = c.its_test;
    cam.Start(1);
    bool searching = false;
    for (int f = 0; f < 200; ++f) {
      cam.Frame();
      searching |= cam.host.v.af_status == 2;
      if (searching && cam.host.v.af_status != 2) break;
    }
    EXPECT_EQ(cam.host.v.af_status, c.status);
  }
}

// Continuous AF with a face below BV -1500 parks at CDAF[14] instead of searching.
TEST_P(FrontEngine, DarkContinuousAfWithAFaceGoesToFixedFocus) {
  struct Case {
    int16_t bv;
    uint8_t faces;
    bool fixed;
  } cases[] = {{-1501, 1, true}, {-1500, 1, false}, {-1501, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    cam.host.v.apex[3] = c.bv;
    cam.host.v.face_count = c.faces;
    cam.Start(4);
    for (int f = 0; f < 3; ++f) cam.Frame();
    const std::vector<int> moves = cam.Frame();
    if (c.fixed) {
      EXPECT_EQ(moves, std::vector<int>{kCdaf[14]});
      EXPECT_EQ(cam.host.v.af_status, 4);
      EXPECT_NEAR(cam.host.v.object_distance, 41.1f, 0.05f);
    } else {
      EXPECT_NE(cam.host.v.af_status, 4);
    }
  }
}

// Single AF on a whole-frame touch at the crop origin (QC): the search waits
// for BV to hold within 20 over two frames (three waiting frames on a steady
// scene), at most for its first nine frames; a touch area smaller than the
// crop does not wait.
TEST(FrontEngineQc, WholeFrameTouchAtTheOriginWaitsForASteadyBv) {
  struct Case {
    const char* name;
    uint32_t area_width;  // 0: the crop width
    int bv_step;          // BV change per frame
    int waits;            // frames more than the smaller area before the first scan move
  } cases[] = {{"smaller touch area", 100, 0, 0}, {"whole frame, steady", 0, 0, 3}, {"whole frame, moving BV", 0, 50, 9}};
  SettleLoadState(1);
  int plain = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Camera cam(1, {FvCurve::kV, 171, 1000000, 200});
    cam.host.v.touch_area[0] = 1;
    cam.host.v.touch_area[1] = c.area_width ? c.area_width : cam.host.v.crop_width;
    cam.host.v.touch_area[2] = cam.host.v.crop_height;
    cam.Start(2);
    int first = -1;
    for (int f = 0; f < 40 && first < 0; ++f) {
      cam.host.v.apex[3] = static_cast<int16_t>(500 + c.bv_step * f);
      if (!cam.Frame().empty()) first = f;
    }
    ASSERT_GE(first, 0);
    if (plain < 0) plain = first;
    EXPECT_EQ(first - plain, c.waits);
    // The search runs past its tenth frame, which ends the wait's count.
    RunSingleAf(cam);
    EXPECT_EQ(cam.host.v.af_status, 48);
  }
}

// A host may end a camera session at any frame. The next session's single
// AF runs as after a clean start: the exposure settle at the search start
// compares two frames of its own run, never a gain of the session before.
TEST_P(FrontEngine, SessionEndedAtAnyFrameLeavesTheNextSingleAfAlone) {
  SettleLoadState(GetParam());
  auto first_move = [&] {
    Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    cam.Start(0);
    int first = -1;
    for (int f = 0; f < 40 && first < 0; ++f)
      if (!cam.Frame().empty()) first = f;
    cam.lib.AlgorithmDeinit();
    return first;
  };
  hosttest::ExpectCutSessionsLeaveTheNextAlone(first_move, [&](uint32_t mode, int frames) {
    Camera cut(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    cut.Start(mode);
    for (int f = 0; f < frames; ++f) cut.Frame();
    cut.lib.AlgorithmDeinit();
  });
}

// Movie AF on QC with a shaking gyro and no face: below BV -1500 the gyro
// stage hands over to the scene-change wait at once and reports nothing
// (entry 10 keeps the host's value, no lens command); at -1500 the gyro stage
// runs and reports status 1.
TEST(FrontEngineQc, DarkMovieGyroStageLeavesTheStatusAlone) {
  struct Case {
    int16_t bv;
    uint16_t status;
  } cases[] = {{-1501, 99}, {-1500, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bv);
    Camera cam(1, {FvCurve::kV, 171, 1000000, 200});
    cam.host.v.apex[3] = c.bv;
    cam.host.v.gyro = {0.5f, 0.5f, 0.5f, 0};  // reliable and shaking
    cam.Start(4);
    cam.host.v.af_status = 99;
    std::vector<int> moves;
    for (int f = 0; f < 12; ++f)
      for (int m : cam.Frame()) moves.push_back(m);
    EXPECT_EQ(cam.host.v.af_status, c.status);
    if (c.status == 99) EXPECT_TRUE(moves.empty());
  }
}

// First frame at which continuous AF runs its stage again (the scene-stable
// stage reports status 1) when the scene is backlit for `backlit_frames`.
int FirstActiveFrame(uint32_t chip, int backlit_frames) {
  SettleLoadState(chip);
  Camera cam(chip, {FvCurve::kV, 171, 1000000, 200});
  cam.Start(1);
  cam.Frame();  // the ROI-setting delay
  cam.host.v.backlit = 1;
  for (int f = 1; f <= 12; ++f) {
    if (f > backlit_frames) cam.host.v.backlit = 0;
    cam.Frame();
    if (cam.host.v.af_status != 0) return f;
  }
  return -1;
}

TEST_P(FrontEngine, BacklitForFourFramesThenOffResumesAtOnce) { EXPECT_EQ(FirstActiveFrame(GetParam(), 4), 5); }
TEST_P(FrontEngine, BacklitHeldGoesOnFromTheFifthFrame) { EXPECT_EQ(FirstActiveFrame(GetParam(), 100), 5); }
TEST_P(FrontEngine, BacklitForThreeFramesResumesOnTheFourth) { EXPECT_EQ(FirstActiveFrame(GetParam(), 3), 4); }

// Phase data on Wrn through the loaded library: the camera start sets the
// companion windows, so the module's main-window step measures the scene's
// SPI records and entry 60 carries its goal (250, doubled). The synthetic
// records are weak on the front window (reliability 1), so the single AF
// falls back to contrast and focuses there.
TEST(FrontEngineWrn, SpiSceneGivesThePdGoalAndTheWeakPhaseFallsBackToContrast) {
  Camera cam(0, {FvCurve::kV, 250, 1000000, 200});
  cam.scene.SetPdGoal(250);
  cam.host.v.lens_position = 2 * 100;
  ASSERT_EQ(cam.lib.BootingInit(), 1);
  cam.Start(0);
  for (int f = 0; f < 4; ++f) cam.Frame();
  EXPECT_EQ(cam.host.v.phase_result[1], 500);
  EXPECT_GE(cam.host.v.phase_result[2], 1);
  for (int f = 0; f < 40 && cam.host.v.af_status != 48 && cam.host.v.af_status != 64; ++f) cam.Frame();
  EXPECT_EQ(cam.host.v.af_status, 48);
  EXPECT_NEAR(cam.scene.LensCode(), 250, 2);
}

// Long runs over many stage sequences: every AF mode family, contrast and
// phase data, curves that end searches early, late or never, scene changes,
// backlight, faces, a shaking gyro and darkness. Nothing is asserted beyond
// a valid status; the sanitizer build checks that no per-frame buffer or the
// 80-entry goal history is read or written past its end.
TEST_P(FrontEngine, ScenarioSweepStaysInsideTheFrameBuffers) {
  const FvCurveSpec curves[] = {{FvCurve::kFlat, 171, 1000000, 200},  {FvCurve::kV, 300, 1000000, 200},
                                {FvCurve::kNoisy, 143, 1000000, 100, 30}, {FvCurve::kRising, 511, 1000000, 200},
                                {FvCurve::kZero, 171, 0, 200},            {FvCurve::kSaturated, 250, ~0ull, 200}};
  for (uint32_t mode : {0u, 1u, 2u, 4u, 7u}) {
    for (const FvCurveSpec& curve : curves) {
      for (int pd : {-1, 250}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " curve " << static_cast<int>(curve.shape) << " pd " << pd);
        Camera cam(GetParam(), curve);
        cam.scene.SetPdGoal(pd);
        cam.Start(mode);
        for (int f = 0; f < 240; ++f) {
          const int phase = f / 40;
          cam.host.v.apex[3] = static_cast<int16_t>(phase == 3 ? -1900 : (phase == 4 ? 1500 : 500));
          cam.host.v.backlit = phase == 2 && f % 3 == 0;
          cam.host.v.face_count = phase == 1 ? 1 : 0;
          cam.host.v.face_flag = cam.host.v.face_count;
          cam.host.v.gyro = phase == 5 ? decltype(cam.host.v.gyro){0.5f, 0.5f, 0.5f, 0} : decltype(cam.host.v.gyro){};
          if (f % 60 == 59) cam.scene.SetCurve({curve.shape, (curve.peak_code + 97) % 512, curve.peak_fv, curve.width,
                                                curve.noise_percent});
          if (f == 120 && (mode == 0 || mode == 2)) cam.Start(mode);  // a second single AF
          cam.Frame();
        }
        for (uint16_t st : cam.statuses) EXPECT_LE(st, 64);
      }
    }
  }
}

// Phase AF on Wrn through the loaded library with records strong enough for
// the centre ROI even after an unreliable frame: the intake keeps its
// previous-frame-unreliable flag for the load (an earlier case with weak
// phase data leaves it set), which raises the bright-scene threshold to 150.
// The first lens command of the single AF is the PD goal, 50 codes from the
// start, and the AF ends focused there.
TEST(FrontEngineWrn, PhaseSingleAfGoesToThePdGoal) {
  Camera cam(0, {FvCurve::kV, 150, 1000000, 200});
  cam.scene.SetPdGoal(150);
  cam.scene.SetPdAmplitude(8000);
  cam.host.v.lens_position = 2 * 100;
  ASSERT_EQ(cam.lib.BootingInit(), 1);
  cam.Start(0);
  std::vector<int> moves;
  for (int f = 0; f < 40 && cam.host.v.af_status != 48 && cam.host.v.af_status != 64; ++f)
    for (int m : cam.Frame()) moves.push_back(m);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.front(), 150);
  EXPECT_EQ(cam.host.v.phase_result[1], 300);
  EXPECT_GE(cam.host.v.phase_result[2], 150);
  EXPECT_EQ(cam.host.v.af_status, 48);
  EXPECT_NEAR(cam.scene.LensCode(), 150, 2);
}

// Movie phase AF on Wrn over the SPI scene, with every grid window of the
// MIPI frame at the same depth (the window choice reads the grid): the lens
// reaches the PD goal and never changes on two frames in a row.
TEST(FrontEngineWrn, MoviePhaseAfReachesThePdGoalAtMostEveryOtherFrame) {
  Camera cam(0, {FvCurve::kV, 150, 1000000, 200});
  cam.scene.SetPdGoal(150);
  cam.scene.SetPdAmplitude(2000);
  cam.host.v.lens_position = 2 * 100;
  ASSERT_EQ(cam.lib.BootingInit(), 1);
  cam.Start(4);
  std::vector<int> lens = {cam.scene.LensCode()};
  for (int f = 0; f < 30; ++f) {
    const double d = (cam.scene.LensCode() - 150) / 100.0;
    for (int w = 0; w < 77; ++w) fakehost::WriteMipiWindow(cam.host.v.mipi, w, {d, 2000, 0, 0, true});
    cam.lib.ExecuteMainMipi();
    cam.Frame();
    lens.push_back(cam.scene.LensCode());
  }
  EXPECT_EQ(lens.back(), 150) << ::testing::PrintToString(lens);
  for (size_t k = 2; k < lens.size(); ++k)
    EXPECT_FALSE(lens[k] != lens[k - 1] && lens[k - 1] != lens[k - 2]) << ::testing::PrintToString(lens);
}

// A host may end a camera session inside a phase search, where the find-goal
// stage has asked the window choice to keep its PD window. The next session
// chooses its windows as a fresh process does: with a strong centre ROI and
// no grid window reliable enough, a continuous AF keeps the main window (78)
// and starts its phase search (status 2) at once; a kept-window request left
// by the session before took the weak grid centre (38) for five frames and
// held the search back.
TEST(FrontEngineWrn, SessionEndedInsideAPhaseSearchLeavesTheNextWindowChoiceAlone) {
  struct Session : Camera {
    Session() : Camera(0, {FvCurve::kV, 150, 1000000, 200}) {
      scene.SetPdGoal(150);
      scene.SetPdAmplitude(8000);
      host.v.lens_position = 2 * 100;
      if (lib.BootingInit() != 1) ADD_FAILURE() << "boot";
    }
  };
  // Windows handed to the host each frame (slot 42) until the search starts.
  auto continuous_windows = [] {
    Session s;
    s.Start(1);
    std::vector<int> windows;
    for (int f = 0; f < 30 && s.host.v.af_status != 2; ++f) {
      const size_t before = s.host.calls.size();
      s.Frame();
      int window = -1;
      for (size_t k = before; k < s.host.calls.size(); ++k)
        if (s.host.calls[k].slot == 42)
          window = reinterpret_cast<const uint16_t*>(s.host.calls[k].args[0])[3];  // goal, reliability, mode, window
      windows.push_back(window);
    }
    s.lib.AlgorithmDeinit();
    return windows;
  };
  {
    Session done;  // a phase single AF run to its end: the state of a clean session
    done.Start(0);
    for (int f = 0; f < 40 && done.host.v.af_status != 48 && done.host.v.af_status != 64; ++f) done.Frame();
    ASSERT_EQ(done.host.v.af_status, 48);
    done.lib.AlgorithmDeinit();
  }
  const std::vector<int> clean = continuous_windows();
  ASSERT_FALSE(clean.empty());
  EXPECT_EQ(clean.back(), 78);
  for (int frames = 2; frames <= 5; ++frames) {
    SCOPED_TRACE(testing::Message() << "phase search ended after " << frames << " frames");
    {
      Session cut;
      cut.Start(0);
      for (int f = 0; f < frames; ++f) cut.Frame();
      ASSERT_NE(cut.host.v.af_status, 48) << "still searching";
      cut.lib.AlgorithmDeinit();
    }
    // The find-goal stage's call count is shared by every search, so the
    // search may start a frame later; the main window is kept meanwhile.
    std::vector<int> next = continuous_windows();
    ASSERT_GE(next.size(), clean.size());
    EXPECT_LE(next.size(), clean.size() + 1) << ::testing::PrintToString(next);
    EXPECT_EQ(std::vector<int>(next.begin(), next.begin() + clean.size()), clean);
    for (size_t k = clean.size(); k < next.size(); ++k) EXPECT_EQ(next[k], 78) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Platforms, FrontEngine, ::testing::Values(0u, 1u),
                         [](const ::testing::TestParamInfo<uint32_t>& i) { return i.param == 0 ? "Wrn" : "QC"; });

}  // namespace
