// Front factory AF through the loaded library: a host boots with far code 0,
// so every camera start runs the calibration scan instead of the engine, on
// both platforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/front_af_host.h"
#include "host/process_counts.h"
#include "qvlog/capture.h"

namespace {

using fakehost::FrontAfHost;
using fakehost::FrontAfLibrary;
using fakehost::FrontAfScene;
using fakehost::FvCurve;
using fakehost::FvCurveSpec;

constexpr int kFilterDelayFrames = 3;  // the AP filter start-up frames of the first camera start

// The text of the first captured line at priority 6 with the library's tag
// that contains `text`, or "".
std::string LoggedLine(const std::string& text) {
  for (const qvlog::Line& l : qvlog::Lines())
    if (l.text.find(text) != std::string::npos && l.tag == "FRONT_AF_DEBUG" && l.priority == 6) return l.text;
  return "";
}

struct Camera {
  Camera(uint32_t chip, FvCurveSpec curve) : host(chip), scene(host, curve) {
    host.SetCalibration(0, chip == 0 ? 600 : 300);  // far 0: factory AF
    host.v.apex[3] = 500;                          // Bv: a bright scene
    host.v.apex[2] = 1024;
    if (lib.AfTableLink(host.func(), host.ref()) != 1 || lib.BootingInit() != 1) ADD_FAILURE() << "boot";
  }
  void Start(uint32_t af_mode) {
    host.v.af_mode = af_mode;
    lib.AlgorithmInit();
  }
  void SetFactoryBuild() {
    if (host.v.chip_type == 0) {
      const uint32_t one = 1;
      std::memcpy(host.v.block73, &one, sizeof one);
    } else {
      host.v.qc_factory_flag = 1;
    }
  }
  // One frame over the scene; returns the 9-bit lens codes commanded.
  std::vector<int> Frame() {
    scene.Update();
    const size_t before = host.calls.size();
    lib.ExecuteMain();
    std::vector<int> moves = host.LensCommandsSince(before);
    return moves;
  }
  // Frames until the calibration reports 48 or 64 (at most `limit`); every
  // lens command in order.
  std::vector<int> RunCalibration(int limit = 120) {
    std::vector<int> moves;
    for (int f = 0; f < limit; ++f) {
      for (int m : Frame()) moves.push_back(m);
      if (host.v.af_status == 48 || host.v.af_status == 64) break;
    }
    return moves;
  }
  FrontAfLibrary lib;
  FrontAfHost host;
  FrontAfScene scene;
};

int PeakPositionLogged(const std::string& line) {
  int peak = -1;
  const size_t at = line.find("Peak Position = ");
  if (at != std::string::npos) std::sscanf(line.c_str() + at, "Peak Position = %d", &peak);
  return peak;
}

class FrontFactory : public ::testing::TestWithParam<uint32_t> {};

// The scan parks ten frames at code 50, steps +10 a frame while the newest FV
// stays above 70 % of the peak FV and ends at the estimated peak.
TEST_P(FrontFactory, CalibrationScanFindsThePeakOfAVCurve) {
  Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
  qvlog::StartCapture();
  cam.Start(0);
  EXPECT_EQ(cam.host.v.af_status, 2);
  const std::vector<int> moves = cam.RunCalibration();
  ASSERT_EQ(cam.host.v.af_status, 48);
  ASSERT_GT(moves.size(), 12u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(moves[k], 50) << k;
  const size_t last_step = moves.size() - 2;
  for (size_t k = 10; k <= last_step; ++k) EXPECT_EQ(moves[k], 50 + 10 * static_cast<int>(k - 9)) << k;
  // The scan ran until the FV fell to 70 % of the peak: 60 codes past it.
  EXPECT_GE(moves[last_step], 171 + 60);
  EXPECT_LE(moves[last_step], 171 + 60 + 10);
  const std::string line = LoggedLine("AF CAL Succeeded !!!");
  ASSERT_EQ(line.rfind("[VRL_AF_CAL][VRL_AF_LIB][cam_id_0] AF CAL Succeeded !!! Peak Position = ", 0), 0u) << line;
  const int peak = PeakPositionLogged(line);
  EXPECT_NEAR(peak, 171, 10);
  EXPECT_EQ(moves.back(), peak);
  EXPECT_TRUE(LoggedLine("Final Lens Position = " + std::to_string(peak) + ". roi_type(0)").size() > 0);
  // Single AF: stage 0, no further lens commands, the status stays.
  for (int f = 0; f < 10; ++f) EXPECT_TRUE(cam.Frame().empty()) << f;
  EXPECT_EQ(cam.host.v.af_status, 48);
}

// A rising curve never drops: the scan stops at the first step past 510;
// the estimate finds no peak, the lens goes to the largest FV's code.
TEST_P(FrontFactory, RisingCurveEndsPast510AndFails) {
  Camera cam(GetParam(), {FvCurve::kV, 511, 1000000, 520});
  qvlog::StartCapture();
  cam.Start(0);
  const std::vector<int> moves = cam.RunCalibration(100);
  ASSERT_EQ(cam.host.v.af_status, 64);
  ASSERT_GE(moves.size(), 2u);
  EXPECT_EQ(moves[moves.size() - 2], 510);
  for (int m : moves) EXPECT_LE(m, 510);
  const std::string line = LoggedLine("AF CAL is Failed !!!");
  EXPECT_EQ(line, "[VRL_AF_CAL][VRL_AF_LIB][cam_id_0] AF CAL is Failed !!! Peak Position = 510 \n");
  EXPECT_EQ(moves.back(), 510);
}

// After the calibration single AF modes stay idle; mode 3 watches the scene
// (stage 12), and a brightness step restarts the run (16, then 32).
TEST_P(FrontFactory, EndStageByAfMode) {
  const struct {
    uint32_t mode;
    bool restarts;
  } cases[] = {{0, false}, {1, false}, {2, false}, {8, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    cam.Start(c.mode);
    cam.RunCalibration();
    ASSERT_EQ(cam.host.v.af_status, 48);
    for (int f = 0; f < 8; ++f) cam.Frame();
    EXPECT_EQ(cam.host.v.af_status, 48);
    cam.host.v.apex[3] = 1500;
    std::vector<uint16_t> seen;
    for (int f = 0; f < 20; ++f) {
      cam.Frame();
      if (seen.empty() || seen.back() != cam.host.v.af_status) seen.push_back(cam.host.v.af_status);
    }
    const std::vector<uint16_t> restart = {48, 16, 32};
    EXPECT_EQ(seen, c.restarts ? restart : std::vector<uint16_t>{48});
  }
}

// On a factory build, AF modes 0 and 1 at Bv -2000 or below report 4 every
// frame and do nothing else; other modes, brighter scenes and ordinary
// builds scan.
TEST_P(FrontFactory, DarkSceneOnAFactoryBuildReportsFailure) {
  const struct {
    bool factory_build;
    uint32_t mode;
    int16_t bv;
    bool ends;
  } cases[] = {{true, 0, -2000, true}, {true, 1, -2500, true}, {true, 0, -1999, false},
               {true, 2, -2000, false}, {false, 0, -2000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.factory_build << " mode " << c.mode << " bv " << c.bv);
    Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    if (c.factory_build) cam.SetFactoryBuild();
    cam.host.v.apex[3] = c.bv;
    cam.Start(c.mode);
    for (int f = 0; f < kFilterDelayFrames; ++f) cam.Frame();
    int moved = 0;
    for (int f = 0; f < 15; ++f) {
      const size_t before = cam.host.calls.size();
      moved += static_cast<int>(cam.Frame().size());
      if (c.ends) {
        EXPECT_EQ(cam.host.v.af_status, 4) << f;
        EXPECT_EQ(cam.host.calls.size(), before) << f;
      }
    }
    EXPECT_EQ(moved > 0, !c.ends);
  }
}

// The whole host script again and again: link, boot, camera start, a
// calibration, deinit, then boot and calibrate again. Wrn: deinit frees the
// five blocks boot took from the host (slot 41); QC: the library's own
// blocks come back, the heap does not grow over the cycles (the slack is the
// allocator's own bookkeeping; the sanitizer build checks for leaks at exit).
TEST_P(FrontFactory, FullScriptRunsAgainAfterDeinit) {
  constexpr int kCycles = 20;
  constexpr long kHeapSlack = 4096;
  Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
  const bool wrn = GetParam() == 0;
  if (!wrn) cam.host.StopRecording();  // the recording allocates; the heap is counted instead
  qvlog::StopCapture();                 // so does a log capture an earlier case started
  long heap_after_warm_up = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    if (cycle > 0) ASSERT_EQ(cam.lib.BootingInit(), 1);
    cam.Start(0);
    EXPECT_EQ(cam.host.v.af_status, 2);
    cam.RunCalibration();
    EXPECT_EQ(cam.host.v.af_status, 48);
    cam.host.calls.clear();
    cam.lib.AlgorithmDeinit();
    if (wrn) EXPECT_EQ(cam.host.CallsTo(41).size(), 5u);
    cam.host.calls = {};
    if (!wrn && cycle == 1) heap_after_warm_up = static_cast<long>(proccount::LiveHeapBytes());
    // Frames after deinit wait for the next camera start.
    const uint16_t status = cam.host.v.af_status;
    cam.Frame();
    EXPECT_EQ(cam.host.v.af_status, status);
  }
  if (!wrn) EXPECT_LE(static_cast<long>(proccount::LiveHeapBytes()) - heap_after_warm_up, kHeapSlack);
}

// Every allocation of boot is freed by deinit on Wrn, in the host's hooks.
TEST(FrontFactoryWrn, DeinitFreesWhatBootAllocated) {
  Camera cam(0, {FvCurve::kV, 171, 1000000, 200});
  cam.Start(0);
  cam.RunCalibration();
  cam.lib.AlgorithmDeinit();
  std::vector<int64_t> allocated, freed;
  for (const auto& c : cam.host.CallsTo(40)) allocated.push_back(c.args[1]);
  for (const auto& c : cam.host.CallsTo(41)) freed.push_back(c.args[0]);
  std::sort(allocated.begin(), allocated.end());
  std::sort(freed.begin(), freed.end());
  EXPECT_EQ(allocated.size(), 5u);
  EXPECT_EQ(freed, allocated);
}

// Window 0 of the factory AP ROI as the host received it: Wrn from slot 9's
// window slots; QC from the AP-ROI block at entry 75, whose first record is
// the top-left cell of a 4 x 4 grid over window 0.
struct SentWindow {
  uint16_t start_x, start_y, cell_w, cell_h;
};

struct QcApRoiHostBlock {
  _QcApRoiRecord records[17]{};
  _QcApRoiBlock block{};
  explicit QcApRoiHostBlock(FrontAfHost& host) {
    block.records = records;
    host.ref()[75] = &block;
  }
};

// The factory windows by ROI type on both platforms: a face gets its own
// type and a window of at least 280 pixels (300 in a dark scene) about its
// centre; without a face the normal window, kept above 0.875 H on QC too.
TEST_P(FrontFactory, WindowsByRoiType) {
  const struct {
    bool face;
    int16_t bv;
    uint32_t crop_height;
    uint16_t window[4];
    int roi_type;
  } cases[] = {
      {true, 500, 3000, {994, 694, 1274, 974}, 2},  // face 1000..1270 x 700..970: centre (1135, 835) +- 140, made even
      {true, -100, 3000, {984, 684, 1284, 984}, 2},
      {false, 500, 3000, {1760, 1260, 2240, 1740}, 0},  // crop 4000 x 3000: centre +- 240
      {false, -700, 3000, {1680, 1180, 2320, 1820}, 0},
      // 0.875 x 648 - 4 <= 324 + 240: centre y 567 - 250 = 317 (at 0.95 H it would stay 324)
      {false, 500, 648, {1760, 76, 2240, 556}, 0},
  };
  const bool wrn = GetParam() == 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.face << " bv " << c.bv << " H " << c.crop_height);
    Camera cam(GetParam(), {FvCurve::kV, 171, 1000000, 200});
    QcApRoiHostBlock qc_block(cam.host);
    cam.host.v.apex[3] = c.bv;
    cam.host.v.crop_height = c.crop_height;
    if (c.face) {
      cam.host.v.face_flag = 1;
      cam.host.v.face_count = 1;
      const uint16_t box[4] = {1000, 700, 1270, 970};
      std::memcpy(cam.host.v.face, box, sizeof box);
    }
    qvlog::StartCapture();
    cam.Start(0);
    const auto cell = [](int from, int to) { return static_cast<uint16_t>(((to - from) / 4) & ~1); };
    const SentWindow want{c.window[0], c.window[1], cell(c.window[0], c.window[2]), cell(c.window[1], c.window[3])};
    SentWindow got{};
    if (wrn) {
      const std::vector<fakehost::FrontCall> sent = cam.host.CallsTo(9);
      ASSERT_FALSE(sent.empty());
      ASSERT_EQ(sent[0].args[1], 2);
      ASSERT_EQ(sent[0].bytes.size(), 24u);
      uint16_t w[4];
      std::memcpy(w, sent[0].bytes.data(), sizeof w);
      got = {w[0], w[1], cell(w[0], w[2]), cell(w[1], w[3])};
    } else {
      ASSERT_FALSE(cam.host.CallsTo(9).empty());
      const _QcApRoiRecord& r = qc_block.records[0];
      got = {static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.width_minus_1 + 1),
             static_cast<uint16_t>(r.height_minus_1 + 1)};
    }
    EXPECT_EQ(got.start_x, want.start_x);
    EXPECT_EQ(got.start_y, want.start_y);
    EXPECT_EQ(got.cell_w, want.cell_w);
    EXPECT_EQ(got.cell_h, want.cell_h);
    cam.RunCalibration();
    EXPECT_EQ(cam.host.v.af_status, 48);
    EXPECT_NE(LoggedLine("roi_type(" + std::to_string(c.roi_type) + ")"), "");
  }
}

// A zero crop size stops factory AF's start after its message: no windows
// are sent, and the frames still run the calibration.
TEST(FrontFactoryWrn, InvalidCropStopsTheStartButNotTheRun) {
  Camera cam(0, {FvCurve::kV, 171, 1000000, 200});
  cam.host.v.crop_width = 0;
  qvlog::StartCapture();
  cam.Start(0);
  EXPECT_NE(LoggedLine("[VRL_AF_ERR] Front_FactoryAfInit (line"), "");
  EXPECT_NE(LoggedLine("Single AP ROI Calculation Error!!"), "");
  EXPECT_TRUE(cam.host.CallsTo(9).empty());
  cam.RunCalibration();
  EXPECT_EQ(cam.host.v.af_status, 48);
}

INSTANTIATE_TEST_SUITE_P(Both, FrontFactory, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

}  // namespace
