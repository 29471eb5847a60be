// Factory AF through the loaded library, as the host sees it: a camera booted
// without a valid far code parks the lens at the start code, scans towards
// the near end, reports the peak (48) or the failure (64), then idles or
// watches the scene by AF mode; the Qualcomm completion waits for the
// low-light shot; a scan that never ends stops after 80 frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <qvlog/capture.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "af_test_util.h"
#include "host/af_host.h"
#include "host/af_scene.h"

using aftest::CountLines;
using aftest::FindLine;
using fakehost::AfHost;
using fakehost::AfLibrary;
using fakehost::AfScene;
using fakehost::FvCurve;

namespace {

// Focus value of the main window in units of 12: the QC block carries 25
// units in each of its sixteen window values (main FV = twelve of them / 25),
// the Wrn block the main FV itself, so both platforms see the same main FV.
using Profile = std::function<uint64_t(int code)>;

class FactoryAf : public ::testing::TestWithParam<uint32_t> {
 protected:
  bool wrn() const { return GetParam() == 0; }
  void SetUp() override { qvlog::StartCapture(); }

  // Boots the camera with far code 0 and starts factory AF in `mode`.
  void Start(uint32_t mode, int cam = 0) {
    // Earlier hosts stay alive: the library keeps their tables until relinked.
    hosts_.push_back(std::make_unique<AfHost>(cam, GetParam()));
    host_ = hosts_.back().get();
    scenes_.push_back(std::make_unique<AfScene>(*host_, fakehost::FvCurveSpec{FvCurve::kFlat}));
    host_->cal.far_code = 0;
    host_->v.af_mode = mode;
    cam_ = cam;
    ASSERT_EQ(lib_.AfTableLink(host_->func(), host_->ref(), cam), 1);
    ASSERT_EQ(lib_.BootingInit(cam), 1);
    qvlog::ClearLines();
    lib_.AlgorithmInit(cam);
  }
  int Code() const { return wrn() ? host_->v.lens_position / 2 : host_->v.lens_position; }
  void PutFv(uint64_t units) {
    if (wrn()) {
      const uint64_t main = 12 * units, sub = 6 * units;
      std::memcpy(host_->v.stats73 + 24, &main, 8);
      std::memcpy(host_->v.stats73 + 40, &sub, 8);
      return;
    }
    const uint64_t window = 25 * units;
    for (int i = 0; i < 16; ++i) std::memcpy(host_->v.stats76 + 6744 + 8 * i, &window, 8);
  }
  // One frame; returns the lens code after it.
  int Frame() {
    PutFv(profile_(Code()));
    lib_.ExecuteMain(cam_);
    codes_.push_back(Code());
    if (statuses_.empty() || statuses_.back() != host_->v.af_status) statuses_.push_back(host_->v.af_status);
    return codes_.back();
  }
  bool RunUntil(uint16_t status, int budget) {
    for (int i = 0; i < budget; ++i)
      if (Frame(), host_->v.af_status == status) return true;
    return false;
  }
  std::vector<int> LensMoves() const {
    std::vector<int> out;
    for (const fakehost::Call& c : host_->CallsTo(wrn() ? 0 : 1)) out.push_back(static_cast<int>(c.args.back()));
    return out;
  }

  AfLibrary lib_;
  std::vector<std::unique_ptr<AfHost>> hosts_;
  std::vector<std::unique_ptr<AfScene>> scenes_;
  AfHost* host_ = nullptr;
  int cam_ = 0;
  Profile profile_ = [](int) { return uint64_t{10}; };
  std::vector<int> codes_;
  std::vector<uint16_t> statuses_;
};

// Rises to 100 units at code 290, then holds `after` units.
Profile PeakAt290(uint64_t after) {
  return [after](int code) { return code <= 290 ? static_cast<uint64_t>(code) * 100 / 290 : after; };
}

TEST_P(FactoryAf, InitLogsAndReportsScanning) {
  for (int cam = 0; cam < 2; ++cam) {
    SCOPED_TRACE(cam);
    Start(1, cam);
    EXPECT_EQ(CountLines("[VRL_AF_FUNC] FactoryAfInit (line "), 1);
    EXPECT_EQ(CountLines("[VRL_AF][VRL_AF] FACTORY AF CAL Start !!!!!\n"), 1);
    EXPECT_EQ(host_->v.af_status, 32);
    // New windows take effect after one frame on the wide camera, two on the tele.
    Frame();
    EXPECT_EQ(CountLines("FactoryAfExecute. delay_count_for_roi_setting"), cam == 1 ? 1 : 0);
    if (cam == 1) EXPECT_EQ(FindLine("delay_count_for_roi_setting"), "[cam_id_1] FactoryAfExecute. delay_count_for_roi_setting[1](1)\n");
  }
}

TEST_P(FactoryAf, ScanParksAtTheStartCodeThenStepsTowardsTheNearEnd) {
  Start(1);
  profile_ = PeakAt290(70);
  // Frame 1 starts the scan (the boot's CAF-init flag), frames 2 to 5 park.
  Frame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Frame(), 50) << i;
  ASSERT_FALSE(LensMoves().empty());
  EXPECT_EQ(LensMoves().front(), wrn() ? 100 : 50);
  ASSERT_TRUE(RunUntil(48, 60));
  std::vector<int> steps;
  for (int m : LensMoves()) steps.push_back(wrn() ? m / 2 : m);
  std::vector<int> expected;
  for (int c = 50; c <= 305; c += 15) expected.push_back(c);
  ASSERT_GE(steps.size(), expected.size() + 1);
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + expected.size()), expected);
  // The last move goes to the equiangular peak near the maximum at 290 (on the
  // codes the AF rows saw while the lens moved, which trail the lens codes).
  EXPECT_GE(steps.back(), 260);
  EXPECT_LE(steps.back(), 305);
  EXPECT_EQ(CountLines("AF CAL Succeeded !!! Peak Position = " + std::to_string(steps.back()) + " \n"), 1);
  EXPECT_EQ(CountLines("Final Lens Position = "), 1);
}

TEST_P(FactoryAf, ScanEndRules) {
  struct Case {
    const char* name;
    Profile profile;
    int last_code;     // lens code of the frame that ends the scan
    uint16_t status;
  };
  const Case cases[] = {
      // Falls to 70 % of the maximum at the first end test.
      {"fv at 70 percent", PeakAt290(70), 305, 48},
      // 71 % goes on until the maximum lies more than 100 codes behind.
      {"fv at 71 percent", PeakAt290(71), 385, 48},
      // A steep fall before code 320 is no end: the first test is at target 320.
      {"fall before 320", [](int code) { return code == 50 ? uint64_t{100} : uint64_t{10}; }, 305, 64},
      // Rising to the end: the target passes 509, no bracketed peak.
      {"rising", [](int code) { return static_cast<uint64_t>(code); }, 505, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(1);
    profile_ = c.profile;
    codes_.clear();
    ASSERT_TRUE(RunUntil(c.status, 80));
    EXPECT_EQ(CountLines("FOUND PEAK. curr(" + std::to_string(c.last_code) + " "), 1) << FindLine("FOUND PEAK");
    if (c.status == 64) {
      // The lens goes to the code of the largest FV.
      const std::string failed = FindLine("AF CAL is Failed !!! Peak Position = ");
      EXPECT_NE(failed.find("Peak Position = " + std::to_string(Code()) + " "), std::string::npos) << failed;
    }
  }
}

TEST_P(FactoryAf, AfterTheEndSingleModesIdleAndContinuousModeWatchesTheScene) {
  struct Case {
    uint32_t mode;
    bool monitors;
  };
  const Case cases[] = {{0, false}, {1, false}, {2, false}, {8, false}, {3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Start(c.mode);
    profile_ = PeakAt290(70);
    ASSERT_TRUE(RunUntil(48, 60));
    for (int i = 0; i < 10; ++i) Frame();
    host_->ClearCalls();
    statuses_.clear();
    // The scene changes: a quarter of the contrast everywhere.
    profile_ = [](int code) { return PeakAt290(70)(code) / 4; };
    for (int i = 0; i < 60; ++i) Frame();
    if (c.monitors) {
      EXPECT_THAT(statuses_, ::testing::ElementsAre(48, 16, 32, 48));
      EXPECT_FALSE(LensMoves().empty());
    } else {
      EXPECT_THAT(statuses_, ::testing::ElementsAre(48));
      EXPECT_TRUE(LensMoves().empty());
    }
  }
}

TEST_P(FactoryAf, LowLightShotDelaysTheQualcommReport) {
  struct Case {
    uint8_t lls;
    int delay;  // frames between the peak line and status 48
  };
  const Case cases[] = {{0, 1}, {131, wrn() ? 1 : 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lls);
    Start(1);
    host_->v.lls_flag = c.lls;
    profile_ = PeakAt290(70);
    int peak_frame = -1, frame = 0;
    for (; frame < 60 && host_->v.af_status != 48; ++frame) {
      Frame();
      if (peak_frame < 0 && CountLines("AF CAL Succeeded") == 1) peak_frame = frame;
    }
    ASSERT_EQ(host_->v.af_status, 48);
    EXPECT_EQ(frame - 1 - peak_frame, c.delay);
  }
}

TEST_P(FactoryAf, ScanEndsInErrorAfterEightyFrames) {
  Start(1);
  // The actuator never arrives: the lens reads code 100 every frame.
  for (int i = 0; i < 85 && host_->v.af_status != 64; ++i) {
    host_->v.lens_position = static_cast<uint16_t>(wrn() ? 200 : 100);
    Frame();
  }
  EXPECT_EQ(host_->v.af_status, 64);
  const std::string line = FindLine("Exceed MAX_TOTAL_FRAME_COUNT");
  EXPECT_EQ(line.rfind("[cam_id_0] MaintenanceFactoryAfMethod (line ", 0), 0u) << line;
  EXPECT_NE(line.find(") [VRL_AF_ERR] Exceed MAX_TOTAL_FRAME_COUNT(80)!! (err_pos = 0)\n"), std::string::npos) << line;
  EXPECT_EQ(CountLines("FOUND PEAK"), 0);
}

TEST_P(FactoryAf, DarkQualcommSceneFailsTheScan) {
  Start(1);
  host_->v.apex[3] = -1201;
  for (int i = 0; i < 5; ++i) Frame();
  if (wrn()) {
    EXPECT_EQ(CountLines("AF Fail operation by BV under 1200"), 0);
    EXPECT_EQ(host_->v.af_status, 32);
  } else {
    EXPECT_GE(CountLines("AF Fail operation by BV under 1200. Current bv = -1201 \n"), 1);
    EXPECT_EQ(host_->v.af_status, 64);
  }
}

// A face that settles while the dark Qualcomm scene has set the error end:
// the run is not restarted, and the same frame goes on to report the failure.
TEST_P(FactoryAf, FaceSettlingInTheErrorEndGoesOnToTheReport) {
  if (wrn()) GTEST_SKIP() << "the dark-scene end is Qualcomm's";
  Start(3);
  profile_ = PeakAt290(70);
  ASSERT_TRUE(RunUntil(48, 60));
  for (int i = 0; i < 3; ++i) Frame();
  host_->v.face_flag = 1;
  host_->v.face_count = 1;
  const uint16_t face[4] = {1500, 1200, 2100, 1800};
  std::memcpy(host_->v.face, face, sizeof face);
  host_->v.apex[3] = -1201;
  const int starts = CountLines("FACTORY AF CAL Start"), finals = CountLines("Final Lens Position = ");
  int frame = 0;
  for (; frame < 20 && CountLines("FD is Stable") == 0; ++frame) {
    EXPECT_EQ(host_->v.af_status, 48) << frame;
    Frame();
  }
  ASSERT_EQ(CountLines("FD is Stable. Go to Next AF Stage : Curr_Stage (15) "), 1);
  EXPECT_EQ(host_->v.af_status, 64);
  EXPECT_EQ(CountLines("FACTORY AF CAL Start"), starts);
  EXPECT_EQ(CountLines("Final Lens Position = "), finals + 1);
}

// Window 0 as the host receives it at the run start: Wrn the window itself,
// QC its 4 x 4 cells.
TEST_P(FactoryAf, NormalWindowReachesTheHost) {
  struct Case {
    int cam;
    uint32_t W, H;
    int16_t bv;
    int size;
  };
  const Case cases[] = {{1, 4624, 3468, 500, 1600}, {0, 4032, 3024, -700, 640}, {0, 4032, 3024, -699, 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    hosts_.push_back(std::make_unique<AfHost>(c.cam, GetParam()));
    AfHost& h = *hosts_.back();
    h.cal.far_code = 0;
    h.v.crop_width = c.W;
    h.v.crop_height = c.H;
    h.v.zoom_width = static_cast<uint16_t>(c.W);
    h.v.zoom_height = static_cast<uint16_t>(c.H);
    h.v.apex[3] = c.bv;
    ASSERT_EQ(lib_.AfTableLink(h.func(), h.ref(), c.cam), 1);
    ASSERT_EQ(lib_.BootingInit(c.cam), 1);
    h.ClearCalls();
    lib_.AlgorithmInit(c.cam);
    const std::vector<fakehost::Call> calls = h.CallsTo(wrn() ? 6 : 8);
    ASSERT_EQ(calls.size(), 1u);
    const std::vector<uint8_t>& d = calls[0].data;
    int x0, y0, x1, y1;
    if (wrn()) {
      ASSERT_GE(d.size(), 8u);
      uint16_t w[4];
      std::memcpy(w, d.data(), sizeof w);
      x0 = w[0], y0 = w[1], x1 = w[2], y1 = w[3];
    } else {
      ASSERT_GE(d.size(), sizeof(_QcApRoiBlock) + 16 * sizeof(_QcApRoiRecord));
      _QcApRoiRecord first, last;
      std::memcpy(&first, d.data() + sizeof(_QcApRoiBlock), sizeof first);
      std::memcpy(&last, d.data() + sizeof(_QcApRoiBlock) + 15 * sizeof(_QcApRoiRecord), sizeof last);
      x0 = first.x, y0 = first.y;
      x1 = last.x + last.width_minus_1 + 1, y1 = last.y + last.height_minus_1 + 1;
    }
    EXPECT_EQ(x1 - x0, c.size);
    EXPECT_EQ(y1 - y0, c.size);
    EXPECT_EQ(x0 + x1, static_cast<int>(c.W));
  }
}

INSTANTIATE_TEST_SUITE_P(Both, FactoryAf, ::testing::Values(0u, 1u),
                         [](const auto& info) { return info.param == 0 ? "Wrn" : "Qc"; });

// ---- histogram scene analysis ------------------------------------------------------

class Histogram : public ::testing::Test {
 protected:
  void SetUp() override {
    qvlog::StartCapture();
    detect_ = reinterpret_cast<int (*)(int)>(lib_.Symbol("detectSceneByHistogram"));
    for (AfHost* h : {&wide_, &tele_}) {
      ASSERT_EQ(lib_.AfTableLink(h->func(), h->ref(), h->cam()), 1);
      ASSERT_EQ(lib_.BootingInit(h->cam()), 1);
    }
  }
  // Array B: `count` pixels at each level of `levels`.
  static void Fill(AfHost& h, std::initializer_list<std::pair<int, int32_t>> levels) {
    std::memset(h.v.histogram, 0, sizeof h.v.histogram);
    for (auto [level, count] : levels) h.v.histogram[256 + level] = count;
  }
  void SetFace(AfHost& h, bool on) {
    h.v.face_flag = on ? 1 : 0;
    h.v.face_count = on ? 1 : 0;
    h.v.face[0] = 1500;
    h.v.face[1] = 1200;
    h.v.face[2] = 2100;
    h.v.face[3] = 1800;
    lib_.AlgorithmInit(h.cam());  // reads the face into the shared state
  }

  AfLibrary lib_;
  AfHost wide_{0, 1};
  AfHost tele_{1, 1};
  int (*detect_)(int) = nullptr;
};

TEST_F(Histogram, SpotLightBitAtLevelsAbove243) {
  struct Case {
    int level;
    int bit;
  };
  const Case cases[] = {{0, 0}, {243, 0}, {244, 1}, {255, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Fill(wide_, {{c.level, 1000}});
    EXPECT_EQ(detect_(0) & 1, c.bit);
  }
  // One pixel in a thousand above 243 is enough.
  Fill(wide_, {{100, 999}, {250, 1}});
  EXPECT_EQ(detect_(0) & 1, 1);
}

TEST_F(Histogram, DarkFaceNeedsAFaceAndSixtyPercentDark) {
  struct Case {
    const char* name;
    bool face;
    int32_t dark;  // pixels at level 20, of 1000
    int bit;
  };
  const Case cases[] = {{"60 percent with face", true, 600, 2},
                        {"59.9 percent with face", true, 599, 0},
                        {"60 percent without face", false, 600, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFace(wide_, c.face);
    Fill(wide_, {{20, c.dark}, {200, 1000 - c.dark}});
    EXPECT_EQ(detect_(0) & 2, c.bit);
  }
}

TEST_F(Histogram, StableBitComparesWithThePreviousCallOfEitherCamera) {
  Fill(wide_, {{100, 500}, {180, 500}});
  EXPECT_EQ(detect_(0) & 4, 0);  // the kept levels start at 0
  EXPECT_EQ(detect_(0) & 4, 4);  // the same histogram again
  // The tele camera's call compares with the wide camera's levels.
  Fill(tele_, {{103, 500}, {184, 500}});
  EXPECT_EQ(detect_(1) & 4, 4);
  Fill(wide_, {{110, 500}, {180, 500}});
  EXPECT_EQ(detect_(0) & 4, 0);
}

TEST_F(Histogram, MissingOrEmptyHistogramAnswersZeroAndKeepsTheLevels) {
  Fill(wide_, {{100, 500}, {180, 500}});
  detect_(0);
  wide_.ref()[85] = nullptr;
  EXPECT_EQ(detect_(0), 0);
  const std::string line = FindLine("Histogram Pointer is NULL!");
  EXPECT_EQ(line.rfind("[cam_id_0][VRL_META] detectSceneByHistogram (line ", 0), 0u) << line;
  EXPECT_EQ(CountLines("Histogram Pointer is NULL!\n"), 1);
  wide_.ref()[85] = wide_.v.histogram;
  Fill(wide_, {});
  EXPECT_EQ(detect_(0), 0);
  // Neither call touched the levels kept from the first one.
  Fill(wide_, {{100, 500}, {180, 500}});
  EXPECT_EQ(detect_(0) & 4, 4);
}

}  // namespace
